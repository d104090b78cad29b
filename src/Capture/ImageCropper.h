#pragma once

#include <QImage>
#include <QRect>

#include <optional>

// Cuts a pixel region out of a captured image on the processor.
//
// Why not the graphics card: Qt offers OpenGL (QOpenGLTexture, framebuffer
// blits) for this, but a capture already lives in main memory as a QImage
// (the X server hands grabs back that way), so a GPU crop would first upload
// the whole display and then read the region back: two full copies to save
// one partial one. Many X11 desktops also run without working GL (virtual
// machines, remote sessions, Xvfb in our tests), where a GL path would need a
// software fallback anyway. QImage::copy moves only the region's rows.
//
// Thread-safe and stateless: any thread may crop; the call returns when the
// copy is done.
class ImageCropper {
public:
    // The region clipped to the source's bounds, in the source's pixel format,
    // one image pixel per point. Nothing when the region misses the source or
    // has no area: a region that reaches past an edge is never filled with
    // made-up pixels.
    static std::optional<QImage> crop(const QImage& source, const QRect& pixelRect);
};

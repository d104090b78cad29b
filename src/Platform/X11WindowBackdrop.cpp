#include "Platform/X11WindowBackdrop.h"

#include "Platform/X11SharedMemoryGrab.h"
#include "Platform/XcbSupport.h"

#include <QWindow>

#include <algorithm>
#include <functional>
#include <map>

namespace {

// Bits per pixel of the server's images of `depth`; 0 when it has none.
int bitsPerPixel(xcb_connection_t* c, uint8_t depth)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem; xcb_format_next(&format))
        if (format.data->depth == depth)
            return format.data->bits_per_pixel;
    return 0;
}

// Rows per upload: each is one request well inside any server's limit.
constexpr int kStripBytes = 256 * 1024;

// Strip by strip, each converted to the server's 32-bit pixels on its own: a
// picture kept in three bytes a pixel is never copied whole into fresh
// memory, whose first touch alone costs as much as the upload.
void sendInStrips(xcb_connection_t* c, const QImage& image, xcb_pixmap_t pixmap, xcb_gcontext_t context, uint8_t depth,
                  int margin)
{
    const QImage::Format wanted = image.format() == QImage::Format_ARGB32_Premultiplied
        ? QImage::Format_ARGB32_Premultiplied
        : QImage::Format_RGB32;
    const int stripRows = std::max(1, kStripBytes / (image.width() * 4));
    for (int top = 0; top < image.height(); top += stripRows) {
        const int rows = std::min(stripRows, image.height() - top);
        const QImage part(image.constScanLine(top), image.width(), rows, image.bytesPerLine(), image.format());
        // The server takes rows of exactly the width: a view into a wider
        // picture (a crop of a screen grab) is copied out first.
        const QImage strip = part.format() != wanted ? part.convertToFormat(wanted)
            : part.bytesPerLine() != qsizetype(part.width()) * 4 ? part.copy()
                                                                  : part;
        if (strip.isNull())
            break;
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, context, uint16_t(strip.width()), uint16_t(rows),
                      int16_t(margin), int16_t(margin + top), 0, depth, uint32_t(strip.bytesPerLine() * rows),
                      strip.constBits());
    }
}

// What each window's shared background holds on to, let go once the
// background is cleared.
std::map<xcb_window_t, std::function<void()>>& sharedBackgrounds()
{
    static std::map<xcb_window_t, std::function<void()>> held;
    return held;
}

void releaseSharedBackground(xcb_window_t window)
{
    auto& held = sharedBackgrounds();
    if (auto found = held.find(window); found != held.end()) {
        const std::function<void()> release = std::move(found->second);
        held.erase(found);
        if (release)
            release();
    }
}

}  // namespace

bool X11WindowBackdrop::set(const QImage& image, QWindow* window, int margin)
{
    xcb_connection_t* c = qtXcbConnection();
    if (!c || !window || image.isNull() || margin < 0)
        return false;
    const xcb_setup_t* setup = xcb_get_setup(c);
    // Qt's 32-bit pixels are in the server's order only then.
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || Q_BYTE_ORDER != Q_LITTLE_ENDIAN)
        return false;
    const auto target = xcb_window_t(window->winId());
    XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, target), nullptr));
    if (!geometry || geometry->width != image.width() + 2 * margin || geometry->height != image.height() + 2 * margin
        || (geometry->depth != 24 && geometry->depth != 32) || bitsPerPixel(c, geometry->depth) != 32
        || (margin > 0 && geometry->depth != 32))
        return false;

    // Without a margin, the picture may be shown straight from memory the
    // server shares with us; the server then allocates nothing.
    if (margin == 0) {
        if (X11SharedMemoryGrab::SharedPixmap shared = X11SharedMemoryGrab::sharedPixmap(image, geometry->depth);
            shared.pixmap) {
            xcb_change_window_attributes(c, target, XCB_CW_BACK_PIXMAP, &shared.pixmap);
            xcb_free_pixmap(c, shared.pixmap);
            xcb_flush(c);
            releaseSharedBackground(target);  // an earlier one, now replaced
            sharedBackgrounds()[target] = std::move(shared.release);
            return true;
        }
    }
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    XcbReply<xcb_generic_error_t> failed(xcb_request_check(
        c, xcb_create_pixmap_checked(c, geometry->depth, pixmap, target, geometry->width, geometry->height)));
    if (failed)
        return false;
    const xcb_gcontext_t context = xcb_generate_id(c);
    const uint32_t clear = 0;
    xcb_create_gc(c, context, pixmap, XCB_GC_FOREGROUND, &clear);
    if (margin > 0) {
        const xcb_rectangle_t whole{0, 0, geometry->width, geometry->height};
        xcb_poly_fill_rectangle(c, pixmap, context, 1, &whole);
    }
    // Through memory the server shares when it can, else over the socket.
    if (!X11SharedMemoryGrab::putImage(image, pixmap, context, geometry->depth, margin, margin))
        sendInStrips(c, image, pixmap, context, geometry->depth, margin);
    xcb_free_gc(c, context);
    xcb_change_window_attributes(c, target, XCB_CW_BACK_PIXMAP, &pixmap);
    // The window holds on to it for as long as it is its background.
    xcb_free_pixmap(c, pixmap);
    xcb_flush(c);
    releaseSharedBackground(target);  // an earlier one, now replaced
    return true;
}

void X11WindowBackdrop::clear(QWindow* window)
{
    xcb_connection_t* c = qtXcbConnection();
    if (!c || !window || !window->handle())
        return;
    const uint32_t none = XCB_BACK_PIXMAP_NONE;
    const auto target = xcb_window_t(window->winId());
    xcb_change_window_attributes(c, target, XCB_CW_BACK_PIXMAP, &none);
    xcb_flush(c);
    // Requests run in order: whatever writes into that memory next comes after.
    releaseSharedBackground(target);
}

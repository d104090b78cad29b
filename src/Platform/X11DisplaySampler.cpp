#include "Platform/X11DisplaySampler.h"
#include "Platform/XcbSupport.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// True when the root window's Z-pixmap images are 32 bits per pixel in
// little-endian order: what a QImage in RGB32 holds, so rows copy as they are.
bool hasRgb32Layout(xcb_connection_t* c, const xcb_screen_t* root)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || root->root_depth < 24)
        return false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
        if (it.data->depth == root->root_depth)
            return it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
    }
    return false;
}

QImage grabWithQt(const DesktopScreen& screen, const QRect& localRect)
{
    for (QScreen* qt : QGuiApplication::screens()) {
        if (QRectF(qt->geometry()) == screen.qtGeometry)
            return qt->grabWindow(0, localRect.x(), localRect.y(), localRect.width(), localRect.height()).toImage();
    }
    return {};
}

}  // namespace

namespace {

// One GetImage of the root window, in device pixels; null when it fails.
QImage readRoot(xcb_connection_t* c, const xcb_screen_t* root, int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096)
        return {};
    const auto cookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root->root, std::int16_t(x), std::int16_t(y),
                                      std::uint16_t(width), std::uint16_t(height), ~0u);
    std::unique_ptr<xcb_get_image_reply_t, XcbFree> reply(xcb_get_image_reply(c, cookie, nullptr));
    if (!reply)
        return {};  // outside the root window, or the server refused
    const int length = xcb_get_image_data_length(reply.get());
    if (length < width * height * 4)
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    const std::uint8_t* data = xcb_get_image_data(reply.get());
    for (int row = 0; row < height; ++row) {
        auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(row));
        std::memcpy(line, data + std::size_t(row) * std::size_t(width) * 4, std::size_t(width) * 4);
        // A depth-24 server leaves the top byte undefined; RGB32 wants it set.
        for (int column = 0; column < width; ++column)
            line[column] |= 0xff000000u;
    }
    return image;
}

}  // namespace

QImage X11DisplaySampler::sample(const DesktopScreen& screen, const QRect& localRect)
{
    if (localRect.isEmpty())
        return {};
    xcb_connection_t* c = qtXcbConnection();
    if (!c)
        return grabWithQt(screen, localRect);
    const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!hasRgb32Layout(c, root))
        return grabWithQt(screen, localRect);

    // Qt keeps each screen's top-left corner in device pixels and scales only
    // what lies beyond it, so the screen's own corner plus the scaled offset
    // is the place on the root window.
    const double ratio = screen.devicePixelRatio > 0 ? screen.devicePixelRatio : 1.0;
    const QPointF corner = screen.qtGeometry.topLeft();
    const int x = int(std::floor(corner.x() + localRect.x() * ratio));
    const int y = int(std::floor(corner.y() + localRect.y() * ratio));
    return readRoot(c, root, x, y, int(std::ceil(localRect.width() * ratio)), int(std::ceil(localRect.height() * ratio)));
}

std::optional<QColor> X11DisplaySampler::colorUnderPointer()
{
    xcb_connection_t* c = qtXcbConnection();
    if (!c)
        return std::nullopt;
    const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!hasRgb32Layout(c, root))
        return std::nullopt;
    std::unique_ptr<xcb_query_pointer_reply_t, XcbFree> pointer(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, root->root), nullptr));
    if (!pointer || !pointer->same_screen)
        return std::nullopt;
    const QImage pixel = readRoot(c, root, pointer->root_x, pointer->root_y, 1, 1);
    if (pixel.isNull())
        return std::nullopt;
    return pixel.pixelColor(0, 0);
}

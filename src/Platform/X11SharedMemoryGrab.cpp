#include "Platform/X11SharedMemoryGrab.h"

#include "Platform/XcbSupport.h"

#include <QCoreApplication>
#include <QScreen>
#include <QWindow>

#include <xcb/render.h>
#include <xcb/shm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// About a tenth of a 3840×2160 display.
constexpr size_t kBandBytes = size_t(4) << 20;

bool sharedMemoryAvailable(xcb_connection_t* connection)
{
    static const bool available = [connection] {
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_shm_id);
        if (!extension || !extension->present)
            return false;
        XcbReply<xcb_shm_query_version_reply_t> version(
            xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr));
        return bool(version);
    }();
    return available;
}

// The root's pixels are 32-bit 0x00RRGGBB words, exactly QImage's RGB32.
bool rootIsRgb32(xcb_connection_t* connection, const xcb_screen_t* root)
{
    if (root->root_depth != 24)
        return false;
    bool thirtyTwoBits = false;
    for (xcb_format_iterator_t format = xcb_setup_pixmap_formats_iterator(xcb_get_setup(connection)); format.rem;
         xcb_format_next(&format)) {
        if (format.data->depth == 24)
            thirtyTwoBits = format.data->bits_per_pixel == 32;
    }
    if (!thirtyTwoBits || xcb_get_setup(connection)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(root); depth.rem; xcb_depth_next(&depth)) {
        for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
             xcb_visualtype_next(&visual)) {
            if (visual.data->visual_id == root->root_visual)
                return visual.data->red_mask == 0xff0000 && visual.data->green_mask == 0xff00
                    && visual.data->blue_mask == 0xff;
        }
    }
    return false;
}

// A segment attached here and on the server. Kept ones stay attached between
// grabs: a fresh segment faults in every page twice, the server's faults
// zeroing the memory too, and that took most of a 3840×2160 grab (some 60 ms
// of 70) and most of a 1920×1080 one.
struct Segment {
    int id = -1;
    void* address = nullptr;
    size_t size = 0;
    xcb_shm_seg_t onServer = 0;
    // The last grab's size, and a server pixmap over the segment of that size
    // (made when first asked for), through which the server copies a part of
    // the grab into a window.
    int width = 0;
    int height = 0;
    xcb_pixmap_t pixmap = 0;
    int pixmapWidth = 0;
    int pixmapHeight = 0;
    // An image still shows this memory; set under the keeper's lock, cleared
    // wherever the image's last copy goes.
    std::atomic<bool> lent{false};
};

// As many segments as displays are kept (a selection holds every display's
// picture at once), for as long as a display of their size is there. Grabs
// also run on a screen stream's own thread, hence the lock.
class KeptSegments {
public:
    Segment* lend(xcb_connection_t* connection, size_t size)
    {
        const std::scoped_lock lock(mutex_);
        dropUnused(connection);
        for (const std::unique_ptr<Segment>& segment : segments_) {
            if (segment->size == size && !segment->lent.load(std::memory_order_acquire)) {
                segment->lent.store(true, std::memory_order_relaxed);
                return segment.get();
            }
        }
        if (segments_.size() >= size_t(QGuiApplication::screens().size()))
            return nullptr;
        return keepLent(connection, size);
    }

    // A kept segment of `size` bytes, made lent when none of that size is
    // kept yet; nullptr when one is.
    Segment* makeLent(xcb_connection_t* connection, size_t size)
    {
        const std::scoped_lock lock(mutex_);
        dropUnused(connection);
        for (const std::unique_ptr<Segment>& segment : segments_)
            if (segment->size == size)
                return nullptr;
        return keepLent(connection, size);
    }

    // A free kept segment of at least `size` bytes, lent to the caller; none
    // is made for it.
    Segment* lendAtLeast(size_t size)
    {
        const std::scoped_lock lock(mutex_);
        for (const std::unique_ptr<Segment>& segment : segments_) {
            if (segment->size >= size && !segment->lent.load(std::memory_order_acquire)) {
                segment->lent.store(true, std::memory_order_relaxed);
                return segment.get();
            }
        }
        return nullptr;
    }

    // The segment lent to an image whose pixels start at `bits`.
    Segment* holding(const uchar* bits)
    {
        const std::lock_guard lock(mutex_);
        for (const auto* list : {&segments_, &oneOffs_}) {
            for (const std::unique_ptr<Segment>& segment : *list) {
                const auto* start = static_cast<const uchar*>(segment->address);
                if (segment->lent.load(std::memory_order_acquire) && bits >= start && bits < start + segment->size)
                    return segment.get();
            }
        }
        return nullptr;
    }

    // A segment for one grab, made while every kept one is lent (an earlier
    // capture still shows its grab). It stays attached on the server while
    // its image lives, so that the server can copy from it too.
    Segment* lendOneOff(xcb_connection_t* connection, size_t size)
    {
        auto segment = attach(connection, size);
        if (!segment)
            return nullptr;
        segment->lent.store(true, std::memory_order_relaxed);
        const std::scoped_lock lock(mutex_);
        oneOffs_.push_back(std::move(segment));
        return oneOffs_.back().get();
    }

    // Only the GUI thread talks to the server; the image may end anywhere, so
    // its end asks the GUI thread to let the memory go.
    static void giveBackOneOff(void* segment);

    void dropOneOffs()
    {
        xcb_connection_t* connection = qtXcbConnection();
        if (!connection)
            return;
        const std::scoped_lock lock(mutex_);
        std::erase_if(oneOffs_, [connection](const std::unique_ptr<Segment>& segment) {
            if (segment->lent.load(std::memory_order_acquire))
                return false;
            detach(connection, segment.get());
            return true;
        });
    }

    static void giveBack(void* segment) { static_cast<Segment*>(segment)->lent.store(false, std::memory_order_release); }

    // A new segment, attached here and on the server.
    static std::unique_ptr<Segment> attach(xcb_connection_t* connection, size_t size)
    {
        auto segment = std::make_unique<Segment>();
        segment->size = size;
        segment->id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (segment->id < 0)
            return nullptr;
        segment->address = shmat(segment->id, nullptr, 0);
        if (segment->address == reinterpret_cast<void*>(-1)) {
            shmctl(segment->id, IPC_RMID, nullptr);
            return nullptr;
        }
        segment->onServer = xcb_generate_id(connection);
        // Checked: removal below must wait until the server holds the segment.
        XcbReply<xcb_generic_error_t> error(
            xcb_request_check(connection, xcb_shm_attach_checked(connection, segment->onServer, uint32_t(segment->id), 0)));
        // Marked for removal now, so the memory goes with the last process
        // that holds it, also when this one ends without tidying up.
        shmctl(segment->id, IPC_RMID, nullptr);
        if (error) {
            shmdt(segment->address);
            return nullptr;
        }
        return segment;
    }

    static void detach(xcb_connection_t* connection, Segment* segment)
    {
        if (segment->pixmap)
            xcb_free_pixmap(connection, segment->pixmap);
        xcb_shm_detach(connection, segment->onServer);
        xcb_flush(connection);
        shmdt(segment->address);
    }

private:
    // A new segment of `size` bytes, kept and lent to the caller; under the
    // lock.
    Segment* keepLent(xcb_connection_t* connection, size_t size)
    {
        auto segment = attach(connection, size);
        if (!segment)
            return nullptr;
        segment->lent.store(true, std::memory_order_relaxed);
        segments_.push_back(std::move(segment));
        return segments_.back().get();
    }

    // Segments of a size no display has any more (the screens changed).
    void dropUnused(xcb_connection_t* connection)
    {
        std::vector<size_t> sizes;
        for (QScreen* screen : QGuiApplication::screens())
            sizes.push_back(size_t(screen->geometry().width()) * size_t(screen->geometry().height()) * 4);
        std::erase_if(segments_, [&](const std::unique_ptr<Segment>& segment) {
            if (segment->lent.load(std::memory_order_acquire)
                || std::find(sizes.begin(), sizes.end(), segment->size) != sizes.end())
                return false;
            detach(connection, segment.get());
            return true;
        });
    }

    std::mutex mutex_;
    std::vector<std::unique_ptr<Segment>> segments_;
    std::vector<std::unique_ptr<Segment>> oneOffs_;
};

KeptSegments& keptSegments()
{
    // Never destroyed: an image may outlive every other static at exit.
    static KeptSegments* kept = new KeptSegments;
    return *kept;
}

void KeptSegments::giveBackOneOff(void* segment)
{
    giveBack(segment);
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, [] { keptSegments().dropOneOffs(); }, Qt::QueuedConnection);
}

}  // namespace

void X11SharedMemoryGrab::keepSegmentsReady(const QList<QScreen*>& screens)
{
    xcb_connection_t* connection = qtXcbConnection();
    if (!connection || !sharedMemoryAvailable(connection))
        return;
    const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!root || !rootIsRgb32(connection, root))
        return;
    for (QScreen* screen : screens) {
        if (!screen || screen->devicePixelRatio() != 1.0 || screen->geometry().isEmpty())
            continue;
        const size_t size = size_t(screen->geometry().width()) * size_t(screen->geometry().height()) * 4;
        Segment* segment = keptSegments().makeLent(connection, size);
        if (!segment)
            continue;
        // Its first touch costs a fault per page, a tenth of a second for a
        // 3840x2160 screen on a slow machine; the segment is lent until then.
        std::thread([segment] {
            std::memset(segment->address, 0, segment->size);
            KeptSegments::giveBack(segment);
        }).detach();
    }
}

QImage X11SharedMemoryGrab::grab(QScreen* screen)
{
    xcb_connection_t* connection = qtXcbConnection();
    // Only where a screen's points are its pixels is its native area known
    // here; a scaled desktop goes the ordinary way.
    if (!connection || !screen || screen->devicePixelRatio() != 1.0 || !sharedMemoryAvailable(connection))
        return {};
    const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!root || !rootIsRgb32(connection, root))
        return {};
    const QRect area = screen->geometry();
    if (area.isEmpty() || area.right() >= root->width_in_pixels || area.bottom() >= root->height_in_pixels
        || area.left() < 0 || area.top() < 0)
        return {};

    const qsizetype bytesPerLine = qsizetype(area.width()) * 4;
    const size_t size = size_t(bytesPerLine) * size_t(area.height());
    // A kept segment while one is free; past that (an image of an earlier
    // grab still held) one for this grab alone.
    KeptSegments& kept = keptSegments();
    kept.dropOneOffs();
    bool oneOff = false;
    Segment* segment = kept.lend(connection, size);
    if (!segment) {
        segment = kept.lendOneOff(connection, size);
        if (!segment)
            return {};
        oneOff = true;
    }
    // Asked for in bands, all at once: while the server copies one band,
    // this process sets the pad bytes of the band before, instead of waiting
    // for the whole display and then walking all of it.
    const int bandRows = std::max(1, int(kBandBytes / size_t(bytesPerLine)));
    std::vector<std::pair<int, xcb_shm_get_image_cookie_t>> bands;
    for (int top = 0; top < area.height(); top += bandRows) {
        const int rows = std::min(bandRows, area.height() - top);
        bands.push_back({rows, xcb_shm_get_image(connection, root->root, int16_t(area.x()), int16_t(area.y() + top),
                                                 uint16_t(area.width()), uint16_t(rows), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                                 segment->onServer, uint32_t(size_t(top) * size_t(bytesPerLine)))});
    }
    xcb_flush(connection);
    bool complete = true;
    auto* pixel = static_cast<quint32*>(segment->address);
    for (const auto& [rows, cookie] : bands) {
        // Every reply is collected, also after a failed band.
        XcbReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(connection, cookie, nullptr));
        complete = complete && reply && reply->depth == 24;
        // The server leaves the pad byte 0; QImage's RGB32 holds 0xff there,
        // and code that reads the words as ARGB would see every pixel
        // transparent.
        const size_t count = size_t(rows) * size_t(area.width());
        if (complete) {
            for (size_t index = 0; index < count; ++index)
                pixel[index] |= 0xff000000u;
        }
        pixel += count;
    }
    if (!complete) {
        oneOff ? KeptSegments::giveBackOneOff(segment) : KeptSegments::giveBack(segment);
        return {};
    }
    segment->width = area.width();
    segment->height = area.height();
    return QImage(static_cast<uchar*>(segment->address), area.width(), area.height(), bytesPerLine,
                  QImage::Format_RGB32, oneOff ? KeptSegments::giveBackOneOff : KeptSegments::giveBack, segment);
}

namespace {

// The Render picture format of a visual; 0 when the server names none.
xcb_render_pictformat_t renderFormatOf(const xcb_render_query_pict_formats_reply_t* formats, xcb_visualid_t visual)
{
    for (auto screen = xcb_render_query_pict_formats_screens_iterator(formats); screen.rem;
         xcb_render_pictscreen_next(&screen))
        for (auto depth = xcb_render_pictscreen_depths_iterator(screen.data); depth.rem; xcb_render_pictdepth_next(&depth))
            for (auto v = xcb_render_pictdepth_visuals_iterator(depth.data); v.rem; xcb_render_pictvisual_next(&v))
                if (v.data->visual == visual)
                    return v.data->format;
    return 0;
}

// The server's Render picture formats, asked for once; null without Render.
const xcb_render_query_pict_formats_reply_t* renderFormats(xcb_connection_t* c)
{
    static const XcbReply<xcb_render_query_pict_formats_reply_t> formats = [c] {
        XcbReply<xcb_render_query_version_reply_t> version(
            xcb_render_query_version_reply(c, xcb_render_query_version(c, 0, 11), nullptr));
        return XcbReply<xcb_render_query_pict_formats_reply_t>(
            version ? xcb_render_query_pict_formats_reply(c, xcb_render_query_pict_formats(c), nullptr) : nullptr);
    }();
    return formats.get();
}

// The Render picture format of a window's visual; 0 when there is none.
xcb_render_pictformat_t windowRenderFormat(xcb_connection_t* c, xcb_window_t window)
{
    const xcb_render_query_pict_formats_reply_t* formats = renderFormats(c);
    XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return formats && attributes ? renderFormatOf(formats, attributes->visual) : 0;
}

// Composes `size` pixels of `source` (the root's depth) from (left, top) onto
// the middle of an alpha window, and clears the `margin` around them. The
// two depths differ, which a plain copy refuses.
bool composeOnAlphaWindow(xcb_connection_t* c, const xcb_screen_t* root, xcb_pixmap_t source, int left, int top,
                          QSize size, xcb_window_t target, int margin)
{
    const xcb_render_query_pict_formats_reply_t* formats = renderFormats(c);
    if (!formats)
        return false;
    const xcb_render_pictformat_t from = renderFormatOf(formats, root->root_visual);
    const xcb_render_pictformat_t to = windowRenderFormat(c, target);
    if (!from || !to)
        return false;
    const xcb_render_picture_t sourcePicture = xcb_generate_id(c);
    const xcb_render_picture_t windowPicture = xcb_generate_id(c);
    xcb_render_create_picture(c, sourcePicture, source, from, 0, nullptr);
    xcb_render_create_picture(c, windowPicture, target, to, 0, nullptr);
    const auto w = uint16_t(size.width()), h = uint16_t(size.height()), m = uint16_t(margin);
    xcb_render_composite(c, XCB_RENDER_PICT_OP_SRC, sourcePicture, XCB_NONE, windowPicture, int16_t(left),
                         int16_t(top), 0, 0, int16_t(m), int16_t(m), w, h);
    if (m > 0) {
        const xcb_rectangle_t around[] = {
            {0, 0, uint16_t(w + 2 * m), m},
            {0, int16_t(m + h), uint16_t(w + 2 * m), m},
            {0, int16_t(m), m, h},
            {int16_t(m + w), int16_t(m), m, h},
        };
        xcb_render_fill_rectangles(c, XCB_RENDER_PICT_OP_SRC, windowPicture, xcb_render_color_t{0, 0, 0, 0}, 4, around);
    }
    xcb_render_free_picture(c, sourcePicture);
    xcb_render_free_picture(c, windowPicture);
    return true;
}

// Lays `veil` over `size` pixels of an opaque window from its corner, as a
// painter's fill of that colour over them would: Render takes the colour
// premultiplied, in 16 bits a channel.
void veilWindow(xcb_connection_t* c, xcb_window_t target, QSize size, const QColor& veil)
{
    const xcb_render_pictformat_t format = windowRenderFormat(c, target);
    if (!format)
        return;
    const xcb_render_picture_t picture = xcb_generate_id(c);
    xcb_render_create_picture(c, picture, target, format, 0, nullptr);
    const auto premultiplied = [&veil](int channel) { return uint16_t(channel * veil.alpha() / 255 * 257); };
    const xcb_render_color_t color{premultiplied(veil.red()), premultiplied(veil.green()), premultiplied(veil.blue()),
                                   uint16_t(veil.alpha() * 257)};
    const xcb_rectangle_t whole{0, 0, uint16_t(size.width()), uint16_t(size.height())};
    xcb_render_fill_rectangles(c, XCB_RENDER_PICT_OP_OVER, picture, color, 1, &whole);
    xcb_render_free_picture(c, picture);
}

}  // namespace

bool X11SharedMemoryGrab::putOnWindow(const QImage& image, QWindow* window, int margin, const QColor& veil)
{
    xcb_connection_t* connection = qtXcbConnection();
    if (!connection || !window || image.isNull() || image.format() != QImage::Format_RGB32 || margin < 0
        || (veil.isValid() && margin > 0))
        return false;
    Segment* segment = keptSegments().holding(image.constBits());
    if (!segment || segment->width <= 0 || image.bytesPerLine() != qsizetype(segment->width) * 4)
        return false;
    const size_t offset = size_t(image.constBits() - static_cast<const uchar*>(segment->address));
    const int top = int(offset / size_t(image.bytesPerLine()));
    const int left = int(offset % size_t(image.bytesPerLine()) / 4);
    if (left + image.width() > segment->width || top + image.height() > segment->height)
        return false;
    const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const auto target = xcb_window_t(window->winId());
    // Only into a window of the image's size in device pixels (with the
    // margin), of the root's depth or, with a margin to clear, of an alpha
    // channel: anything else is the first paint's job.
    XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, target), nullptr));
    if (!root || !geometry || geometry->width != image.width() + 2 * margin
        || geometry->height != image.height() + 2 * margin)
        return false;
    const bool opaque = geometry->depth == root->root_depth && margin == 0;
    if (!opaque && (geometry->depth != 32 || veil.isValid()))
        return false;
    if (!segment->pixmap || segment->pixmapWidth != segment->width || segment->pixmapHeight != segment->height) {
        if (segment->pixmap)
            xcb_free_pixmap(connection, segment->pixmap);
        segment->pixmap = xcb_generate_id(connection);
        XcbReply<xcb_generic_error_t> failed(xcb_request_check(
            connection, xcb_shm_create_pixmap_checked(connection, segment->pixmap, root->root, uint16_t(segment->width),
                                                      uint16_t(segment->height), root->root_depth,
                                                      segment->onServer, 0)));
        if (failed) {
            segment->pixmap = 0;
            return false;
        }
        segment->pixmapWidth = segment->width;
        segment->pixmapHeight = segment->height;
    }
    if (!opaque) {
        const bool composed = composeOnAlphaWindow(connection, root, segment->pixmap, left, top, image.size(), target,
                                                   margin);
        xcb_flush(connection);
        return composed;
    }
    // One context for every copy; no exposure events for the parts of the
    // source that are not there, since the pixmap always is.
    static const xcb_gcontext_t context = [connection, root] {
        const xcb_gcontext_t id = xcb_generate_id(connection);
        const uint32_t noExposures = 0;
        xcb_create_gc(connection, id, root->root, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
        return id;
    }();
    xcb_copy_area(connection, segment->pixmap, target, context, int16_t(left), int16_t(top), 0, 0,
                  uint16_t(image.width()), uint16_t(image.height()));
    if (veil.isValid() && veil.alpha() > 0)
        veilWindow(connection, target, image.size(), veil);
    xcb_flush(connection);
    return true;
}

bool X11SharedMemoryGrab::putImage(const QImage& image, quint32 drawable, quint32 context, quint8 depth, int x, int y)
{
    xcb_connection_t* connection = qtXcbConnection();
    if (!connection || image.isNull() || (depth != 24 && depth != 32) || !sharedMemoryAvailable(connection)
        || xcb_get_setup(connection)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || Q_BYTE_ORDER != Q_LITTLE_ENDIAN)
        return false;
    const auto width = uint16_t(image.width()), height = uint16_t(image.height());
    KeptSegments& kept = keptSegments();
    // A capture closed and restored before its compact copy was made is
    // still a part of its grab, whose opaque 32-bit words every depth takes:
    // the server copies it straight out of the segment.
    if (Segment* holding = image.format() == QImage::Format_RGB32 ? kept.holding(image.constBits()) : nullptr;
        holding && holding->width > 0 && image.bytesPerLine() == qsizetype(holding->width) * 4) {
        const size_t offset = size_t(image.constBits() - static_cast<const uchar*>(holding->address));
        const auto top = uint16_t(offset / size_t(image.bytesPerLine()));
        const auto left = uint16_t(offset % size_t(image.bytesPerLine()) / 4);
        if (left + width <= holding->width && top + height <= holding->height) {
            xcb_shm_put_image(connection, drawable, context, uint16_t(holding->width), uint16_t(holding->height), left,
                              top, width, height, int16_t(x), int16_t(y), depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                              holding->onServer, 0);
            return true;  // the image, and so its segment, outlives the copy
        }
    }
    const qsizetype rowBytes = qsizetype(image.width()) * 4;
    Segment* segment = kept.lendAtLeast(size_t(rowBytes) * size_t(image.height()));
    if (!segment)
        return false;
    // Converted a few rows at a time into the segment: the rows in between
    // stay in the cache, and no picture-sized memory is made for them.
    const QImage::Format wanted = depth == 32 && image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                          : QImage::Format_RGB32;
    constexpr int kRowsPerStep = 16;
    auto* target = static_cast<uchar*>(segment->address);
    for (int top = 0; top < image.height(); top += kRowsPerStep) {
        const int rows = std::min(kRowsPerStep, image.height() - top);
        const QImage part(image.constScanLine(top), image.width(), rows, image.bytesPerLine(), image.format());
        const QImage step = part.format() == wanted ? part : part.convertToFormat(wanted);
        if (step.isNull()) {
            KeptSegments::giveBack(segment);
            return false;
        }
        for (int row = 0; row < rows; ++row)
            std::memcpy(target + qsizetype(top + row) * rowBytes, step.constScanLine(row), size_t(rowBytes));
    }
    xcb_shm_put_image(connection, drawable, context, width, height, 0, 0, width, height, int16_t(x), int16_t(y), depth,
                      XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment->onServer, 0);
    // The next grab or restore writes into the segment: it goes back once the
    // server has copied out of it, which the answer to any request proves.
    XcbReply<xcb_get_input_focus_reply_t> copied(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    KeptSegments::giveBack(segment);
    return bool(copied);
}

namespace {

// Rows `height` tall from `offset` in `segment`, each `width` pixels apart.
xcb_pixmap_t pixmapOver(xcb_connection_t* connection, const Segment& segment, uint32_t offset, int width, int height,
                        uint8_t depth)
{
    const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!root || size_t(offset) + size_t(width) * 4 * size_t(height) > segment.size)
        return 0;
    const xcb_pixmap_t pixmap = xcb_generate_id(connection);
    XcbReply<xcb_generic_error_t> failed(xcb_request_check(
        connection, xcb_shm_create_pixmap_checked(connection, pixmap, root->root, uint16_t(width), uint16_t(height),
                                                  depth, segment.onServer, offset)));
    return failed ? 0 : pixmap;
}

}  // namespace

X11SharedMemoryGrab::SharedPixmap X11SharedMemoryGrab::sharedPixmap(const QImage& image, quint8 depth)
{
    xcb_connection_t* connection = qtXcbConnection();
    if (!connection || image.isNull() || image.hasAlphaChannel() || (depth != 24 && depth != 32)
        || !sharedMemoryAvailable(connection)
        || xcb_get_setup(connection)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || Q_BYTE_ORDER != Q_LITTLE_ENDIAN)
        return {};
    KeptSegments& kept = keptSegments();
    // A part of a grab (a capture restored before its compact copy was
    // made): a pixmap as wide as the grab's rows, starting at the part's
    // first pixel, of which the window shows its own width. The image, and
    // with it the grab's memory, lives as long as the pixmap is shown.
    if (const Segment* holding = image.format() == QImage::Format_RGB32 ? kept.holding(image.constBits()) : nullptr;
        holding && holding->width >= image.width() && image.bytesPerLine() == qsizetype(holding->width) * 4) {
        const auto offset = uint32_t(image.constBits() - static_cast<const uchar*>(holding->address));
        if (const xcb_pixmap_t pixmap = pixmapOver(connection, *holding, offset, holding->width, image.height(), depth))
            return {pixmap, [image] {}};
    }
    const qsizetype rowBytes = qsizetype(image.width()) * 4;
    Segment* segment = kept.lendAtLeast(size_t(rowBytes) * size_t(image.height()));
    if (!segment)
        return {};
    // Converted a few rows at a time: the rows in between stay in the
    // processor's cache, and no picture-sized memory is made for them.
    constexpr int kRowsPerStep = 16;
    auto* target = static_cast<uchar*>(segment->address);
    for (int top = 0; top < image.height(); top += kRowsPerStep) {
        const int rows = std::min(kRowsPerStep, image.height() - top);
        const QImage part(image.constScanLine(top), image.width(), rows, image.bytesPerLine(), image.format());
        const QImage step = part.format() == QImage::Format_RGB32 ? part : part.convertToFormat(QImage::Format_RGB32);
        if (step.isNull()) {
            KeptSegments::giveBack(segment);
            return {};
        }
        for (int row = 0; row < rows; ++row)
            std::memcpy(target + qsizetype(top + row) * rowBytes, step.constScanLine(row), size_t(rowBytes));
    }
    const xcb_pixmap_t pixmap = pixmapOver(connection, *segment, 0, image.width(), image.height(), depth);
    if (!pixmap) {
        KeptSegments::giveBack(segment);
        return {};
    }
    return {pixmap, [segment] { KeptSegments::giveBack(segment); }};
}

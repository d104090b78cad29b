#include "Platform/X11SharedMemoryGrab.h"

#include "Platform/XcbSupport.h"

#include <QScreen>

#include <xcb/shm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

namespace {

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

void detachSegment(void* address)
{
    shmdt(address);
}

}  // namespace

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
    const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0)
        return {};
    void* address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return {};
    }
    const xcb_shm_seg_t segment = xcb_generate_id(connection);
    xcb_shm_attach(connection, segment, uint32_t(id), 0);
    XcbReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
        connection,
        xcb_shm_get_image(connection, root->root, int16_t(area.x()), int16_t(area.y()), uint16_t(area.width()),
                          uint16_t(area.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment, 0),
        nullptr));
    xcb_shm_detach(connection, segment);
    xcb_flush(connection);
    // Marked for removal now: the memory goes once the image lets go of it.
    shmctl(id, IPC_RMID, nullptr);
    if (!reply || reply->depth != 24) {
        shmdt(address);
        return {};
    }
    // The server leaves the pad byte 0; QImage's RGB32 holds 0xff there, and
    // code that reads the words as ARGB would see every pixel transparent.
    auto* pixel = static_cast<quint32*>(address);
    for (size_t index = 0, count = size / 4; index < count; ++index)
        pixel[index] |= 0xff000000u;
    return QImage(static_cast<uchar*>(address), area.width(), area.height(), bytesPerLine, QImage::Format_RGB32,
                  detachSegment, address);
}

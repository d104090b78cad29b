// Display identifiers from the X server: the RandR output id of a screen's
// output, which stays the same while the output is connected.
#include "Platform/Desktop.h"

#include "Platform/PlatformServices.h"
#include "Platform/XcbSupport.h"

#include <QGuiApplication>
#include <QRect>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

QString atomName(xcb_connection_t* connection, xcb_atom_t atom)
{
    XcbReply<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), nullptr));
    if (!reply)
        return {};
    return QString::fromUtf8(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
}

}  // namespace

std::optional<DisplayID> Desktop::randrOutputID(const QString& screenName, const QRect& geometry)
{
    if (!PlatformServices::shared().isX11())
        return std::nullopt;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return std::nullopt;
    const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!root)
        return std::nullopt;

    // Qt names a screen after its RandR monitor when the server has monitors,
    // else after its output; try both, then the monitor with the same place.
    std::optional<DisplayID> byGeometry;
    XcbReply<xcb_randr_get_monitors_reply_t> monitors(
        xcb_randr_get_monitors_reply(connection, xcb_randr_get_monitors(connection, root->root, 1), nullptr));
    if (monitors) {
        for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
             xcb_randr_monitor_info_next(&it)) {
            const xcb_randr_monitor_info_t* monitor = it.data;
            if (xcb_randr_monitor_info_outputs_length(monitor) == 0)
                continue;
            const DisplayID output = xcb_randr_monitor_info_outputs(monitor)[0];
            if (atomName(connection, monitor->name) == screenName)
                return output;
            if (!byGeometry && QRect(monitor->x, monitor->y, monitor->width, monitor->height) == geometry)
                byGeometry = output;
        }
    }

    XcbReply<xcb_randr_get_screen_resources_current_reply_t> resources(xcb_randr_get_screen_resources_current_reply(
        connection, xcb_randr_get_screen_resources_current(connection, root->root), nullptr));
    if (resources) {
        const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
        const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
        for (int i = 0; i < count; ++i) {
            XcbReply<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(
                connection, xcb_randr_get_output_info(connection, outputs[i], resources->config_timestamp), nullptr));
            if (!info)
                continue;
            const QString name = QString::fromUtf8(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                                                   xcb_randr_get_output_info_name_length(info.get()));
            if (name == screenName)
                return outputs[i];
        }
    }
    return byGeometry;
}

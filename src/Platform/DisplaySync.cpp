#include "Platform/DisplaySync.h"

#include "Platform/XcbSupport.h"

void DisplaySync::waitForServer()
{
    xcb_connection_t* connection = qtXcbConnection();
    if (!connection)
        return;
    // The server answers requests in order: once this reply is in, every
    // request sent before it has been carried out.
    XcbReply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

/*
 * Makes a trial connection to an X server, drops it again and turns xcb's error code into a
 * phrase.
 */
#include "app/platform/display_probe.h"

#include <xcb/xcb.h>

namespace platform {

QString x_display_unreachable(const QString& display) {
    const QByteArray name = display.toLocal8Bit();
    xcb_connection_t* connection = xcb_connect(name.constData(), nullptr);
    const int error = xcb_connection_has_error(connection);
    // xcb_connect returns an object even when it fails, so this frees it in either case; the error
    // must be read before.
    xcb_disconnect(connection);
    switch (error) {
    case 0:
        return {};
    case XCB_CONN_CLOSED_PARSE_ERR:
        return QStringLiteral("that is not the name of a display");
    case XCB_CONN_CLOSED_INVALID_SCREEN:
        return QStringLiteral("the display has no such screen");
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
        return QStringLiteral("out of memory");
    default:
        return QStringLiteral("no display server answers there, or it refused the connection");
    }
}

}  // namespace platform

/*
 * Probes the X server with a throwaway connection, once an unset or empty DISPLAY is ruled out.
 */
#include "xserver.h"

#include <xcb/xcb.h>

#include <cstdlib>

std::string missingXServer()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return "no X server: DISPLAY is not set";
    // The same connection the platform plugin opens, authorisation included.
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    // A failed xcb_connect still returns an object, which must be queried before xcb_disconnect
    // frees it.
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (failed)
        return "no X server reachable at DISPLAY=" + std::string(display);
    return {};
}

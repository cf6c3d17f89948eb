#pragma once
// Whether the X server the xcb platform would use can be reached: Qt's xcb
// plugin aborts the program when it cannot connect, so a test that needs a
// real X server checks first and reports itself skipped instead.

#include <string>

// Empty when a client can connect to the X server named by DISPLAY;
// otherwise one line saying why not.
std::string missingXServer();

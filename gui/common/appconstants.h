#pragma once
// Program-wide texts shared by the main window and the plot page.

#include "VeltorVersion.h"

inline constexpr char APP_TITLE[] = "Veltor System";
inline constexpr char SOFTWARE_VERSION[] = VELTOR_SOFTWARE_VERSION;

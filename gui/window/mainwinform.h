// The main window's widgets, actions and menus, built by uic from
// forms/mainwin.ui into Ui_MainWinClass. The window holds the form object by
// value and hands its address to the plot page, which drives the plot
// actions and the sweep-average box.
#pragma once

#include "ui_mainwin.h"

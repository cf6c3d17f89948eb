// Members whose work is still to come; each body is replaced where its
// family is built.
#include "mainwin.h"

void MainWin::setAdvancedMode() {}
void MainWin::setProficientControls() {}
void MainWin::setBottomFrame() {}
void MainWin::setLayout() {}
void MainWin::setFullScreen() {}

void MainWin::setIonFluxDensity(double) {}
void MainWin::setFluxIonConstant() {}
void MainWin::updateConsoleEdit() {}
void MainWin::help() {}
void MainWin::about() {}

// Members whose work is still to come; each body is replaced where its
// family is built.
#include "mainwin.h"

#include <QCloseEvent>

void MainWin::writeSettings(QString) {}
void MainWin::writeSettings() {}
void MainWin::readSettings(QString) {}
void MainWin::readSettings() {}
void MainWin::loadDefConf() {}

void MainWin::openData() {}
void MainWin::save(QString) {}
void MainWin::save() {}
void MainWin::saveAs() {}

void MainWin::closeEvent(QCloseEvent* event)
{
    if (deferClose(event))
        return;
    event->accept();
}

void MainWin::exportData() {}

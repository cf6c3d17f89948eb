// veltorctl: the Qt application and its one main window.
#include "mainwin.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // The images are compiled into a static library.
    Q_INIT_RESOURCE(veltor);
    int result = 0;
    {
        MainWin window;
        window.show();
        result = app.exec();
    }
    return result;
}

// Driving the real window from the screenshot tools: finding its widgets by
// name and letting the event loop run while the simulated unit delivers.
#ifndef VELTOR_TOOLS_WINDOWDRIVING_H
#define VELTOR_TOOLS_WINDOWDRIVING_H

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QObject>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <functional>

// The named child; a missing one ends the tool, since its picture would be
// of something else.
template <class T>
T* child(QObject& window, const char* name)
{
    T* object = window.findChild<T*>(QString::fromLatin1(name));
    if (!object) {
        std::fprintf(stderr, "no object %s\n", name);
        std::exit(1);
    }
    return object;
}

// Runs the event loop for `ms` milliseconds.
inline void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// Runs the event loop until `done` holds or `ms` milliseconds have passed.
inline bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// Saves what the X server shows of `widget`, frame included, as `name` in
// `dir` and prints the path.
inline bool shoot(QWidget& widget, const QDir& dir, const QString& name)
{
    const QRect frame = widget.frameGeometry();
    const QPixmap shot = widget.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    const QString path = dir.filePath(name);
    if (!shot.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

#endif

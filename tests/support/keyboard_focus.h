// The keyboard's focus on a real X server, as a key pressed in a test needs
// it. The server answers a request for the focus with events that reach the
// program in their own time, late on a loaded machine, so a test waits until
// Qt reports the window active and the control focused before it sends the
// key, and sends it to the widget that holds the focus.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <QWindow>

// Far beyond what the server takes even on a loaded machine; a wait that
// runs out fails the test.
inline constexpr int kFocusPatienceMs = 60000;
// How long one request for the focus is given before it is made again.
inline constexpr qint64 kFocusRequestMs = 500;

// Asks the server for the focus of a window until Qt reports it active.
// Active means QApplication::activeWindow(), which follows the server's
// FocusIn. QWindow::isActive() (and so QTest::qWaitForWindowActive) counts
// a dialog active while its transient parent is, before the dialog has the
// focus and while keys still go to the window behind it. Without a window
// manager the server ignores a request stamped earlier than its last focus
// change (a closed dialog's focus reverting to the root window); each
// request carries the newest server time Qt has seen, so one left
// unanswered is made again.
class FocusRequest {
public:
    explicit FocusRequest(QWidget* widget) : window(widget->window()) { }

    bool answered()
    {
        if (QApplication::activeWindow() == window)
            return true;
        if (QWindow* handle = window->windowHandle();
            handle && (!sinceAsked.isValid() || sinceAsked.hasExpired(kFocusRequestMs))) {
            handle->requestActivate();
            sinceAsked.start();
        }
        return false;
    }

private:
    QWidget* window;
    QElapsedTimer sinceAsked;
};

// Makes `window` the active window; false when the server never gave it the
// focus.
inline bool activateAndWait(QWidget* window)
{
    FocusRequest request(window);
    return QTest::qWaitFor([&request] { return request.answered(); }, kFocusPatienceMs);
}

// Whether the keyboard's focus is on `control`, or on a child of it (the
// line edit of a spin box or combo box), in the active window.
inline bool holdsFocus(const QWidget* control)
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == control || control->isAncestorOf(focus)) &&
           QApplication::activeWindow() == control->window();
}

// Gives `control` the focus, its window made active first, and returns the
// widget that then holds it, which receives the keys; nullptr when the
// focus never came. A window that loses the focus meanwhile is asked again.
inline QWidget* focusAndWait(QWidget* control)
{
    FocusRequest request(control);
    const bool focused = QTest::qWaitFor(
        [&] {
            if (!request.answered())
                return false;
            if (!holdsFocus(control))
                control->setFocus(Qt::OtherFocusReason);
            return holdsFocus(control);
        },
        kFocusPatienceMs);
    return focused ? QApplication::focusWidget() : nullptr;
}

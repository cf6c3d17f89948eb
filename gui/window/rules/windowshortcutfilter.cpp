#include "windowshortcutfilter.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>
#include <QWidget>

namespace {

// Whether a shortcut of `owner` in `context` answers a key pressed while
// `focus` has the focus, as Qt's shortcut map decides it.
bool reaches(Qt::ShortcutContext context, const QWidget* owner, const QWidget* focus)
{
    switch (context) {
    case Qt::WidgetShortcut:
        return owner == focus;
    case Qt::WidgetWithChildrenShortcut:
        return owner == focus || owner->isAncestorOf(focus);
    case Qt::WindowShortcut:
        return owner->window() == focus->window();
    case Qt::ApplicationShortcut:
        // A modal dialog shadows the program's other windows.
        return !QApplication::activeModalWidget() || owner->window() == focus->window();
    }
    return false;
}

} // namespace

WindowShortcutFilter::WindowShortcutFilter(QWidget* window) : QObject(window), window(window)
{
    qApp->installEventFilter(this);
}

WindowShortcutFilter::~WindowShortcutFilter()
{
    qApp->removeEventFilter(this);
}

bool WindowShortcutFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const int pressed = keyCombination(key->key(), key->modifiers());
    if (!anyStartsWith(liveShortcuts(static_cast<QWidget*>(watched)), pressed))
        return false;
    // Left unanswered, the key goes to the shortcuts; without a match it
    // still reaches the widget as an ordinary key press.
    key->ignore();
    return true;
}

QList<QKeySequence> WindowShortcutFilter::liveShortcuts(const QWidget* focus) const
{
    QList<QKeySequence> live;
    // The form's actions belong to the window itself; those of its dialogs
    // belong to the dialogs.
    for (const QAction* action : window->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly))
        if (action->isEnabled() && action->isVisible() && reaches(action->shortcutContext(), window, focus))
            live += action->shortcuts();
    for (const QShortcut* shortcut : window->findChildren<QShortcut*>())
        if (shortcut->isEnabled() && reaches(shortcut->context(), shortcut->parentWidget(), focus))
            live += shortcut->key();
    return live;
}

int WindowShortcutFilter::keyCombination(int key, Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers named =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return key | int(named);
}

bool WindowShortcutFilter::startsWith(const QKeySequence& sequence, int combination)
{
    return !sequence.isEmpty() && sequence[0] == combination;
}

bool WindowShortcutFilter::anyStartsWith(const QList<QKeySequence>& sequences, int combination)
{
    for (const QKeySequence& sequence : sequences)
        if (startsWith(sequence, combination))
            return true;
    return false;
}

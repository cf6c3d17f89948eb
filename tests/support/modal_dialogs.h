// Answers to the modal dialogs a test makes the program open: a script of
// steps, each taken from the event loop of the dialog it answers, and the
// answers the tests give (a message box's button, a file name, the export
// dialog's choices, a cancel). Every test that meets a modal dialog goes
// through here, so the window, plot page and end-to-end tests answer them
// alike.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// Answers the modal dialogs shown while it lives, in order, each from the
// event loop that dialog runs; a dialog shown again (the export dialog is
// one object shown for every export) is answered again. A dialog with no
// step left is recorded and rejected, so a test never hangs on an
// unexpected box. Keep one script alive at a time: two would both answer.
class DialogScript : public QObject {
public:
    using Step = std::function<void(QWidget*)>;

    DialogScript() { qApp->installEventFilter(this); }
    ~DialogScript() override { qApp->removeEventFilter(this); }
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    DialogScript& then(Step step)
    {
        steps.push_back(std::move(step));
        return *this;
    }
    // A message box answered with `button`.
    DialogScript& answer(QMessageBox::StandardButton button);
    // A file dialog given `name` (see acceptFileName) and accepted.
    DialogScript& chooseFile(const QString& name);
    // A file dialog given `name` by typing only (see acceptTypedName).
    DialogScript& typeFile(const QString& name);
    DialogScript& cancel();

    // Runs `note` on every dialog before it is answered: for what stood
    // behind it, or what the record below leaves out.
    void watch(Step note) { watcher = std::move(note); }

    std::size_t stepsLeft() const { return steps.size(); }

    // Every dialog seen: a message box's text (and informative text after a
    // line feed), otherwise the dialog's class and window title.
    std::vector<QString> seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            // Answered from the dialog's own event loop, once it runs. A step
            // may open a further dialog (a file dialog's question about an
            // existing file); its own Show arms its own answer.
            if (w->isWindow() && w->isModal())
                QTimer::singleShot(0, this, [this, target = QPointer<QWidget>(w)] { answerDialog(target); });
        }
        return false;
    }

private:
    void answerDialog(QWidget* w)
    {
        if (!w || !w->isVisible())
            return;
        if (auto* box = qobject_cast<QMessageBox*>(w))
            seen.push_back(box->informativeText().isEmpty() ? box->text()
                                                            : box->text() + QLatin1Char('\n') + box->informativeText());
        else
            seen.push_back(QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(':') + w->windowTitle());
        if (watcher)
            watcher(w);
        if (steps.empty()) {
            if (auto* dialog = qobject_cast<QDialog*>(w))
                dialog->reject();
            else
                w->close();
            return;
        }
        Step step = std::move(steps.front());
        steps.pop_front();
        step(w);
    }

    std::deque<Step> steps;
    Step watcher;
};

// Text entered into a field as a user enters it: the field clicked, its text
// selected and typed over key by key. Text that keys would not enter as it
// stands is set in one piece: a tab (the key moves the focus) and a path
// through folders (typed, a file dialog's completion walks into each
// folder).
inline void enterText(QLineEdit* field, const QString& text)
{
    if (text.contains(QLatin1Char('\t')) || text.contains(QLatin1Char('/'))) {
        field->setText(text);
        return;
    }
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
}

// The file dialog's name entered (a path through folders is also selected,
// which moves the dialog there), then the dialog accepted directly: a
// completion list that the typing opens over the dialog would take a click
// or Enter.
inline void acceptFileName(QFileDialog& dialog, const QString& name)
{
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (!edit || !buttons) {
        ADD_FAILURE() << "the file dialog has no name field";
        dialog.reject();
        return;
    }
    if (name.contains(QLatin1Char('/')))
        dialog.selectFile(name);
    enterText(edit, name);
    QPushButton* accept = buttons->button(QDialogButtonBox::Save) ? buttons->button(QDialogButtonBox::Save)
                                                                  : buttons->button(QDialogButtonBox::Open);
    if (!accept || !accept->isEnabled()) {
        ADD_FAILURE() << "the dialog's accept button is not available for " << name.toStdString();
        dialog.reject();
        return;
    }
    static_cast<QDialog&>(dialog).accept();
}

// The file dialog's name field given `name` whole, as a user's typing ends
// it, a path through folders included, and the dialog accepted. Unlike
// acceptFileName nothing is selected first: selecting a path lets the
// dialog's list pick an existing file by the default suffix, which typing
// does not. Key by key, the name would race the dialog's folder listing,
// whose completion can land in the field once the listing arrives.
inline void acceptTypedName(QFileDialog& dialog, const QString& name)
{
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!edit) {
        ADD_FAILURE() << "the file dialog has no name field";
        dialog.reject();
        return;
    }
    edit->setText(name);
    static_cast<QDialog&>(dialog).accept();
}

// Rejects `w` and fails the test: it is not the dialog the step expected.
inline void rejectUnexpected(QWidget* w, const char* expected)
{
    ADD_FAILURE() << "expected " << expected << ", got " << w->metaObject()->className();
    if (auto* dialog = qobject_cast<QDialog*>(w))
        dialog->reject();
    else
        w->close();
}

inline DialogScript& DialogScript::answer(QMessageBox::StandardButton button)
{
    return then([button](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->button(button))
            return rejectUnexpected(w, "a message box with that button");
        box->button(button)->click();
    });
}

inline DialogScript& DialogScript::chooseFile(const QString& name)
{
    return then([name](QWidget* w) {
        if (auto* dialog = qobject_cast<QFileDialog*>(w))
            return acceptFileName(*dialog, name);
        rejectUnexpected(w, "a file dialog");
    });
}

inline DialogScript& DialogScript::typeFile(const QString& name)
{
    return then([name](QWidget* w) {
        if (auto* dialog = qobject_cast<QFileDialog*>(w))
            return acceptTypedName(*dialog, name);
        rejectUnexpected(w, "a file dialog");
    });
}

inline DialogScript& DialogScript::cancel()
{
    return then([](QWidget* w) {
        if (auto* dialog = qobject_cast<QDialog*>(w))
            return dialog->reject();
        rejectUnexpected(w, "a dialog");
    });
}

// The question about replacing `fileName`, asked as Qt's save dialog asks
// it (a warning under the dialog's `title`, Yes or No, No the default),
// answered with `answer`.
inline DialogScript::Step answerReplaceQuestion(const QString& title, const QString& fileName,
                                                QMessageBox::StandardButton answer)
{
    return [=](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->button(answer))
            return rejectUnexpected(w, "the question about replacing the file");
        EXPECT_EQ(box->windowTitle(), title);
        EXPECT_EQ(box->text(), fileName + QStringLiteral(" already exists.\nDo you want to replace it?"));
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
        box->button(answer)->click();
    };
}

// Clicks a check box or radio button on its indicator until it shows
// `checked`.
inline void clickTo(QAbstractButton* button, bool checked)
{
    const int indicator = button->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button);
    if (button->isChecked() != checked)
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(indicator / 2 + 1, button->height() / 2));
    EXPECT_EQ(button->isChecked(), checked) << button->objectName().toStdString();
}

// The export dialog's choices; a trace box left unset keeps the state the
// dialog gives it.
struct ExportChoices {
    explicit ExportChoices(QString fileName, bool spreadsheet = true, bool header = true,
                           QString delimiter = QStringLiteral(";"))
        : fileName(std::move(fileName)), spreadsheet(spreadsheet), header(header), delimiter(std::move(delimiter))
    { }

    QString fileName;
    bool spreadsheet;
    bool header;
    // The spreadsheet's delimiter.
    QString delimiter;
    std::optional<bool> iedfTrace;
    std::optional<bool> ivTrace;
    std::optional<bool> results;
    std::optional<bool> average;
};

// The export dialog set as a user sets it: the options panel opened, the
// boxes clicked to the wanted state, the format chosen, the delimiter and
// the name entered.
inline DialogScript::Step exportAs(const ExportChoices& choices)
{
    return [choices](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (!dialog || !w->inherits("ExportFileDialog"))
            return rejectUnexpected(w, "the export dialog");
        auto* details = dialog->findChild<QPushButton*>(QStringLiteral("detailsButton"));
        if (!details->isChecked())
            QTest::mouseClick(details, Qt::LeftButton);
        auto box = [dialog](const char* objectName) {
            return dialog->findChild<QAbstractButton*>(QString::fromLatin1(objectName));
        };
        clickTo(box("headerBox"), choices.header);
        const std::pair<const char*, std::optional<bool>> traceBoxes[] = {{"iedfTraceBox", choices.iedfTrace},
                                                                          {"ivTraceBox", choices.ivTrace},
                                                                          {"resultsBox", choices.results},
                                                                          {"averageBox", choices.average}};
        for (const auto& [name, checked] : traceBoxes)
            if (checked)
                clickTo(box(name), *checked);
        clickTo(box(choices.spreadsheet ? "spreadsheetButton" : "matButton"), true);
        if (choices.spreadsheet)
            enterText(dialog->findChild<QLineEdit*>(QStringLiteral("delimiterEdit")), choices.delimiter);
        acceptFileName(*dialog, choices.fileName);
    };
}

// What a modal message box showed while `action` ran; the box is closed as
// soon as it is read. Empty title and text when no box came up.
struct ShownBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int count = 0;
};

inline ShownBox runWithModalBox(const std::function<void()>& action)
{
    ShownBox shown;
    DialogScript script;
    script.watch([&shown](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box)
            return;
        shown.title = box->windowTitle();
        shown.text = box->text();
        shown.icon = box->icon();
        ++shown.count;
    });
    action();
    // A box that an action would show comes up before it returns.
    QApplication::processEvents();
    return shown;
}

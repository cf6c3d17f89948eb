// The parts of a user's session that are not one step of it: patience for
// a slow machine, outside readers run as processes, and the answers to the
// modal dialogs (file names typed, options clicked).
#pragma once

#include "mainwin_files_fixture.h"

#include "settingsdialog.h"
#include "usbmodule_fpga_control.h"
#include "usbmodule_ttl_control.h"
#include "usbmodule_unit_control.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>

#include <cmath>
#include <cstring>
#include <deque>

// However slow the machine: far beyond any real need, a stall otherwise.
inline constexpr int kPatienceMs = 180000;

inline bool eventually(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, kPatienceMs);
}

struct ProcessResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline ProcessResult runProcess(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    ProcessResult result;
    if (!process.waitForStarted(kPatienceMs) || !process.waitForFinished(kPatienceMs))
        return result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

inline QString sourceFile(const char* path)
{
    return QStringLiteral(VELTOR_SOURCE_DIR "/") + QString::fromLatin1(path);
}

// Answers modal dialogs, in order, each time one is shown (the export
// dialog is one object shown again for every export); a dialog with no step
// left is recorded and rejected, so the session never hangs on a box.
class DialogScript : public QObject {
public:
    using Step = std::function<void(QWidget*)>;

    DialogScript() { qApp->installEventFilter(this); }
    ~DialogScript() override { qApp->removeEventFilter(this); }

    DialogScript& then(Step step)
    {
        steps.push_back(std::move(step));
        return *this;
    }
    std::size_t stepsLeft() const { return steps.size(); }

    // Every dialog seen: a message box's text (and informative text after a
    // line feed), otherwise the dialog's class and window title.
    std::vector<QString> seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            // Answered from the dialog's own event loop, once it runs.
            if (w->isWindow() && w->isModal())
                QTimer::singleShot(0, this, [this, target = QPointer<QWidget>(w)] { answer(target); });
        }
        return false;
    }

private:
    void answer(QWidget* w)
    {
        if (!w || !w->isVisible())
            return;
        if (auto* box = qobject_cast<QMessageBox*>(w))
            seen.push_back(box->informativeText().isEmpty() ? box->text()
                                                            : box->text() + QLatin1Char('\n') + box->informativeText());
        else
            seen.push_back(QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(':') + w->windowTitle());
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
};

// The file dialog's name typed in, then the dialog accepted.
inline DialogScript::Step typeNameAndAccept(const QString& name)
{
    return [name](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        auto* edit = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        auto* buttons = dialog ? dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")) : nullptr;
        if (!edit || !buttons) {
            ADD_FAILURE() << "expected a file dialog, got " << w->metaObject()->className();
            qobject_cast<QDialog*>(w)->reject();
            return;
        }
        QPushButton* accept = buttons->button(QDialogButtonBox::Save) ? buttons->button(QDialogButtonBox::Save)
                                                                        : buttons->button(QDialogButtonBox::Open);
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, name);
        if (!accept || !accept->isEnabled()) {
            ADD_FAILURE() << "the dialog's accept button is not available";
            dialog->reject();
            return;
        }
        // Accepted as the window tests do: a completion list that the typing
        // opens over the dialog would take a click or Enter.
        static_cast<QDialog*>(dialog)->accept();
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

// The export dialog set as a user sets it: options panel opened, the boxes
// clicked to the wanted state, the format chosen, the name typed.
inline DialogScript::Step exportAs(const QString& name, bool spreadsheet)
{
    return [name, spreadsheet](QWidget* w) {
        auto* dialog = qobject_cast<ExportFileDialog*>(w);
        if (!dialog) {
            ADD_FAILURE() << "expected the export dialog, got " << w->metaObject()->className();
            qobject_cast<QDialog*>(w)->reject();
            return;
        }
        auto* details = dialog->findChild<QPushButton*>(QStringLiteral("detailsButton"));
        if (!details->isChecked())
            QTest::mouseClick(details, Qt::LeftButton);
        auto box = [dialog](const char* objectName) {
            return dialog->findChild<QAbstractButton*>(QString::fromLatin1(objectName));
        };
        clickTo(box("headerBox"), true);
        clickTo(box("iedfTraceBox"), false);
        clickTo(box("ivTraceBox"), true);
        clickTo(box("resultsBox"), false);
        clickTo(box("averageBox"), false);
        clickTo(box(spreadsheet ? "spreadsheetButton" : "matButton"), true);
        if (spreadsheet) {
            auto* delimiter = dialog->findChild<QLineEdit*>(QStringLiteral("delimiterEdit"));
            QTest::mouseClick(delimiter, Qt::LeftButton);
            QTest::keyClick(delimiter, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(delimiter, QStringLiteral(";"));
        }
        typeNameAndAccept(name)(w);
    };
}

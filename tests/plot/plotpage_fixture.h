#pragma once
// The plot page inside a main window built from its form, with the
// preferences dialog beside it; failure messages are recorded instead of
// shown, and file dialogs are answered by a script. Each test writes the
// files it needs and then builds the page.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollBar>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTextDocument>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <ostream>
#include <vector>

#include "modal_dialogs.h"
#include "ui_mainwin.h"
#include "settingsdialog.h"
#include "traceplot.h"
#include "traceplotter.h"

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// The page with its message boxes recorded.
class RecordingPlotter : public TracePlotter
{
public:
    using TracePlotter::TracePlotter;
    QStringList messages;
    // When valid, every autosave file is named with this time.
    QDateTime fixedTime;

protected:
    void showCritical(const QString& text) override { messages << text; }
    QDateTime autoSaveTime() const override
    {
        return fixedTime.isValid() ? fixedTime : TracePlotter::autoSaveTime();
    }
};

// x frames of y points, shifted by `seed` so traces differ: frame f has
// U = i - 5 and I = -(f + 1 + seed) · 1e-7 · (y - i).
inline std::vector<double> rampScan(unsigned x, unsigned y, double seed = 0.0)
{
    std::vector<double> data;
    for (unsigned f = 0; f < x; ++f) {
        for (unsigned i = 0; i < y; ++i)
            data.push_back(double(i) - 5.0);
        for (unsigned i = 0; i < y; ++i)
            data.push_back(-(f + 1.0 + seed) * 1e-7 * double(y - i));
    }
    return data;
}

// The text a user sees in a rich-text label.
inline QString plainText(const QString& text)
{
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

class PlotPageTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { Q_INIT_RESOURCE(veltor); }

    void SetUp() override { QFile::remove(QStringLiteral("veltor.ini")); }

    void TearDown() override
    {
        page = nullptr;
        settingsDialog = nullptr;
        window.reset();
    }

    // Builds the window's form, the preferences dialog (autosave off unless
    // asked for) and the page, which reads "veltor.ini".
    void build(bool autoSave = false)
    {
        window = std::make_unique<QMainWindow>();
        ui.setupUi(window.get());
        settingsDialog = new SettingsDialog(window.get());
        autoSaveBox()->setChecked(autoSave);
        page = new RecordingPlotter(window.get(), &ui, settingsDialog);
    }

    QCheckBox* autoSaveBox() const { return settingsDialog->findChild<QCheckBox*>(QStringLiteral("autoSaveBox")); }
    QLineEdit* autoSaveDirEdit() const { return settingsDialog->findChild<QLineEdit*>(QStringLiteral("dirEdit")); }
    QLineEdit* autoSavePrefixEdit() const
    {
        return settingsDialog->findChild<QLineEdit*>(QStringLiteral("fileEdit"));
    }

    TracePlot* plot() const { return page->tracePlot(); }
    QString dispLabel() const
    {
        return plainText(plot()->findChild<QLabel*>(QStringLiteral("dispLabel"))->text());
    }
    QString timeLabel() const { return plainText(plot()->timeLabel->text()); }

    // Checks of actionNormal, actionAverage, actionEnvelope as "NAE" letters.
    QString dispChecks() const
    {
        QString s;
        s += ui.actionNormal->isChecked() ? 'N' : '-';
        s += ui.actionAverage->isChecked() ? 'A' : '-';
        s += ui.actionEnvelope->isChecked() ? 'E' : '-';
        return s;
    }

    int add(unsigned x, unsigned y, double seed = 0.0, double timeRes = 1.0, uint acqStart = 0)
    {
        std::vector<double> data = rampScan(x, y, seed);
        return page->addData(data.data(), x, y, timeRes, acqStart);
    }

    std::unique_ptr<QMainWindow> window;
    Ui_MainWinClass ui;
    SettingsDialog* settingsDialog = nullptr;
    RecordingPlotter* page = nullptr;
};

inline void writeKeys(const QString& file, const char* group, const std::vector<std::pair<const char*, QVariant>>& keys)
{
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup(QString::fromLatin1(group));
    for (const auto& [key, value] : keys)
        settings.setValue(QString::fromLatin1(key), value);
}

// The stored traces, newest first, as copies.
inline std::vector<std::vector<double>> storedTraces(const TracePlot& plot)
{
    const TraceStore& store = plot.traceStore();
    std::vector<std::vector<double>> traces;
    const std::size_t size = 2 * std::size_t(store.yLength()) * store.xLength();
    for (uint k = 0; k < store.stored(); ++k)
        traces.emplace_back(store.traces(k), store.traces(k) + size);
    return traces;
}

// Notes the file dialog's caption and filter, then answers it with `name`,
// or cancels it when null.
inline DialogScript::Step answerFileDialog(const QString& name, QString* caption = nullptr, QString* filter = nullptr)
{
    return [=](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        if (caption)
            *caption = dialog->windowTitle();
        if (filter)
            *filter = dialog->nameFilters().join(";;");
        if (name.isNull()) {
            dialog->reject();
            return;
        }
        acceptFileName(*dialog, name);
    };
}

inline QByteArray fileBytes(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline bool writeBytes(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Runs `body` in a child process whose files may not grow past `limit`
// bytes (a full disk) and returns its result, or -1 when the child did not
// end normally. `body` returns a small code; it must not use the test
// framework's checks.
inline int inChildWithFileLimit(unsigned long limit, const std::function<int()>& body)
{
    const pid_t pid = fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit bound{limit, limit};
        setrlimit(RLIMIT_FSIZE, &bound);
        _exit(body());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The parts of a user's session that are not one step of it: patience for
// a slow machine, outside readers run as processes, and the export choices
// the session's user makes (the modal dialogs are answered by a
// DialogScript).
#pragma once

#include "keyboard_focus.h"
#include "mainwin_files_fixture.h"

#include "settingsdialog.h"
#include "usbmodule_fpga_control.h"
#include "usbmodule_ttl_control.h"
#include "usbmodule_unit_control.h"

#include <QCheckBox>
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
#include <QStatusBar>

#include <cmath>
#include <cstring>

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

// The export as this session's user sets it: the header and the I-V traces
// on, the IEDF traces, the results and the average off; a spreadsheet
// delimited by semicolons.
inline ExportChoices sessionExport(const QString& name, bool spreadsheet)
{
    ExportChoices choices(name, spreadsheet, true, QStringLiteral(";"));
    choices.iedfTrace = false;
    choices.ivTrace = true;
    choices.results = false;
    choices.average = false;
    return choices;
}

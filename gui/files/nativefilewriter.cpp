#include "nativefilewriter.h"

#include "nativeblock.h"
#include "wholefile.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {

NativeFileResult failed(NativeFileResult::Failure failure, const QString& text)
{
    NativeFileResult result;
    result.failure = failure;
    result.errorText = text;
    return result;
}

} // namespace

NativeFileResult writeNativeFile(const QString& fileName, const IniGroupsWriter& groups, const TraceStore& store,
                                 quint32 frame, double timeRes, quint32 acqStart)
{
    using Failure = NativeFileResult::Failure;
    const QFileInfo target(fileName);

    // Beside the target, so the INI part fails on the same full disk or
    // missing directory as the file itself would.
    StagedSettingsFile ini(target.absolutePath(), QStringLiteral(".") + target.fileName() + QStringLiteral(".XXXXXX.ini"));
    if (!ini.isOpen())
        return failed(Failure::Open, ini.reason());
    if (!ini.write({groups}))
        return failed(Failure::Write,
                      ini.reason().isEmpty() ? QStringLiteral("Cannot write the settings part") : ini.reason());
    QByteArray iniBytes;
    if (!ini.readBytes(iniBytes))
        return failed(Failure::Write, ini.reason());

    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return failed(Failure::Open, file.errorString());
    const bool written = file.write(iniBytes) == iniBytes.size() &&
                         writeNativeBlock(file, store, frame, timeRes, acqStart);
    if (!written) {
        const QString reason = writeRefusal(file);
        file.cancelWriting();
        return failed(Failure::Write, reason);
    }
    QString reason;
    if (!commitWhole(file, &reason))
        return failed(Failure::Write, reason);
    return {};
}

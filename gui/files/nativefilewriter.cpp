/*
 * Writes a complete data file, the checked INI text followed by the block. Both entry points stage
 * the INI part first and then hand an open file to writeContent. They differ in the naming:
 * writeNativeFile commits a QSaveFile under the given name, while writeNewNativeFile leaves that
 * step to its caller. The first step that fails ends the write and returns its kind and reason.
 */
#include "nativefilewriter.h"

#include "nativeblock.h"
#include "wholefile.h"

#include "newfile.h"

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

// The INI part of a file in `folder`, staged and checked whole; empty
// result on success.
NativeFileResult stageIniPart(const QString& folder, const IniGroupsWriter& groups, QByteArray& iniBytes)
{
    using Failure = NativeFileResult::Failure;
    // Lives for this call alone; the text leaves through iniBytes before the temporary file goes.
    StagedSettingsFile ini(settingsStagingFolders(folder));
    if (!ini.isOpen())
        return failed(Failure::Open, ini.reason());
    if (!ini.write({groups}) || !ini.readBytes(iniBytes))
        return failed(Failure::Write,
                      ini.reason().isEmpty() ? QStringLiteral("Cannot write the settings part") : ini.reason());
    return {};
}

// The INI bytes, then the block; false when the file took less.
bool writeContent(QFileDevice& file, const QByteArray& iniBytes, const NativeFileContent& content)
{
    // The block is started only after the INI part was taken in full, since it has to follow it
    // directly.
    return file.write(iniBytes) == iniBytes.size() &&
           writeNativeBlock(file, content.store, content.frame, content.timeRes, content.acqStart);
}

} // namespace

NativeFileResult writeNativeFile(const QString& fileName, const IniGroupsWriter& groups, const TraceStore& store,
                                 quint32 frame, double timeRes, quint32 acqStart)
{
    using Failure = NativeFileResult::Failure;
    const NativeFileContent content{groups, store, frame, timeRes, acqStart};
    QByteArray iniBytes;
    // Done before the target is opened, so a failure here touches nothing under that name.
    const NativeFileResult staged = stageIniPart(QFileInfo(fileName).absolutePath(), groups, iniBytes);
    if (!staged.ok())
        return staged;

    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return failed(Failure::Open, openRefusal(file, fileName));
    if (!writeContent(file, iniBytes, content)) {
        // Fetched before cancelWriting, which sets an error text of its own on the file.
        const QString reason = writeRefusal(file);
        file.cancelWriting();
        return failed(Failure::Write, reason);
    }
    QString reason;
    if (!commitWhole(file, &reason))
        return failed(Failure::Write, reason);
    return {};
}

NativeFileResult writeNewNativeFile(NewFile& file, const NativeFileContent& content)
{
    using Failure = NativeFileResult::Failure;
    QByteArray iniBytes;
    const NativeFileResult staged = stageIniPart(file.folder(), content.groups, iniBytes);
    if (!staged.ok())
        return staged;

    if (!file.open())
        return failed(Failure::Open, file.errorString());
    // The flush brings out write errors still hidden in the buffer, and giveName expects the bytes
    // flushed.
    if (!writeContent(file.device(), iniBytes, content) || !file.device().flush())
        return failed(Failure::Write, writeRefusal(file.device()));
    return {};
}

/*
 * Opens, loads and checks a data file in its constructor; a failed open or load leaves the verdict
 * CannotOpen and skips checkDataBytes.
 */
#include "openeddatafile.h"

OpenedDataFile::OpenedDataFile(const QString& fileName)
    : file(fileName)
{
    if (!file.open(QIODevice::ReadOnly)) {
        check_.verdict = DataFileCheck::Verdict::CannotOpen;
        check_.errorText = file.errorString();
        return;
    }
    if (!bytes.load(file)) {
        check_.verdict = DataFileCheck::Verdict::CannotOpen;
        check_.errorText = bytes.errorText();
        return;
    }
    check_ = checkDataBytes(bytes.data(), bytes.size());
}

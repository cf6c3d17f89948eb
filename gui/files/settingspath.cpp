/*
 * Maps an empty file name to CONF_FILE, others to themselves.
 */
#include "settingspath.h"

bool namesSettingsFile(const QString& fileName)
{
    return fileName.isEmpty();
}

QString settingsFilePath(const QString& fileName)
{
    return namesSettingsFile(fileName) ? QString::fromLatin1(CONF_FILE) : fileName;
}

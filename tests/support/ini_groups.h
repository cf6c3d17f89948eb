/*
 * The helpers that take a file name open it afresh and close it on return, so what one call wrote
 * is on disk for the next to read.
 */
#pragma once
// One settings group written or read through the settings class, and a
// file's bytes: what the settings-file tests compare.

#include <QFile>
#include <QSettings>
#include <QVariant>

#include <utility>
#include <vector>

using KeyValues = std::vector<std::pair<const char*, QVariant>>;

inline void writeGroup(QSettings& settings, const char* group, const KeyValues& values)
{
    settings.beginGroup(QString::fromLatin1(group));
    // Keys the group already has but `values` lacks stay as they were.
    for (const auto& [key, value] : values)
        settings.setValue(QString::fromLatin1(key), value);
    settings.endGroup();
}

inline void writeGroup(const QString& file, const char* group, const KeyValues& values)
{
    QSettings settings(file, QSettings::IniFormat);
    writeGroup(settings, group, values);
}

inline QVariantMap readGroup(const QString& file, const char* group)
{
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup(QString::fromLatin1(group));
    QVariantMap map;
    // Only keys directly in the group are listed; one such as "sub/k" is left out.
    for (const QString& key : settings.childKeys())
        map[key] = settings.value(key);
    return map;
}

inline QByteArray fileBytes(const QString& name)
{
    QFile file(name);
    // A file that cannot be opened gives the same result as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

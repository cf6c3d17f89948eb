#pragma once
// Where the program keeps its settings: "veltor.ini" in the working
// directory, with the shipped defaults beside it. Every class that reads or
// writes a settings group takes a file name, and an empty one means the
// settings file; any other name (a data file's INI part, an export's copy)
// is used as given.

#include <QString>

inline constexpr char CONF_FILE[] = "veltor.ini";
inline constexpr char DEF_CONF_FILE[] = "veltor.defconf";

// True for the empty name, which stands for the settings file.
bool namesSettingsFile(const QString& fileName);
// The file to open for `fileName`: CONF_FILE for the empty name.
QString settingsFilePath(const QString& fileName = QString());

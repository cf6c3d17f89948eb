#pragma once
// "Load Default Settings": the settings file replaced by the defaults file
// in one step, so a failure leaves the old settings file as it was.

#include <QString>

struct DefaultsLoad {
    bool loaded = false;
    QString message; // the text of the window's message box when not loaded
    QString detail;  // the file system's reason, for the log; empty when loaded
};

// Replaces `settingsFile` by a copy of `defaultsFile`. The window reloads
// its settings only when `loaded` is true.
DefaultsLoad replaceSettingsByDefaults(const QString& settingsFile, const QString& defaultsFile);

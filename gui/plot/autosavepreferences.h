#pragma once
// What the plot page needs of the preferences to autosave an acquisition.
// The page asks at every acquisition, so a change applies at once; the
// window's preferences dialog answers.

#include <QString>

class AutoSavePreferences {
public:
    virtual bool autoSave() const = 0;
    virtual QString autoSaveDir() const = 0;
    virtual QString autoSaveFilePrefix() const = 0;

protected:
    ~AutoSavePreferences() = default;
};

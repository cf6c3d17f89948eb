#pragma once
// Settings files as a person edits them: keys and values the settings class
// does not give back exactly as it read them (a group spelt like its own
// top-level one, a NaN stored as a float, raw UTF-8 bytes). Each text is
// whole; a write that keeps its keys must succeed.

#include <QByteArray>

#include <vector>

struct HandEditedSettings {
    const char* what;
    QByteArray text;
    // A key of the text, as the settings class reads it back after writing.
    const char* keptKey;
};

inline std::vector<HandEditedSettings> handEditedSettingsFiles()
{
    return {
        {"a group named like the top level", "[%General]\nk=1\n", "General/k"},
        {"that group in lower case", "[%general]\nk=1\n", "General/k"},
        {"both spellings of it", "[%general]\nk=1\n\n[%General]\nk=2\n", "General/k"},
        {"a float NaN", "[X]\nn=@Variant(\\0\\0\\0\\x87\\x7f\\xc0\\0\\0)\n", "X/n"},
        {"raw UTF-8",
         "[X]\nu=\xc3\xa9\xce\xa9 \xc2\xb5"
         "A\n",
         "X/u"},
        {"keys at the top", "k=1\n[MainWin]\nvaEndSpin=3\n", "k"},
    };
}

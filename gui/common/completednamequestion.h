#pragma once
// The question before the program writes a name it completed itself after a
// save dialog. Qt's own dialog adds its default suffix, and asks about an
// existing file, only for a path that holds no dot at all; a folder named
// with a dot ("2026.12.18") or a name ending in one ("run.") passes it
// without its suffix, the program adds the suffix, and the file so named may
// exist. The question is then asked here, as the dialog would have asked it.

class QFileDialog;
class QString;

// Whether writing `written` in place of `confirmed`, the name a save dialog
// accepted, would replace a file that nobody was asked about: the names
// differ and `written` exists.
bool completedNameNeedsQuestion(const QString& confirmed, const QString& written);

// After `dialog` has been accepted: whether the program may write `written`,
// the name it made of the dialog's. When the question is needed, it is the
// dialog's own: a warning under the dialog's title, "<file> already exists.
// Do you want to replace it?", Yes or No, No the default. False for No.
bool mayWriteCompletedName(const QFileDialog& dialog, const QString& written);

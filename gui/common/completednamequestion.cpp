#include "completednamequestion.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QString>

bool completedNameNeedsQuestion(const QString& confirmed, const QString& written)
{
    return written != confirmed && QFileInfo::exists(written);
}

bool mayWriteCompletedName(const QFileDialog& dialog, const QString& written)
{
    const QString confirmed = dialog.selectedFiles().value(0);
    if (!completedNameNeedsQuestion(confirmed, written))
        return true;
    // The dialog's own text under its context, so that a translation of Qt
    // gives both questions alike.
    const QString text =
        QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(written).fileName());
    return QMessageBox::warning(dialog.parentWidget(), dialog.windowTitle(), text, QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No) == QMessageBox::Yes;
}

// The Help and About commands.
#include "mainwin.h"

#include "appconstants.h"
#include "windowtexts.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

#include <array>

void MainWin::help()
{
    const QFileInfo guide(windowtexts::GUIDE_FILE);
    if (!guide.exists()) {
        showCritical(windowtexts::GUIDE_MISSING);
        return;
    }
    // The desktop's viewer for PDF files opens the guide.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(guide.absoluteFilePath())))
        showCritical(windowtexts::guideOpenFailed(windowtexts::GUIDE_FILE));
}

void MainWin::about()
{
    // The controller refuses a description longer than the buffer and then
    // leaves it untouched: only a delivered text is shown.
    std::array<char, 1000> description{};
    int length = static_cast<int>(description.size());
    const int result = actionAdvancedMode->isChecked() ? cntrl.getSystemDescription(description.data(), length)
                                                       : cntrl.getSystemShortDescription(description.data(), length);
    const QString systemText =
        result == 1 ? QString::fromLocal8Bit(description.data(),
                                             static_cast<int>(qstrnlen(description.data(), description.size())))
                    : QString();
    QMessageBox::about(this, QString::fromLatin1(APP_TITLE),
                       windowtexts::about(QString::fromLatin1(SOFTWARE_VERSION), systemText));
}

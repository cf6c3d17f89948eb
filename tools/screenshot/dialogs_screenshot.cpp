// Renders the preferences dialog and the export dialog to PNG files for the
// user guide:
//   veltor_dialogs_screenshot <output directory>
// Run it on a real X server (Xvfb) so the fonts are the desktop's, in a
// scratch directory: both dialogs store their settings in the working
// directory when they close. The export dialog browses a folder of sample
// exports made here.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeView>
#include <QUrl>

#include <cstdio>

#include "exportfiledialog.h"
#include "settingsdialog.h"

namespace {

bool save(QWidget& widget, const QDir& dir, const char* name)
{
    widget.show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const QString path = dir.filePath(QString::fromLatin1(name));
    if (!widget.grab().save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// Waits for the file list to show `rows` entries (the file system model
// loads on a thread), then gives every column and place name its room, as a
// user would by dragging the dividers.
void showListed(QFileDialog& dialog, int rows)
{
    dialog.show();
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    QElapsedTimer waited;
    waited.start();
    while (view && view->model()->rowCount(view->rootIndex()) < rows && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (view) {
        for (int column = 0; column < view->header()->count(); ++column)
            view->resizeColumnToContents(column);
    }
    if (auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter")))
        splitter->setSizes({160, dialog.width() - 160});
}

bool makeSampleExports(const QDir& dir)
{
    if (!QDir().mkpath(dir.filePath(QStringLiteral("autosave"))))
        return false;
    for (const char* name : {"argon-100W.csv", "argon-150W.csv", "pulsed-1kHz.csv", "pulsed-1kHz.mat"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("HEADER\n");
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.exists() && !QDir().mkpath(dir.path()))
        return 1;
    bool ok = true;

    {
        SettingsDialog dialog(nullptr);
        dialog.findChild<QLineEdit*>(QStringLiteral("fileEdit"))->setText(QStringLiteral("argon_"));
        auto* tabs = dialog.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
        ok &= tabs != nullptr;
        if (tabs) {
            ok &= save(dialog, dir, "settingsdialog.png");
            tabs->setCurrentIndex(1);
            ok &= save(dialog, dir, "settingsdialog-advanced.png");
        }
    }

    {
        const QDir samples(QDir::current().filePath(QStringLiteral("measurements")));
        ok &= makeSampleExports(samples);
        ExportFileDialog dialog(nullptr);
        dialog.setDirectory(samples);
        dialog.setSidebarUrls({QUrl(QStringLiteral("file:")), QUrl::fromLocalFile(samples.path())});
        dialog.selectFile(QStringLiteral("argon-200W.csv"));
        dialog.resize(900, 440);
        showListed(dialog, 4);
        ok &= save(dialog, dir, "exportdialog.png");
        auto* details = dialog.findChild<QPushButton*>(QStringLiteral("detailsButton"));
        ok &= details != nullptr;
        if (details) {
            details->click();
            ok &= save(dialog, dir, "exportdialog-options.png");
        }
    }
    return ok ? 0 : 1;
}

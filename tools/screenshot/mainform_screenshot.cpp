// Renders the main window's form, as uic builds it, to PNG files for the
// user guide: the window at its designed size and each state of the area
// under the plot (the reduced frame, and the full frame on each of its three
// pages).
//   veltor_mainform_screenshot <output directory>
// Run it under a real X server (xvfb-run) so the desktop's fonts are used.
// Exits with 1 when a text does not fit its control in any of the views.
#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>

#include <cstdio>

#include "ui_mainwin.h"

namespace {

// Width the widget's text needs, or 0 for widgets without text of their own:
// a label's or button's text, a spin box's widest value with its suffix or
// its special text, a group box's title.
int textWidthNeeded(QWidget* w)
{
    const QFontMetrics fm = w->fontMetrics();
    const QStyle* style = w->style();
    if (qobject_cast<QLabel*>(w))
        return w->sizeHint().width();
    if (auto* button = qobject_cast<QPushButton*>(w)) {
        // The style's size hint, less the minimum width it gives every
        // button with a text.
        const int bevel = 2 * style->pixelMetric(QStyle::PM_ButtonMargin);
        return qMin(button->sizeHint().width(), fm.horizontalAdvance(button->text()) + bevel);
    }
    if (auto* box = qobject_cast<QGroupBox*>(w))
        return fm.horizontalAdvance(box->title()) + 2 * fm.averageCharWidth();
    QStringList texts;
    int editWidth = 0;
    if (auto* spin = qobject_cast<QSpinBox*>(w)) {
        texts << QString::number(spin->minimum()) + spin->suffix()
              << QString::number(spin->maximum()) + spin->suffix() << spin->specialValueText();
    } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(w)) {
        texts << QString::number(spin->minimum(), 'f', spin->decimals()) + spin->suffix()
              << QString::number(spin->maximum(), 'f', spin->decimals()) + spin->suffix()
              << spin->specialValueText();
    } else {
        return 0;
    }
    if (auto* edit = w->findChild<QLineEdit*>())
        editWidth = edit->width();
    int widest = 0;
    for (const QString& text : texts)
        widest = qMax(widest, fm.horizontalAdvance(text));
    // The spin box's line edit keeps a two-pixel margin on each side.
    return w->width() - editWidth + widest + 4;
}

// Names every visible control narrower than its text; false if there is one.
bool reportClipped(const QMainWindow& window)
{
    bool fits = true;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisible() || w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        const int needed = textWidthNeeded(w);
        if (needed > w->width()) {
            std::fprintf(stderr, "clipped: %s is %d wide, needs %d\n", qPrintable(w->objectName()), w->width(),
                         needed);
            fits = false;
        }
    }
    return fits;
}

bool save(QMainWindow& window, const QDir& dir, const char* name)
{
    QApplication::processEvents();
    const bool fits = reportClipped(window);
    const QString path = dir.filePath(QString::fromLatin1(name));
    if (!window.grab().save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return fits;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(veltor);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.exists() && !QDir().mkpath(dir.path()))
        return 1;

    QMainWindow window;
    Ui_MainWinClass ui;
    ui.setupUi(&window);
    const QSize designed = window.size();
    window.show();
    window.resize(designed);
    bool ok = save(window, dir, "mainwin-form.png");

    ui.bottomFrame->hide();
    ok &= save(window, dir, "mainwin-form-reduced.png");

    ui.bottomFrame_2->hide();
    ui.bottomFrame->show();
    // Each page with its own page button pressed, as the window shows it.
    QPushButton* const buttons[] = {ui.bottomStButton_1, ui.bottomStButton_2, ui.bottomStButton_3};
    const char* const pages[] = {"mainwin-form-page1.png", "mainwin-form-page2.png", "mainwin-form-page3.png"};
    for (int i = 0; i < 3; ++i) {
        buttons[i]->setChecked(true);
        ui.bottomStW->setCurrentIndex(i);
        ok &= save(window, dir, pages[i]);
    }
    return ok ? 0 : 1;
}

// The soak's user actions: each changes one family of settings through the
// window's controls, by mouse clicks on buttons and by values typed into
// spin boxes and confirmed with Enter, as a user does while a scan runs.
#include "soakdriver.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>
#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

// Frames of a synchronised scan over the simulated unit's 500 us period stay
// at 20 or fewer, so an autosave file stays well under a megabyte.
constexpr int minSyncStep = 25; // [us]
constexpr int maxSyncStep = 100;
// Sweeps of 10 to this many steps.
constexpr int maxSweepSteps = 120;

} // namespace

bool SoakDriver::click(QAbstractButton* button)
{
    // A user reaches only what is shown and enabled.
    if (!button->isEnabled() || !button->isVisible())
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    trace(button, button->isChecked() ? QStringLiteral("on") : QStringLiteral("off"));
    return true;
}

bool SoakDriver::typeValue(QDoubleSpinBox* spin, double value)
{
    value = std::clamp(value, spin->minimum(), spin->maximum());
    if (!spin->isEnabled() || spin->isReadOnly())
        return false;
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, spin->locale().toString(value, 'f', spin->decimals()));
    QTest::keyClick(spin, Qt::Key_Return);
    if (std::fabs(spin->value() - value) > 1e-9) {
        noteMismatch(spin, QString::number(value), QString::number(spin->value()));
        spin->setValue(value);
    }
    trace(spin, QString::number(value));
    return true;
}

bool SoakDriver::typeValue(QSpinBox* spin, int value)
{
    value = std::clamp(value, spin->minimum(), spin->maximum());
    if (!spin->isEnabled() || spin->isReadOnly())
        return false;
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, QString::number(value));
    QTest::keyClick(spin, Qt::Key_Return);
    if (spin->value() != value) {
        noteMismatch(spin, QString::number(value), QString::number(spin->value()));
        spin->setValue(value);
    }
    trace(spin, QString::number(value));
    return true;
}

void SoakDriver::noteMismatch(QWidget* widget, const QString& typed, const QString& shown)
{
    ++typedMismatch;
    if (typedMismatch <= 10)
        mismatches << QStringLiteral("%1 typed %2 shows %3").arg(widget->objectName(), typed, shown);
}

void SoakDriver::trace(QWidget* widget, const QString& value)
{
    const QString line = QStringLiteral("%1 %2 %3").arg(total).arg(widget->objectName(), value);
    recent << line;
    if (recent.size() > 12)
        recent.removeFirst();
    if (opt.trace)
        std::printf("soak: %s\n", qPrintable(line));
}

void SoakDriver::randomAction()
{
    struct Choice {
        const char* name;
        void (SoakDriver::*action)();
        int weight;
    };
    static const std::array<Choice, 8> choices = {{
        {"sweep", &SoakDriver::changeSweep, 4},
        {"sweep-arrows", &SoakDriver::nudgeSweep, 2},
        {"range", &SoakDriver::changeRange, 3},
        {"averaging", &SoakDriver::changeAveraging, 3},
        {"scan-type", &SoakDriver::changeScanType, 2},
        {"sync", &SoakDriver::changeSyncParameters, 2},
        {"delays", &SoakDriver::changeDelays, 3},
        {"run-count", &SoakDriver::changeRunCount, 2},
    }};
    int sum = 0;
    for (const Choice& c : choices)
        sum += c.weight;
    int at = pick(0, sum - 1);
    for (const Choice& c : choices) {
        if (at < c.weight) {
            lastAction = QString::fromLatin1(c.name);
            ++actions[c.name];
            (this->*c.action)();
            return;
        }
        at -= c.weight;
    }
}

void SoakDriver::changeSweep()
{
    // Grid 2 from -20 V to 40 V, 10 to 120 points of 0.5, 1 or 2 V. The
    // boxes are typed in an order that keeps every intermediate sweep
    // valid.
    Ui_MainWinClass& ui = win.ui;
    const double steps[] = {0.5, 1.0, 2.0};
    const double step = steps[pick(0, 2)];
    // Within what the connected unit's boxes take, at least ten steps.
    const double start = std::clamp(double(pick(-20, 40)), ui.vaStartSpin->minimum(), ui.vaStartSpin->maximum());
    const double end = std::min(start + step * pick(10, maxSweepSteps), ui.vaEndSpin->maximum());
    if (end - start < 10 * step)
        return;
    const bool finer = step < ui.vaStepSpin->value();
    if (!finer)
        typeValue(ui.vaStepSpin, step);
    // The new start goes first only when the old end lies a whole step
    // above it; otherwise that sweep would hold no step and the unit would
    // refuse it.
    if (start + step <= ui.vaEndSpin->value()) {
        typeValue(ui.vaStartSpin, start);
        typeValue(ui.vaEndSpin, end);
    } else {
        typeValue(ui.vaEndSpin, end);
        typeValue(ui.vaStartSpin, start);
    }
    if (finer)
        typeValue(ui.vaStepSpin, step);
}

void SoakDriver::nudgeSweep()
{
    // The end of the sweep moved with the arrow keys: each press is a
    // change of its own.
    Ui_MainWinClass& ui = win.ui;
    QDoubleSpinBox* spin = ui.vaEndSpin;
    if (!spin->isEnabled())
        return;
    const int presses = pick(1, 4);
    // Never past the largest sweep the soak primes the plot with.
    const double step = ui.vaStepSpin->value();
    const bool up = spin->value() + presses * step <= ui.vaStartSpin->value() + maxSweepSteps * step &&
                    pick(0, 1) == 0;
    for (int i = 0; i < presses; ++i) {
        if (!up && spin->value() - step <= ui.vaStartSpin->value() + 5 * step)
            break;
        QTest::keyClick(spin, up ? Qt::Key_Up : Qt::Key_Down);
    }
}

void SoakDriver::changeRange()
{
    Ui_MainWinClass& ui = win.ui;
    QAbstractButton* const buttons[] = {ui.mRangeButton_0, ui.mRangeButton_1, ui.mRangeButton_2, ui.mRangeButton_3};
    click(buttons[pick(0, 3)]);
}

void SoakDriver::changeAveraging()
{
    Ui_MainWinClass& ui = win.ui;
    if (pick(0, 1) == 0) {
        const int samples[] = {1, 2, 4, 8, 16, 32};
        typeValue(ui.smplPerStepSpin, samples[pick(0, 5)]);
    } else if (ui.traceAvgBox->isEnabled() && ui.traceAvgBox->count() > 0) {
        // Chosen from the list as the mouse would; up to 8 sweeps per
        // acquisition, so a run of thousands stays within minutes.
        QList<int> small;
        for (int i = 0; i < ui.traceAvgBox->count(); ++i)
            if (ui.traceAvgBox->itemText(i).toInt() <= 8)
                small << i;
        ui.traceAvgBox->setCurrentIndex(small.value(pick(0, int(small.size()) - 1)));
        trace(ui.traceAvgBox, ui.traceAvgBox->currentText());
    }
}

void SoakDriver::changeScanType()
{
    Ui_MainWinClass& ui = win.ui;
    click(ui.syncScanEnButton);
}

void SoakDriver::changeSyncParameters()
{
    Ui_MainWinClass& ui = win.ui;
    if (!ui.syncScanEnButton->isChecked()) {
        changeScanType();
        return;
    }
    // The 1 us averaging stays off: its 500 frames a period would make every
    // autosave file tens of megabytes.
    if (pick(0, 1) == 0)
        typeValue(ui.syncResSpin, double(pick(minSyncStep, maxSyncStep)));
    else
        click(ui.syncEdgeSelectionButton);
}

void SoakDriver::changeDelays()
{
    Ui_MainWinClass& ui = win.ui;
    if (ui.delaysAutoButton->isChecked() || pick(0, 3) == 0) {
        click(ui.delaysAutoButton);
        return;
    }
    // Manual delays [us]; the unit is paced instantly, so they cost no time.
    switch (pick(0, 3)) {
    case 0:
        typeValue(ui.zsdSpin, pick(100, 20000));
        break;
    case 1:
        typeValue(ui.fsdSpin, pick(10, 5000));
        break;
    case 2:
        typeValue(ui.nsdSpin, pick(10, 1000));
        break;
    default:
        typeValue(ui.ivdSpin, pick(1, 250));
        break;
    }
}

void SoakDriver::changeRunCount()
{
    // Mostly a few acquisitions still ahead, which ends the run and has the
    // soak start the next; sometimes continuous again.
    Ui_MainWinClass& ui = win.ui;
    if (pick(0, 2) == 0)
        typeValue(ui.runScanSpin, 0);
    else
        typeValue(ui.runScanSpin, win.scanCount + pick(3, 30));
}

/*
 * Keeps pairs of widgets, a main one and its copy on the same form, at equal values. Tables of
 * member pointers list the pairs once, and every operation walks them through one helper. Two-way
 * connections carry single edits across, while the bulk copies go from main to copy with the
 * copy's signals blocked. Pairs marked as part of the sweep can be copied or locked apart from the
 * rest.
 */
#include "mirrorpairs.h"

#include "ui_mainwin.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

namespace mirrorpairs {

namespace {

template <class Widget>
struct Pair {
    // Pointers to members rather than to widgets, so the tables can be constant and are resolved
    // against whichever form is passed in.
    Widget* Ui_MainWinClass::*main;
    Widget* Ui_MainWinClass::*copy;
    bool sweep; // part of the sweep: rewritten with it, locked during a scan
};

using U = Ui_MainWinClass;
// Lets the table rows below say `sweep` instead of a bare true.
constexpr bool sweep = true;

// The Def boxes are not part of the sweep, so neither copySweep nor setSweepCopiesEnabled touches
// them.
const Pair<QDoubleSpinBox> voltagePairs[] = {
    {&U::vbStartSpin, &U::vbStartSpin_2, sweep}, {&U::vcStartSpin, &U::vcStartSpin_2, sweep},
    {&U::vaStartSpin, &U::vaStartSpin_2, sweep}, {&U::vaEndSpin, &U::vaEndSpin_2, sweep},
    {&U::vaStepSpin, &U::vaStepSpin_2, sweep},   {&U::vbDefSpin, &U::vbDefSpin_2, false},
    {&U::vcDefSpin, &U::vcDefSpin_2, false},     {&U::vaDefSpin, &U::vaDefSpin_2, false},
};
const Pair<QSpinBox> countPairs[] = {
    {&U::fsdSpin, &U::fsdSpin_2, false},
    {&U::nsdSpin, &U::nsdSpin_2, false},
    {&U::smplPerStepSpin, &U::smplPerStepSpin_2, false},
};
const Pair<QComboBox> averagePair = {&U::traceAvgBox, &U::traceAvgBox_2, false};
const Pair<QLineEdit> fluxConstantPair = {&U::fluxIonConstant, &U::fluxIonConstant_2, false};

// `fn` must accept all four Pair types, which is why the callers pass generic lambdas. A pair
// added to an existing table is picked up by every operation; a new table needs its own loop here.
template <class Fn>
void forEachPair(Fn fn)
{
    for (const auto& pair : voltagePairs)
        fn(pair);
    for (const auto& pair : countPairs)
        fn(pair);
    fn(averagePair);
    fn(fluxConstantPair);
}

void copyValue(const QDoubleSpinBox* from, QDoubleSpinBox* to) { to->setValue(from->value()); }
void copyValue(const QSpinBox* from, QSpinBox* to) { to->setValue(from->value()); }
void copyValue(const QComboBox* from, QComboBox* to) { to->setCurrentIndex(from->currentIndex()); }
void copyValue(const QLineEdit* from, QLineEdit* to) { to->setText(from->text()); }

// The receiver is given as context, so the connection ends when either widget is destroyed.
// setValue emits valueChanged only on a real change, which stops the echo between the two
// directions.
void follow(QDoubleSpinBox* from, QDoubleSpinBox* to)
{
    QObject::connect(from, qOverload<double>(&QDoubleSpinBox::valueChanged), to, [from, to] { copyValue(from, to); });
}

void follow(QSpinBox* from, QSpinBox* to)
{
    QObject::connect(from, qOverload<int>(&QSpinBox::valueChanged), to, [from, to] { copyValue(from, to); });
}

void follow(QComboBox* from, QComboBox* to)
{
    QObject::connect(from, qOverload<int>(&QComboBox::currentIndexChanged), to,
                     [from, to] { copyValue(from, to); });
}

void follow(QLineEdit* from, QLineEdit* to)
{
    // A line edit given its own text again puts the cursor at the end.
    QObject::connect(from, &QLineEdit::textChanged, to, [from, to] {
        // An edit in one field comes back through the opposite connection; by then the texts are
        // equal and the field being typed in is left alone.
        if (to->text() != from->text())
            copyValue(from, to);
    });
}

template <class Widget>
void copySilently(const Ui_MainWinClass& ui, const Pair<Widget>& pair)
{
    Widget* copy = ui.*pair.copy;
    // Without the blocker the copy's change would run the reverse connection, and a value the copy
    // had rounded or limited would be written back to the main widget.
    const QSignalBlocker blocker(copy);
    copyValue(ui.*pair.main, copy);
}

} // namespace

void keepEqual(Ui_MainWinClass& ui)
{
    // Connecting changes no value: widgets that differ now stay different until one changes or
    // copyAll runs.
    forEachPair([&ui](const auto& pair) {
        follow(ui.*pair.main, ui.*pair.copy);
        follow(ui.*pair.copy, ui.*pair.main);
    });
}

void copyAll(Ui_MainWinClass& ui)
{
    forEachPair([&ui](const auto& pair) { copySilently(ui, pair); });
}

void copySweep(Ui_MainWinClass& ui)
{
    forEachPair([&ui](const auto& pair) {
        if (pair.sweep)
            copySilently(ui, pair);
    });
}

void setSweepCopiesEnabled(Ui_MainWinClass& ui, bool enabled)
{
    // Only the copies are switched here; the main sweep widgets keep their own enabled state.
    forEachPair([&ui, enabled](const auto& pair) {
        if (pair.sweep)
            (ui.*pair.copy)->setEnabled(enabled);
    });
}

} // namespace mirrorpairs

// The plot page: display modes and the Ctrl+D cycle, curve families, the
// frame time, zoom mode, the modified flag and the session label, and what
// the page relays between the main window and the plot.
#include "plotpage_fixture.h"

#include "frametimetext.h"

#include <qwt_plot_curve.h>
#include <qwt_plot_panner.h>
#include <qwt_plot_picker.h>
#include <qwt_plot_zoomer.h>
#include <qwt_text.h>

#include <QShortcut>
#include <QSignalSpy>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

// Returns the titles sorted, so comparisons don't depend on the order of attaching. The sort goes
// by character code, which puts capitals first: "I[0]" before "dI/dV[0]" and "avg(I)" before
// "avg(dI)". Expected lists have to be written in that order.
QStringList attachedCurves(const TracePlot& plot)
{
    QStringList titles;
    for (QwtPlotItem* item : plot.itemList(QwtPlotItem::Rtti_PlotCurve))
        titles << item->title().text();
    titles.sort();
    return titles;
}

// Takes a mask of at least three characters with fixed places: "N-E" checks Normal and Envelope
// and unchecks Average. setChecked() emits toggled() but not triggered(), so whatever hangs on
// triggered() doesn't run here.
void setChecks(Ui_MainWinClass& ui, const char* nae)
{
    ui.actionNormal->setChecked(nae[0] == 'N');
    ui.actionAverage->setChecked(nae[1] == 'A');
    ui.actionEnvelope->setChecked(nae[2] == 'E');
}

TEST(FrameTimeText, UnitByMagnitude)
{
    struct Case {
        double microseconds;
        const char* text;
    };
    // The unit changes at 1 and at 1000 µs, each bound belonging to the larger unit. The signed
    // value decides, so -3 µs is written as -3000 ns, and milliseconds are the largest unit: 2.5 s
    // stays 2500 ms.
    const Case cases[] = {
        {0.0, "T=0.00[ns]"},       {0.5, "T=500.00[ns]"},   {0.999, "T=999.00[ns]"}, {1.0, "T=1.00[us]"},
        {999.5, "T=999.50[us]"},   {1000.0, "T=1.00[ms]"},  {1234.5, "T=1.23[ms]"},  {-3.0, "T=-3000.00[ns]"},
        {2500000.0, "T=2500.00[ms]"},
    };
    for (const Case& c : cases) {
        const QString text = frameTimeText(c.microseconds);
        // The expected texts carry no markup, so the font tags around the number get a check of
        // their own.
        EXPECT_TRUE(text.startsWith("<font color=yellow>") && text.endsWith("</font>")) << text.toStdString();
        EXPECT_EQ(plainText(text), QString::fromLatin1(c.text)) << c.microseconds;
    }
}

TEST_F(PlotPageTest, BuiltAsAPageAboveThePlot)
{
    build();
    EXPECT_EQ(page->sessionName(), "New Session");
    EXPECT_FALSE(page->isModified());
    EXPECT_EQ(page->contextMenuPolicy(), Qt::NoContextMenu);
    auto* label = page->findChild<QLabel*>("sessionLabel");
    ASSERT_NE(label, nullptr);
    // The mask drops the vertical part of the alignment, which is left open here.
    EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(plot()->parentWidget(), page);
    auto* layout = qobject_cast<QVBoxLayout*>(page->layout());
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(layout->count(), 2);
    EXPECT_EQ(layout->itemAt(0)->widget(), label);
    EXPECT_EQ(layout->itemAt(1)->widget(), plot());
    EXPECT_EQ(layout->stretch(0), 0);
    EXPECT_EQ(layout->stretch(1), 0);
    EXPECT_EQ(plot()->contentsMargins(), QMargins(0, 0, 0, 0));

    // The order matters: index 0 is the zoomer for the bottom and left axes, index 1 the one for
    // the top and right axes. The size is asserted first so that the indexing below stays in
    // range.
    const auto zoomers = plot()->canvas()->findChildren<QwtPlotZoomer*>();
    ASSERT_EQ(zoomers.size(), 2);
    EXPECT_EQ(zoomers[0]->xAxis(), QwtPlot::xBottom);
    EXPECT_EQ(zoomers[0]->yAxis(), QwtPlot::yLeft);
    EXPECT_EQ(zoomers[1]->xAxis(), QwtPlot::xTop);
    EXPECT_EQ(zoomers[1]->yAxis(), QwtPlot::yRight);
    auto* panner = plot()->canvas()->findChild<QwtPlotPanner*>();
    ASSERT_NE(panner, nullptr);
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
    panner->getMouseButton(button, modifiers);
    EXPECT_EQ(button, Qt::MiddleButton);
    EXPECT_EQ(modifiers, Qt::NoModifier);
    QwtPlotPicker* picker = nullptr;
    // QwtPlotZoomer derives from QwtPlotPicker, so this search finds the two zoomers as well. The
    // cast leaves only the plain picker.
    for (auto* p : plot()->canvas()->findChildren<QwtPlotPicker*>())
        if (!qobject_cast<QwtPlotZoomer*>(p))
            picker = p;
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->rubberBand(), QwtPicker::CrossRubberBand);
    EXPECT_EQ(picker->trackerMode(), QwtPicker::ActiveOnly);
    EXPECT_EQ(picker->rubberBandPen().color(), QColor(Qt::red));
    EXPECT_EQ(picker->trackerPen().color(), QColor(Qt::white));

    auto* shortcut = page->findChild<QShortcut*>("dispModeShortcut");
    ASSERT_NE(shortcut, nullptr);
    EXPECT_EQ(shortcut->key(), QKeySequence("Ctrl+D"));
    // With the window context the key works wherever the focus is within the page's window, not
    // just on the plot.
    EXPECT_EQ(shortcut->context(), Qt::WindowShortcut);
}

TEST_F(PlotPageTest, CtrlDCyclesAverageEnvelopeNormal)
{
    build();
    auto* shortcut = page->findChild<QShortcut*>("dispModeShortcut");
    ASSERT_NE(shortcut, nullptr);
    struct Step {
        const char* before;
        const char* after;
        const char* label;
    };
    // From every start, including states the main window's exclusive group
    // never shows.
    const Step steps[] = {
        {"N--", "-A-", "Disp:AVG"}, {"-A-", "--E", "Disp:ENV"}, {"--E", "N--", "Disp:NRM"},
        {"---", "-A-", "Disp:AVG"}, {"NAE", "--E", "Disp:ENV"}, {"N-E", "N--", "Disp:NRM"},
    };
    // The next mode depends on the checks alone, and Average is looked at first: if it is checked,
    // Envelope follows, otherwise a checked Envelope gives Normal, and anything else gives
    // Average. So "NAE" moves on like "-A-", and "N-E" like "--E".
    for (const Step& s : steps) {
        setChecks(ui, s.before);
        // Emitting the signal directly needs neither a shown window nor the keyboard focus.
        emit shortcut->activated();
        EXPECT_EQ(dispChecks(), s.after) << s.before;
        EXPECT_EQ(dispLabel(), s.label) << s.before;
    }
}

TEST_F(PlotPageTest, DisplayActionsSetTheModeAndAverageIsTheFallback)
{
    build();
    add(1, 20, 0);
    add(1, 20, 1);
    add(1, 20, 2);
    struct Case {
        const char* checks;
        // A pointer to member lets each row name its action before it is looked up in this test's
        // ui object.
        QAction* Ui_MainWinClass::*action;
        const char* after;
        const char* label;
        QStringList curves;
    };
    const Case cases[] = {
        {"N--", &Ui_MainWinClass::actionNormal, "N--", "Disp:NRM", {"I[0]", "dI/dV[0]"}},
        {"-A-", &Ui_MainWinClass::actionAverage, "-A-", "Disp:AVG", {"avg(I)", "avg(dI)"}},
        {"--E", &Ui_MainWinClass::actionEnvelope, "--E", "Disp:ENV", {}},
        {"---", &Ui_MainWinClass::actionAverage, "-A-", "Disp:AVG", {"avg(I)", "avg(dI)"}},
        {"N-E", &Ui_MainWinClass::actionEnvelope, "N-E", "Disp:NRM", {"I[0]", "dI/dV[0]"}},
    };
    for (const Case& c : cases) {
        setChecks(ui, c.checks);
        // triggered() toggles a checkable action; start from the other state.
        QAction* action = ui.*c.action;
        // Together with trigger() this ends where setChecks() left it. For "---" Average is
        // switched on here and off again by trigger(), so the page sees nothing checked and falls
        // back to Average. For "N-E" the page sees both, and Normal wins.
        action->setChecked(!action->isChecked());
        action->trigger();
        EXPECT_EQ(dispChecks(), c.after) << c.checks;
        EXPECT_EQ(dispLabel(), c.label) << c.checks;
        // Envelope attaches the curves of every slot, two per slot, though only three acquisitions
        // are stored. Normal shows slot 0 alone.
        if (QString(c.label) == "Disp:ENV")
            EXPECT_EQ(attachedCurves(*plot()).size(), 2 * int(TraceStore::maxSlots)) << c.checks;
        else
            EXPECT_EQ(attachedCurves(*plot()), c.curves) << c.checks;
    }
}

TEST_F(PlotPageTest, CurveFamiliesFollowTheActionsAndOneIsAlwaysShown)
{
    build();
    // Cleared first because trigger() toggles: a Normal action already checked would be switched
    // off, and the page would fall back to Average.
    setChecks(ui, "---");
    // triggered() checks the action and sets the mode.
    ui.actionNormal->trigger();
    ASSERT_EQ(dispLabel(), "Disp:NRM");
    struct Case {
        bool iv;
        bool iedf;
        bool ivAfter;
        bool iedfAfter;
        QStringList curves;
        bool rightAxis;
    };
    const Case cases[] = {
        {true, true, true, true, {"I[0]", "dI/dV[0]"}, true},
        {true, false, true, false, {"I[0]"}, false},
        {false, true, false, true, {"dI/dV[0]"}, false},
        {true, true, true, true, {"I[0]", "dI/dV[0]"}, true},
        // Unchecking the last shown family brings the IEDF back.
        {false, false, false, true, {"dI/dV[0]"}, false},
        {true, false, true, false, {"I[0]"}, false},
        {false, false, false, true, {"dI/dV[0]"}, false},
    };
    for (const Case& c : cases) {
        // The two actions change one after the other, so the page also passes through the state in
        // between. From IV alone to neither, the first call hides the last family and brings the
        // IEDF back, and the second call unchecks it and brings it back again.
        ui.actionIV_Trace->setChecked(c.iv);
        ui.actionIEDF_Trace->setChecked(c.iedf);
        EXPECT_EQ(ui.actionIV_Trace->isChecked(), c.ivAfter) << c.iv << c.iedf;
        EXPECT_EQ(ui.actionIEDF_Trace->isChecked(), c.iedfAfter) << c.iv << c.iedf;
        EXPECT_EQ(attachedCurves(*plot()), c.curves) << c.iv << c.iedf;
        // The right axis is needed only while both families are shown. The IEDF owns the left axis
        // whenever it is visible, and a current shown alone moves there.
        EXPECT_EQ(plot()->axisEnabled(QwtPlot::yRight), c.rightAxis) << c.iv << c.iedf;
        const QString left = plainText(plot()->axisTitle(QwtPlot::yLeft).text());
        EXPECT_EQ(left, c.iedfAfter ? "IEDF [a.u.]" : "I [A]") << c.iv << c.iedf;
    }
}

TEST_F(PlotPageTest, FrameTimeFollowsTheScrollBarAndTheTimeBase)
{
    build();
    // The last two arguments are the frame step and the start time in µs, so frame f lies at 10 +
    // 2.5 · f.
    add(4, 10, 0, 2.5, 10);
    EXPECT_EQ(timeLabel(), "T=10.00[us]");
    plot()->frameScrollBar->setValue(3);
    // The scroll bar counts from 1 and the store from 0: value 3 is frame 2, at 10 + 2 · 2.5 = 15
    // µs.
    EXPECT_EQ(timeLabel(), "T=15.00[us]");
    EXPECT_EQ(plot()->traceStore().currentFrame(), 2u);

    // The same time base again does not touch the label.
    plot()->timeLabel->setText("untouched");
    add(4, 10, 1, 2.5, 10);
    EXPECT_EQ(plot()->timeLabel->text(), "untouched");

    // A new start or step redraws it for the frame selected.
    add(4, 10, 2, 400.0, 200);
    // Frame 2 stays selected through the new acquisitions: 200 + 2 · 400 = 1000 µs here, and 0 + 2
    // · 0.25 = 0.5 µs below.
    EXPECT_EQ(timeLabel(), "T=1.00[ms]");
    add(4, 10, 3, 0.25, 0);
    EXPECT_EQ(timeLabel(), "T=500.00[ns]");

    // A NaN step counts as changed every time.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    add(4, 10, 4, nan, 0);
    plot()->timeLabel->setText("untouched");
    // NaN compares unequal even to itself, so passing the same step again still differs from the
    // one remembered.
    add(4, 10, 5, nan, 0);
    EXPECT_NE(plot()->timeLabel->text(), "untouched");
}

TEST_F(PlotPageTest, ZoomModeSwitchesPannerZoomersAndPicker)
{
    build();
    add(1, 30);
    const auto zoomers = plot()->canvas()->findChildren<QwtPlotZoomer*>();
    auto* panner = plot()->canvas()->findChild<QwtPlotPanner*>();
    QwtPlotPicker* picker = nullptr;
    for (auto* p : plot()->canvas()->findChildren<QwtPlotPicker*>())
        if (!qobject_cast<QwtPlotZoomer*>(p))
            picker = p;
    ASSERT_EQ(zoomers.size(), 2);
    ASSERT_TRUE(panner && picker);

    // Panner and zoomers work only in zoom mode and the picker only outside it. In both modes each
    // zoomer has to stand at the bottom of its zoom stack, with its current rectangle equal to its
    // base.
    auto expectMode = [&](bool on) {
        EXPECT_EQ(panner->isEnabled(), on);
        EXPECT_EQ(picker->isEnabled(), !on);
        for (QwtPlotZoomer* zoomer : zoomers) {
            EXPECT_EQ(zoomer->isEnabled(), on);
            EXPECT_EQ(zoomer->zoomRectIndex(), 0u);
            EXPECT_EQ(zoomer->zoomRect(), zoomer->zoomBase());
        }
        // Zooming starts from the view shown when the mode switched on.
        if (on) {
            // Only zoomers[0] is compared, as it is the one tied to the bottom axis.
            const QwtInterval shown = plot()->axisInterval(QwtPlot::xBottom);
            EXPECT_DOUBLE_EQ(zoomers[0]->zoomBase().left(), shown.minValue());
            EXPECT_DOUBLE_EQ(zoomers[0]->zoomBase().right(), shown.maxValue());
        }
    };
    expectMode(false);
    ui.actionZoom->setChecked(true);
    expectMode(true);
    // The axes stay where they were while zooming; new data keeps them.
    const QwtInterval before = plot()->axisInterval(QwtPlot::xBottom);
    std::vector<double> wide = rampScan(1, 30);
    // The first 30 values of the buffer are the voltages, so this makes the sweep ten times wider
    // and leaves the currents alone.
    for (unsigned i = 0; i < 30; ++i)
        wide[i] *= 10.0;
    page->addData(wide.data(), 1, 30, 1.0, 0);
    // Compared exactly, since a frozen axis is not computed anew at all.
    EXPECT_EQ(plot()->axisInterval(QwtPlot::xBottom).minValue(), before.minValue());
    EXPECT_EQ(plot()->axisInterval(QwtPlot::xBottom).maxValue(), before.maxValue());
    ui.actionZoom->setChecked(false);
    expectMode(false);
    // A replot computes automatically scaled axes again, so the wide sweep held back by zoom mode
    // shows now.
    plot()->replot();
    EXPECT_GT(plot()->axisInterval(QwtPlot::xBottom).width(), before.width());
}

TEST_F(PlotPageTest, ModifiedFlagSessionLabelAndDataCleared)
{
    build();
    QSignalSpy cleared(page, &TracePlotter::dataCleared);
    EXPECT_FALSE(page->isModified());

    EXPECT_EQ(add(1, 12), 1) << "autosave off";
    EXPECT_TRUE(page->isModified());
    EXPECT_EQ(page->sessionName(), "New Session");
    EXPECT_EQ(page->avgCount(), 1u);
    EXPECT_EQ(cleared.count(), 0);

    // A refused acquisition still counts as a change of the data set.
    page->clearData();
    EXPECT_FALSE(page->isModified());
    // No data and no points: nothing can be stored, yet the flag is set.
    page->addData(nullptr, 0, 0, 1.0, 0);
    EXPECT_TRUE(page->isModified());

    add(1, 12);
    ui.actionErase_Data->trigger();
    EXPECT_FALSE(page->isModified());
    EXPECT_EQ(page->sessionName(), "New Session");
    // One signal from clearData() and one from the erase action.
    EXPECT_EQ(cleared.count(), 2);
    EXPECT_EQ(plot()->traceStore().stored(), 0u);
    EXPECT_EQ(page->avgCount(), 0u);
}

TEST_F(PlotPageTest, RelaysFluxAveragingAndPointsLeftOut)
{
    build();
    QSignalSpy flux(page, &TracePlotter::ionFluxDensityChanged);
    QSignalSpy plotFlux(plot(), &TracePlot::ionFluxDensityChanged);
    add(1, 12);
    ASSERT_GT(plotFlux.count(), 0);
    // Equal counts mean one signal of the page for each signal of the plot, none lost and none
    // doubled.
    ASSERT_EQ(flux.count(), plotFlux.count());
    // The last value is the one to take: the plot may report 0 for the emptied store before the
    // flux of the new data.
    const double first = flux.last().at(0).toDouble();
    EXPECT_NE(first, 0.0);

    page->setFluxIonConstant(2.0);
    ASSERT_EQ(flux.count(), plotFlux.count());
    // The flux is proportional to the constant, so a factor of exactly 2 also shows that the
    // constant in force before was 1.
    EXPECT_DOUBLE_EQ(flux.last().at(0).toDouble(), 2.0 * first);
    EXPECT_DOUBLE_EQ(plot()->traceStore().fluxIonConstant(), 2.0);

    page->setRemPoints(2, 3);
    uint start = 0, end = 0;
    plot()->getRemPoints(start, end);
    EXPECT_EQ(start, 2u);
    EXPECT_EQ(end, 3u);

    add(1, 12, 1);
    add(1, 12, 2);
    EXPECT_EQ(page->avgCount(), 3u);
    page->setAvgEnv(4);
    // Any change of the averaging mode starts over: 4 ends the cumulative average and empties the
    // store, and 0 makes it cumulative again.
    EXPECT_FALSE(plot()->traceStore().cumulative());
    EXPECT_EQ(plot()->traceStore().stored(), 0u);
    page->setAvgEnv(0);
    EXPECT_TRUE(plot()->traceStore().cumulative());
}

TEST_F(PlotPageTest, GraphActionOpensTheGraphDialog)
{
    build();
    auto* dialog = plot()->findChild<QDialog*>("GraphDialogClass");
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isVisible());
    ui.actionSettings->trigger();
    // trigger() has returned with the dialog still open, so the dialog must not run an event loop
    // of its own; that would block here until somebody closed it.
    EXPECT_TRUE(dialog->isVisible());
    dialog->hide();
}

} // namespace

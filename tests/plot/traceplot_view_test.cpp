// The visible side of the trace plot: curves and axes per display mode and
// curve family, the scaling modes, zoom freeze, the canvas overlays, the
// zoomer and what actually lands on the canvas.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>

#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_scale_div.h>
#include <qwt_scale_engine.h>
#include <qwt_symbol.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "graphdialog.h"
#include "ini_groups.h"
#include "plotstyle.h"
#include "synthetic_traces.h"
#include "traceplot.h"
#include "tracezoomer.h"

namespace {

// Gives each test a plot built without a settings file, averaging cumulatively and in Normal mode.
// Scaling is left as the plot starts with it, which is smart scaling, so tests that need another
// mode set it themselves.
class TracePlotView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before the plot is built, because building it reads this file and limits or
        // styles left by an earlier test would come into force.
        QFile::remove(QStringLiteral("veltor.ini"));
        plot = std::make_unique<TracePlot>(nullptr);
        plot->setAvgEnv(0);
        plot->setDispMode(0);
    }

    // Adds one acquisition. The default scan is a single frame of 221 points from -10 V in steps
    // of 0.5 V, so it ends at 100 V. A failed ASSERT leaves only this helper, and the calling test
    // goes on.
    void add(const SyntheticScan& scan)
    {
        // The buffer ends with this call, so whatever a test looks at later comes from the plot's
        // own storage.
        std::vector<double> buffer = makeScan(scan);
        ASSERT_EQ(plot->addData(buffer.data(), scan.frames, scan.points), 1);
    }

    GraphDialog* dialog() const { return plot->findChild<GraphDialog*>(); }
    // Finds a widget of the dialog by type and object name. Without a match the result is null,
    // and the callers use it at once, so a widget renamed in the dialog has to be renamed here
    // too.
    template <class T>
    T* dialogChild(const char* name) const
    {
        return dialog()->findChild<T*>(QString::fromLatin1(name));
    }

    // A snapshot of the attached curves by title. Curves with equal titles would fall together, so
    // the size counts distinct titles. Looking up a missing title with [] adds a null pointer,
    // hence the count() checks before titles that may be absent.
    std::map<QString, const QwtPlotCurve*> attached() const
    {
        std::map<QString, const QwtPlotCurve*> curves;
        for (const QwtPlotItem* item : plot->itemList(QwtPlotItem::Rtti_PlotCurve))
            curves[item->title().text()] = static_cast<const QwtPlotCurve*>(item);
        return curves;
    }

    // Reads the limits the axis has now and does not replot. Where a test reads them straight
    // after a setter, it also requires that the setter brought the axes up to date.
    plotstyle::AxisLimits limits(int axis) const
    {
        const QwtScaleDiv& div = plot->axisScaleDiv(axis);
        return {div.lowerBound(), div.upperBound()};
    }

    std::unique_ptr<TracePlot> plot;
};

// Neither check is fatal, so a wrong axis reports both ends. The comparison allows for rounding in
// the last few bits only.
void expectLimits(const plotstyle::AxisLimits& got, double min, double max, const char* what)
{
    EXPECT_DOUBLE_EQ(got.min, min) << what;
    EXPECT_DOUBLE_EQ(got.max, max) << what;
}

// The extremes of the derivative and the current over every frame of slot 0.
TraceRanges valuesOverAllFrames(const TraceStore& store)
{
    TraceRanges r;
    // Start values beyond any reading, so the first point replaces all four. For an empty store
    // they come back unchanged, with each minimum above its maximum.
    r.min_I = r.min_dI = 1e300;
    r.max_I = r.max_dI = -1e300;
    const uint y = store.yLength();
    for (uint f = 0; f < store.xLength(); ++f) {
        for (uint i = 0; i < y; ++i) {
            // A frame takes 2 · y values, voltages before currents, while the derivative below has
            // only y per frame. With 221 points, the first current of frame 1 is at 442 + 221 =
            // 663 and its first derivative at 221.
            const double current = store.traces(0)[2 * y * f + y + i];
            const double slope = store.dIdV(0)[y * f + i];
            r.min_I = std::min(r.min_I, current);
            r.max_I = std::max(r.max_I, current);
            r.min_dI = std::min(r.min_dI, slope);
            r.max_dI = std::max(r.max_dI, slope);
        }
    }
    return r;
}

} // namespace

TEST_F(TracePlotView, CanvasGridAndCurvesAsBuilt)
{
    EXPECT_EQ(plot->canvasBackground().color(), QColor(50, 50, 50));
    auto* canvas = qobject_cast<QwtPlotCanvas*>(plot->canvas());
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->frameStyle(), QFrame::Box | QFrame::Plain);
    EXPECT_TRUE(canvas->testPaintAttribute(QwtPlotCanvas::BackingStore));

    const QwtPlotItemList grids = plot->itemList(QwtPlotItem::Rtti_PlotGrid);
    ASSERT_EQ(grids.size(), 1);
    const auto* grid = static_cast<const QwtPlotGrid*>(grids[0]);
    EXPECT_EQ(grid->majorPen().color(), QColor(80, 80, 0));
    EXPECT_EQ(grid->majorPen().style(), Qt::DashLine);
    EXPECT_EQ(grid->minorPen().style(), Qt::DotLine);
    EXPECT_TRUE(grid->xMinEnabled() && grid->yMinEnabled());
    EXPECT_EQ(plot->axisFont(QwtPlot::xBottom).pointSize(), 8);
    EXPECT_EQ(plot->axisMaxMajor(QwtPlot::yRight), 5);

    // Envelope of a full ring attaches all 64 slot curves.
    plot->setDispMode(2);
    auto curves = attached();
    // No data has been added yet: which curves are attached depends on the mode and the families,
    // not on what is stored.
    ASSERT_EQ(curves.size(), 64u);
    // Each older slot lies one step lower, 300 down to 269 and 500 down to 469, so newer traces
    // cover older ones and derivatives cover currents. Over the 31 steps the colour channels fall
    // by 62, as 255 to 193 and 100 to 38, while a channel at 0 stays there.
    struct Expect {
        const char* title;
        QColor colour;
        double z;
    };
    const Expect expected[] = {
        {"I[0]", QColor(255, 100, 177), 300}, {"I[31]", QColor(193, 38, 115), 269},
        {"dI/dV[0]", QColor(0, 128, 255), 500}, {"dI/dV[31]", QColor(0, 66, 193), 469},
    };
    for (const Expect& e : expected) {
        ASSERT_TRUE(curves.count(e.title)) << e.title;
        const QwtPlotCurve* curve = curves[e.title];
        EXPECT_EQ(curve->pen().color(), e.colour) << e.title;
        // Width 0 is Qt's cosmetic hairline: one pixel wide at any scale.
        EXPECT_EQ(curve->pen().widthF(), 0.0) << e.title;
        EXPECT_TRUE(curve->pen().isCosmetic()) << e.title;
        EXPECT_EQ(curve->z(), e.z) << e.title;
    }
    plot->setDispMode(1);
    curves = attached();
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_EQ(curves["avg(I)"]->pen().color(), QColor(255, 100, 177));
    EXPECT_EQ(curves["avg(I)"]->z(), 199);
    EXPECT_EQ(curves["avg(dI)"]->z(), 200);
}

TEST_F(TracePlotView, AttachedCurvesAndAxesPerModeAndFamily)
{
    for (int i = 0; i < 5; ++i)
        add({});
    // A null title means that family shows no curve. currentAxis is compared only for current
    // curves, so its value has no effect in the rows without one.
    struct Case {
        int mode;
        bool showI, showdI;
        std::size_t count;
        const char* currentTitle;
        const char* derivativeTitle;
        int currentAxis;
    };
    const Case cases[] = {
        {0, true, true, 2, "I[0]", "dI/dV[0]", QwtPlot::yRight},
        {0, true, false, 1, "I[0]", nullptr, QwtPlot::yLeft},
        {0, false, true, 1, nullptr, "dI/dV[0]", 0},
        {0, false, false, 0, nullptr, nullptr, 0},
        {1, true, true, 2, "avg(I)", "avg(dI)", QwtPlot::yRight},
        {1, true, false, 1, "avg(I)", nullptr, QwtPlot::yLeft},
        {2, true, true, 64, "I[31]", "dI/dV[31]", QwtPlot::yRight},
        {2, false, true, 32, nullptr, "dI/dV[4]", 0},
    };
    for (const Case& c : cases) {
        plot->setDispMode(c.mode);
        plot->enableCurves(c.showI, c.showdI);
        const auto curves = attached();
        const std::string what = "mode " + std::to_string(c.mode) + " I " + std::to_string(c.showI) + " dI " +
                                 std::to_string(c.showdI);
        EXPECT_EQ(curves.size(), c.count) << what;
        for (const auto& [title, curve] : curves) {
            EXPECT_EQ(curve->xAxis(), QwtPlot::xBottom) << what;
            // Two forms of title belong to the derivative, the slot curves "dI/dV[n]" and the
            // average "avg(dI)". Derivatives are always on the left axis; currents are on the
            // right only while both families are shown.
            const bool derivative = title.startsWith("dI") || title == "avg(dI)";
            EXPECT_EQ(curve->yAxis(), derivative ? int(QwtPlot::yLeft) : c.currentAxis) << what << " " << title.toStdString();
        }
        if (c.currentTitle) {
            EXPECT_TRUE(curves.count(c.currentTitle)) << what;
        }
        if (c.derivativeTitle) {
            EXPECT_TRUE(curves.count(c.derivativeTitle)) << what;
        }
    }

    // Envelope with five of 32 traces stored: every curve attached, five with data.
    plot->enableCurves(true, true);
    plot->setDispMode(2);
    int withData = 0;
    for (const auto& [title, curve] : attached())
        withData += curve->dataSize() > 0 ? 1 : 0;
    // Five slots filled, each with a current and a derivative curve.
    EXPECT_EQ(withData, 10);
    plot->setDispMode(0);
    EXPECT_EQ(attached()["I[0]"]->dataSize(), 221u);
}

TEST_F(TracePlotView, AxisTitlesAndScaleEngines)
{
    // The titles take the colours of the newest curves: #0080ff is (0, 128, 255) and #ff64b1 is
    // (255, 100, 177), so the reader can tell which curve an axis belongs to.
    const QString energy = "<font color=\"#0080ff\">Ion Energy [eV]</font>";
    const QString potential = "<font color=\"#ff64b1\">Retarding Potential [V]</font>";
    const QString current = "<font color=\"#ff64b1\">I [A]</font>";
    const QString iedf = "<font color=\"#0080ff\">IEDF [a.u.]</font>";
    struct Case {
        bool showI, showdI;
        QString left, bottom, right;
        bool leftOn, rightOn;
    };
    const Case cases[] = {
        {true, true, iedf, energy + " / " + potential, current, true, true},
        {false, true, iedf, energy, QString(), true, false},
        {true, false, current, potential, QString(), true, false},
        {false, false, QString(), potential, QString(), false, false},
    };
    for (const Case& c : cases) {
        plot->enableCurves(c.showI, c.showdI);
        const std::string what = std::to_string(c.showI) + std::to_string(c.showdI);
        EXPECT_EQ(plot->axisEnabled(QwtPlot::yLeft), c.leftOn) << what;
        EXPECT_EQ(plot->axisEnabled(QwtPlot::yRight), c.rightOn) << what;
        // The title of an axis that is switched off is not compared, so the empty strings in the
        // table are placeholders for those rows. The bottom axis stays on and keeps a title even
        // with both families hidden.
        if (c.leftOn) {
            EXPECT_EQ(plot->axisTitle(QwtPlot::yLeft).text(), c.left) << what;
        }
        if (c.rightOn) {
            EXPECT_EQ(plot->axisTitle(QwtPlot::yRight).text(), c.right) << what;
        }
        EXPECT_EQ(plot->axisTitle(QwtPlot::xBottom).text(), c.bottom) << what;
    }

    // Scale engines are not QObjects, so the type is asked with dynamic_cast. Anything but a
    // logarithmic engine counts as linear.
    auto isLog = [this](int axis) { return dynamic_cast<const QwtLogScaleEngine*>(plot->axisScaleEngine(axis)) != nullptr; };
    // The log flags belong to the quantities and not to the axes. With both families shown, logI
    // sets the right axis; with currents alone, it sets the left one. The flag of a hidden family
    // has no effect, as in the last two rows.
    struct Engines {
        bool showI, showdI, logU, logI, logdI;
        bool left, right, bottom;
    };
    const Engines engines[] = {
        {true, true, false, true, false, false, true, false},
        {true, true, true, false, true, true, false, true},
        {true, false, false, true, false, true, false, false},
        {true, false, false, false, true, false, false, false},
        {false, true, false, true, false, false, false, false},
    };
    for (const Engines& e : engines) {
        plot->enableCurves(e.showI, e.showdI);
        plot->setScalesType(e.logU, e.logI, e.logdI);
        EXPECT_EQ(isLog(QwtPlot::yLeft), e.left);
        EXPECT_EQ(isLog(QwtPlot::yRight), e.right);
        EXPECT_EQ(isLog(QwtPlot::xBottom), e.bottom);
    }
    // The dialog's log boxes reach the plot.
    plot->enableCurves(true, true);
    dialogChild<QCheckBox>("logBoxdI")->setChecked(true);
    EXPECT_TRUE(isLog(QwtPlot::yLeft));
}

TEST_F(TracePlotView, FixedScalesFollowTheShownFamilies)
{
    add({});
    plot->setAutoScaleMode(0);
    // The limits come in pairs for voltage, current and derivative, in that order. All six are
    // kept, whichever families are shown.
    plot->setFixedScales(-5, 80, 0, 3e-6, -1e-6, 2e-7);
    expectLimits(limits(QwtPlot::xBottom), -5, 80, "bottom");
    expectLimits(limits(QwtPlot::yLeft), -1e-6, 2e-7, "left both");
    expectLimits(limits(QwtPlot::yRight), 0, 3e-6, "right both");
    plot->enableCurves(false, true);
    expectLimits(limits(QwtPlot::yLeft), -1e-6, 2e-7, "left derivatives only");
    plot->enableCurves(true, false);
    // The same left axis now takes the limits of the current, because the current moved there when
    // the derivatives were hidden.
    expectLimits(limits(QwtPlot::yLeft), 0, 3e-6, "left currents only");
}

TEST_F(TracePlotView, SwitchingToFixedFreezesTheViewAndShowsIt)
{
    plot->setAutoScaleMode(1);
    add({});
    // Brings the automatic axes up to date, so the limits noted below are those computed from the
    // data.
    plot->replot();
    const auto bottom = limits(QwtPlot::xBottom);
    const auto left = limits(QwtPlot::yLeft);
    const auto right = limits(QwtPlot::yRight);
    // The two axes need clearly different ranges, or a mix-up of current and derivative limits on
    // freezing would go unseen.
    ASSERT_GT(left.max, 0.0) << "the rising current gives a positive derivative";
    ASSERT_LT(right.min, 0.0) << "the collector current reads negative";

    // Unchecking the box takes the limits on screen over as the fixed ones, so the view must not
    // jump.
    dialogChild<QCheckBox>("autoScaleBox")->setChecked(false);
    expectLimits(limits(QwtPlot::xBottom), bottom.min, bottom.max, "bottom");
    expectLimits(limits(QwtPlot::yLeft), left.min, left.max, "left keeps dI");
    expectLimits(limits(QwtPlot::yRight), right.min, right.max, "right keeps I");
    // The dialog writes ten significant digits. Whatever is read back from the edits is therefore
    // no finer than that.
    EXPECT_EQ(dialogChild<QLineEdit>("minEdit_I")->text(), QString::number(right.min, 'g', 10));
    EXPECT_EQ(dialogChild<QLineEdit>("maxEdit_I")->text(), QString::number(right.max, 'g', 10));
    EXPECT_EQ(dialogChild<QLineEdit>("maxEdit_dI")->text(), QString::number(left.max, 'g', 10));

    // A finished edit sends all six limits to the plot.
    QLineEdit* maxU = dialogChild<QLineEdit>("maxEdit_U");
    maxU->setText("70");
    // setText() does not emit editingFinished(), so the end of the edit has to be signalled by
    // hand.
    emit maxU->editingFinished();
    expectLimits(limits(QwtPlot::xBottom), bottom.min, 70, "edited bottom");
    expectLimits(limits(QwtPlot::yRight), right.min, right.max, "right unchanged");
}

TEST_F(TracePlotView, FixingWithOneFamilyKeepsTheHiddenFamilysLimits)
{
    add({});
    plot->setAutoScaleMode(0);
    plot->setFixedScales(0, 100, 1e-7, 9e-7, -4e-7, 5e-8);
    // The limits just set must survive this spell of automatic scaling, during which only the
    // derivative is visible.
    plot->setAutoScaleMode(1);
    plot->enableCurves(false, true);
    plot->replot();
    const auto left = limits(QwtPlot::yLeft);
    // Only families on screen have an axis to take limits from. The left axis shows the derivative
    // now, so its range becomes the derivative's limits and must not be written to the current's.
    plot->setAutoScaleMode(0);
    expectLimits(limits(QwtPlot::yLeft), left.min, left.max, "derivative axis frozen");
    // The current family was hidden: its old limits come back with it.
    plot->enableCurves(true, true);
    expectLimits(limits(QwtPlot::yRight), 1e-7, 9e-7, "current limits kept");
    EXPECT_EQ(dialogChild<QLineEdit>("maxEdit_I")->text(), "9e-07");
}

TEST_F(TracePlotView, SmartScalingSpansAllFramesAndStaysStill)
{
    SyntheticScan scan;
    scan.frames = 10;
    add(scan);
    // Worked out from the stored arrays, independently of the ranges the store keeps itself.
    const TraceRanges values = valuesOverAllFrames(plot->traceStore());
    expectLimits(limits(QwtPlot::xBottom), -10, 100, "bottom");
    // Smart scaling uses the extremes as they are and does not round out to ticks, so the limits
    // can be compared directly.
    expectLimits(limits(QwtPlot::yLeft), values.min_dI, values.max_dI, "left");
    expectLimits(limits(QwtPlot::yRight), values.min_I, values.max_I, "right");
    EXPECT_EQ(dialogChild<QLineEdit>("maxEdit_U")->text(), "100");
    // Stepping exchanges the curves, but the axes already cover every frame, so nothing on screen
    // jumps while the user scrolls.
    for (uint frame : {3u, 7u, 9u}) {
        plot->setCurrentFrame(frame);
        expectLimits(limits(QwtPlot::yLeft), values.min_dI, values.max_dI, "left while stepping");
        expectLimits(limits(QwtPlot::yRight), values.min_I, values.max_I, "right while stepping");
    }
    // One frame has nothing to span: the axes scale automatically again.
    add({});
    EXPECT_TRUE(plot->axisAutoScale(QwtPlot::yLeft));
    EXPECT_TRUE(plot->axisAutoScale(QwtPlot::xBottom));
}

TEST_F(TracePlotView, ZoomModeFreezesAxesButNotCurves)
{
    SyntheticScan scan;
    scan.frames = 4;
    add(scan);
    const auto right = limits(QwtPlot::yRight);
    plot->setZoomMode(true);
    SyntheticScan bigger = scan;
    bigger.scale = 3.0;
    add(bigger);
    // The new acquisition is three times as large, and without the freeze the axis would have
    // grown with it.
    expectLimits(limits(QwtPlot::yRight), right.min, right.max, "frozen");
    // The collector current reads negative: the larger acquisition reaches
    // further down.
    const QwtPlotCurve* current = attached()["I[0]"];
    double lowest = 1;
    for (size_t i = 0; i < current->dataSize(); ++i)
        lowest = std::min(lowest, current->sample(i).y());
    // The lower limit is negative, so twice the limit lies further down. It is a threshold between
    // the old trace, which reaches 1 times the limit, and the new one, which reaches 3 times.
    EXPECT_LT(lowest, right.min * 2) << "curves follow the new acquisition";
    plot->setZoomMode(false);
    // Leaving zoom mode scales the axes at once, without a replot. Every current was multiplied by
    // 3 and there is no noise, so the minimum is exactly three times the old one.
    EXPECT_DOUBLE_EQ(limits(QwtPlot::yRight).min, 3 * right.min);
}

TEST_F(TracePlotView, FramePanelOnlyForTimeResolvedData)
{
    auto* panel = plot->findChild<QWidget*>("framePanel");
    ASSERT_NE(panel, nullptr);
    // isHidden() tells whether the panel itself was hidden. isVisible() would be false in any
    // case, as the plot is never shown in this test.
    EXPECT_TRUE(panel->isHidden());
    add({});
    EXPECT_TRUE(panel->isHidden());
    SyntheticScan scan;
    scan.frames = 10;
    add(scan);
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(plot->frameScrollBar->maximum(), 10);
    EXPECT_EQ(plot->frameScrollBar->minimum(), 1);
    // The selector counts from 1 and the store from 0, so value 7 and frame 6 are the same frame.
    // Both are set here.
    plot->frameScrollBar->setValue(7);
    plot->setCurrentFrame(6);
    // Fewer frames: the selector and the frame shown stay within them.
    scan.frames = 4;
    add(scan);
    EXPECT_EQ(plot->frameScrollBar->maximum(), 4);
    // Four frames are left: value 7 is cut to 4 and frame 6 to 3, which is again the same frame in
    // both counts.
    EXPECT_EQ(plot->frameScrollBar->value(), 4);
    EXPECT_EQ(plot->traceStore().currentFrame(), 3u);
    add({});
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(plot->traceStore().currentFrame(), 0u);
    EXPECT_EQ(plot->frameScrollBar->value(), 1) << "the time label follows the selector to frame 0";
}

TEST_F(TracePlotView, OverlaysFollowCanvasResize)
{
    plot->setDispMode(2);
    plot->resize(640, 480);
    // A visible widget gets its resize event at once, a hidden one only when it is shown. Without
    // this the overlays would not have moved by the time they are checked.
    plot->show();
    auto* panel = plot->findChild<QWidget*>("framePanel");
    auto* label = plot->findChild<QLabel*>("dispLabel");
    ASSERT_TRUE(panel && label);
    EXPECT_EQ(label->text(), "<font color=yellow>Disp:ENV</font>");
    plot->canvas()->resize(400, 300);
    const QRect r = plot->canvas()->contentsRect();
    // The panel spans the contents of the canvas and ends one pixel above their lower edge. The
    // label sits in the upper right corner, 2 pixels down and 3 pixels in, at just the size its
    // text needs.
    EXPECT_EQ(panel->geometry().left(), r.left());
    EXPECT_EQ(panel->geometry().width(), r.width());
    EXPECT_EQ(panel->geometry().bottom(), r.bottom() - 1);
    EXPECT_EQ(label->geometry().top(), r.top() + 2);
    EXPECT_EQ(label->geometry().right(), r.right() - 3);
    EXPECT_EQ(label->size(), label->sizeHint());
}

TEST_F(TracePlotView, DialogSettingsReachTheCurves)
{
    add({});
    // Symbol and line style are chosen while Normal mode shows slot 0 alone. The curves of the
    // other slots must have them too when Envelope attaches them below.
    dialogChild<QComboBox>("symbol_dI")->setCurrentIndex(3);
    dialogChild<QComboBox>("lineStyle_I")->setCurrentIndex(1);
    dialogChild<QCheckBox>("antialiasBox")->setChecked(true);
    plot->setDispMode(2);
    auto curves = attached();
    const QwtPlotCurve* derivative = curves["dI/dV[7]"];
    ASSERT_NE(derivative->symbol(), nullptr);
    EXPECT_EQ(derivative->symbol()->style(), QwtSymbol::Diamond);
    // A style from the dialog applies to the whole family, but each slot keeps its own shade, for
    // the line and for the filling of the symbol.
    EXPECT_EQ(derivative->pen().color(), plotstyle::derivativeCurveColour(7));
    EXPECT_EQ(derivative->symbol()->brush().color(), plotstyle::derivativeCurveColour(7));
    EXPECT_EQ(curves["I[2]"]->pen().style(), Qt::DashLine);
    EXPECT_EQ(curves["I[2]"]->pen().color(), plotstyle::currentCurveColour(2));
    // The current curve has a symbol object of style NoSymbol and not a null pointer, and further
    // down its pen follows the line width.
    EXPECT_EQ(curves["I[2]"]->symbol()->style(), QwtSymbol::NoSymbol);
    EXPECT_TRUE(curves["I[2]"]->testRenderHint(QwtPlotItem::RenderAntialiased));

    // A chosen width is a width on paper too: only the hairline of width 0
    // stays one device pixel when printed.
    dialogChild<QDoubleSpinBox>("lineWidth_I")->setValue(2.0);
    curves = attached();
    EXPECT_EQ(curves["I[2]"]->pen().widthF(), 2.0);
    EXPECT_FALSE(curves["I[2]"]->pen().isCosmetic());
    EXPECT_EQ(curves["I[2]"]->symbol()->pen().widthF(), 2.0);
    // This pointer was fetched before the width changed, so curves have to be restyled in place.
    // Building new ones would leave it dangling.
    EXPECT_EQ(derivative->pen().widthF(), 0.0);
    EXPECT_TRUE(derivative->pen().isCosmetic());

    dialogChild<QCheckBox>("enableYMinBox")->setChecked(false);
    const auto* grid = static_cast<const QwtPlotGrid*>(plot->itemList(QwtPlotItem::Rtti_PlotGrid)[0]);
    EXPECT_FALSE(grid->yMinEnabled());
    EXPECT_TRUE(grid->xMinEnabled());
    dialogChild<QSpinBox>("leftSpin")->setValue(8);
    EXPECT_EQ(plot->axisMaxMajor(QwtPlot::yLeft), 8);

    // The sweep set-up's point removal goes through the dialog's boxes.
    plot->setRemPoints(150, 3);
    uint start = 0, end = 0;
    plot->getRemPoints(start, end);
    // The boxes end at 100, so 150 is cut to 100. The plot takes the value from the box, which
    // keeps the two in step.
    EXPECT_EQ(start, 100u);
    EXPECT_EQ(end, 3u);
    EXPECT_EQ(dialogChild<QSpinBox>("remStartPointBox")->value(), 100);
    plot->setRemPoints(10, 20);
    // 10 points go at the start and 20 at the end, leaving 191 of 221. The first one left is point
    // 10, at -10 + 0.5 · 10 = -5 V.
    EXPECT_EQ(attached()["I[0]"]->dataSize(), 221u - 30u);
    EXPECT_DOUBLE_EQ(attached()["I[0]"]->sample(0).x(), -10.0 + 0.5 * 10);
}

TEST_F(TracePlotView, EmptyingTheStoreEmptiesTheCurves)
{
    plot->setDispMode(2);
    for (int i = 0; i < 3; ++i)
        add({});
    plot->clearData();
    // In Envelope mode all slot curves stay attached when the store is emptied, so the loop has
    // curves to look at and each must have let go of its data.
    for (const auto& [title, curve] : attached())
        EXPECT_EQ(curve->dataSize(), 0u) << title.toStdString();
    add({});
    // Changing the averaging empties the store as clearData() does, and the curves have to follow.
    plot->setAvgEnv(5);
    for (const auto& [title, curve] : attached())
        EXPECT_EQ(curve->dataSize(), 0u) << title.toStdString();
}

namespace {

// Sends one mouse event and returns after it has been handled. button is the one that changed and
// buttons are those still held afterwards: a move has no button of its own, and a release of the
// only button leaves none held.
void mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, modifiers);
    QApplication::sendEvent(w, &event);
}

} // namespace

TEST_F(TracePlotView, ZoomerZoomsOnDragAndReturnsHome)
{
    add({});
    plot->setAutoScaleMode(0);
    // Known limits as the starting point, so the zoomed ranges can be judged against 0 and 100 V.
    plot->setFixedScales(0, 100, 0, 2e-6, -2e-7, 1e-8);
    plot->resize(640, 480);
    plot->show();
    plot->replot();
    // The canvas is the parent, but the zoomer lives on the stack. It is destroyed at the end of
    // the test, before the fixture drops the plot, and takes itself off the canvas, so it is not
    // deleted twice.
    TraceZoomer zoomer(QwtPlot::xBottom, QwtPlot::yLeft, plot->canvas());
    // Takes the axes as they are now for the base, which is why the fixed limits and the replot
    // come first.
    zoomer.setZoomBase();
    plot->setZoomMode(true);
    QWidget* canvas = plot->canvas();

    // A zoom is a press, moves with the button held and a release. The rectangle runs from the
    // press to the release, here 200 by 150 pixels.
    mouse(canvas, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
    mouse(canvas, QEvent::MouseMove, {200, 180}, Qt::NoButton, Qt::LeftButton);
    mouse(canvas, QEvent::MouseMove, {300, 250}, Qt::NoButton, Qt::LeftButton);
    mouse(canvas, QEvent::MouseButtonRelease, {300, 250}, Qt::LeftButton, Qt::NoButton);
    // The index is the depth in the zoom stack: 0 is the base, and each finished drag adds one.
    ASSERT_EQ(zoomer.zoomRectIndex(), 1u);
    const auto zoomed = limits(QwtPlot::xBottom);
    EXPECT_GT(zoomed.min, 0.0);
    EXPECT_LT(zoomed.max, 100.0);

    // A second zoom within the first gives the right click below a step to go back to that is not
    // the base.
    mouse(canvas, QEvent::MouseButtonPress, {150, 150}, Qt::LeftButton, Qt::LeftButton);
    mouse(canvas, QEvent::MouseMove, {250, 220}, Qt::NoButton, Qt::LeftButton);
    mouse(canvas, QEvent::MouseButtonRelease, {250, 220}, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(zoomer.zoomRectIndex(), 2u);

    // Right click: one step out.
    mouse(canvas, QEvent::MouseButtonPress, {50, 50}, Qt::RightButton, Qt::RightButton);
    mouse(canvas, QEvent::MouseButtonRelease, {50, 50}, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(zoomer.zoomRectIndex(), 1u);
    expectLimits(limits(QwtPlot::xBottom), zoomed.min, zoomed.max, "one step out");

    // Ctrl with right click: back to the base.
    mouse(canvas, QEvent::MouseButtonPress, {50, 50}, Qt::RightButton, Qt::RightButton, Qt::ControlModifier);
    mouse(canvas, QEvent::MouseButtonRelease, {50, 50}, Qt::RightButton, Qt::NoButton, Qt::ControlModifier);
    EXPECT_EQ(zoomer.zoomRectIndex(), 0u);
    // The zoom stack maps through pixels, so the base returns to rounding.
    EXPECT_NEAR(limits(QwtPlot::xBottom).min, 0.0, 1e-9);
    EXPECT_NEAR(limits(QwtPlot::xBottom).max, 100.0, 1e-9);
    EXPECT_NEAR(limits(QwtPlot::yLeft).min, -2e-7, 1e-18);
    EXPECT_NEAR(limits(QwtPlot::yLeft).max, 1e-8, 1e-18);
}

TEST_F(TracePlotView, GrabbedImageShowsCanvasAndCurves)
{
    add({});
    plot->resize(640, 480);
    plot->show();
    plot->replot();
    // The conversion gives each pixel full opacity, so it can be compared with qRgb() directly.
    const QImage image = plot->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect canvasArea = plot->canvas()->geometry();
    std::map<QRgb, int> counts;
    // The geometry of the canvas is in the plot's coordinates, which are those of the grabbed
    // image. bottom() and right() are the last row and column inside, hence <=.
    for (int y = canvasArea.top(); y <= canvasArea.bottom(); ++y)
        for (int x = canvasArea.left(); x <= canvasArea.right(); ++x)
            ++counts[image.pixel(x, y)];
    const int area = canvasArea.width() * canvasArea.height();
    EXPECT_GT(counts[qRgb(50, 50, 50)], area / 2) << "canvas background";
    // Only pixels of the exact colour count, which works because the curves are drawn without
    // antialiasing here. The bound is low enough not to depend on the exact course of the lines.
    EXPECT_GT(counts[qRgb(255, 100, 177)], 100) << "current curve";
    EXPECT_GT(counts[qRgb(0, 128, 255)], 100) << "derivative curve";
}

TEST_F(TracePlotView, SmartEnvelopeSpansEveryStoredTrace)
{
    plot->setDispMode(2);
    SyntheticScan scan;
    scan.frames = 3;
    add(scan);
    SyntheticScan larger = scan;
    larger.scale = 2.0;
    add(larger);
    add(scan);
    // Slot 0 is the newest, so the doubled acquisition, second of three, is now in slot 1.
    const TraceRanges& big = plot->traceStore().ranges(1);
    const TraceRanges& newest = plot->traceStore().ranges(0);
    // The larger trace must reach beyond the newest one, or axes that looked at slot 0 alone would
    // pass as well.
    ASSERT_LT(big.min_I, newest.min_I) << "the collector current reads negative";
    // The upper end may come from either trace. The currents rise towards zero from below, and
    // doubling takes them further from it, so the maximum is taken over both.
    expectLimits(limits(QwtPlot::yRight), big.min_I, std::max(big.max_I, newest.max_I), "current");
    expectLimits(limits(QwtPlot::yLeft), std::min(big.min_dI, newest.min_dI),
                 std::max(big.max_dI, newest.max_dI), "derivative");
}

TEST_F(TracePlotView, StoredFixedLimitsComeIntoForce)
{
    // A settings group with automatic scaling off brings its own limits: the
    // axes take them, whether the plot scaled automatically or held other
    // fixed limits, and the dialog shows what the axes show.
    const KeyValues stored = {{"autoScale", false}, {"min_U", 5.0},  {"max_U", 50.0}, {"min_I", -2.0},
                              {"max_I", 3.0},       {"min_dI", -7.0}, {"max_dI", 9.0}};
    enum class Read { startUp, ownFileAgain, dataFile };
    struct Case {
        const char* what;
        Read read;
        bool fixedBefore;
    };
    const Case cases[] = {
        {"start-up", Read::startUp, false},
        {"settings file read again", Read::ownFileAgain, false},
        {"data file while scaling automatically", Read::dataFile, false},
        {"data file while fixed", Read::dataFile, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The plot goes before the files, because its dialog writes the settings file when
        // destroyed and would bring back what was just removed.
        plot.reset();
        QFile::remove("veltor.ini");
        QFile::remove("measurement.vdf");
        const QString file = c.read == Read::dataFile ? "measurement.vdf" : "veltor.ini";
        // At start-up the group has to be in the file before the plot is built. In the other cases
        // it is written later and read on request.
        if (c.read == Read::startUp)
            writeGroup(file, "GraphDialog", stored);
        plot = std::make_unique<TracePlot>(nullptr);
        plot->setDispMode(0);
        if (c.read != Read::startUp) {
            add({});
            // Fixed limits that differ from the stored ones: the scaling mode does not change on
            // reading, so the axes must follow the new limits alone.
            if (c.fixedBefore) {
                dialogChild<QCheckBox>("autoScaleBox")->setChecked(false);
                plot->setFixedScales(0, 100, 0, 2e-6, -2e-7, 1e-8);
            }
            writeGroup(file, "GraphDialog", stored);
            // An empty name means the plot's own settings file, into which the group was just
            // written in that case.
            plot->readGraphSettings(c.read == Read::dataFile ? file : QString());
        }
        // Fixed limits need no data: the empty plot at start shows them too.
        const char* const moments[] = {"as read", "with new data"};
        for (const char* moment : moments) {
            SCOPED_TRACE(moment);
            // Comparing the pointers is enough, since moment is a copy of an element of this
            // array. The acquisition added for the second round must not move the fixed axes.
            if (moment == moments[1])
                add({});
            expectLimits(limits(QwtPlot::xBottom), 5, 50, "bottom");
            expectLimits(limits(QwtPlot::yLeft), -7, 9, "left, derivatives");
            expectLimits(limits(QwtPlot::yRight), -2, 3, "right, currents");
            const std::pair<const char*, const char*> edits[] = {{"minEdit_U", "5"},  {"maxEdit_U", "50"},
                                                                 {"minEdit_I", "-2"}, {"maxEdit_I", "3"},
                                                                 {"minEdit_dI", "-7"}, {"maxEdit_dI", "9"}};
            for (const auto& [name, text] : edits)
                EXPECT_EQ(dialogChild<QLineEdit>(name)->text().toStdString(), text) << name;
        }
    }
}

TEST_F(TracePlotView, AutomaticScalingReportsTheLimitsOfThisRedraw)
{
    // The dialog's limits are what the settings file and every data file
    // store, so they must be those of the view drawn, not of the one before.
    struct Case {
        bool showI, showdI;
    };
    const Case cases[] = {{true, true}, {true, false}, {false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "currents " << c.showI << ", derivatives " << c.showdI);
        // Set again for each case, with the families after it, so that each starts from automatic
        // axes.
        plot->setAutoScaleMode(1);
        plot->enableCurves(c.showI, c.showdI);
        SyntheticScan narrow;
        // 221 points in steps of 0.1 V end at 12 V, and the wide sweep below ends at 320 V. Limits
        // left over from the redraw before are then far from the right ones.
        narrow.stepV = 0.1;
        add(narrow);
        const auto before = limits(QwtPlot::xBottom);
        SyntheticScan wide;
        wide.stepV = 1.5;
        wide.scale = 40.0;
        add(wide);
        const auto bottom = limits(QwtPlot::xBottom);
        ASSERT_GT(bottom.max, before.max * 2) << "the wider sweep rescaled the axis";

        auto expectEdits = [this](const char* minName, const char* maxName, const plotstyle::AxisLimits& axis) {
            EXPECT_EQ(dialogChild<QLineEdit>(minName)->text().toStdString(),
                      QString::number(axis.min, 'g', 10).toStdString());
            EXPECT_EQ(dialogChild<QLineEdit>(maxName)->text().toStdString(),
                      QString::number(axis.max, 'g', 10).toStdString());
        };
        expectEdits("minEdit_U", "maxEdit_U", bottom);
        if (c.showdI)
            expectEdits("minEdit_dI", "maxEdit_dI", limits(QwtPlot::yLeft));
        // A current shown alone is drawn on the left axis, so its limits are read from there.
        if (c.showI)
            expectEdits("minEdit_I", "maxEdit_I", limits(c.showdI ? QwtPlot::yRight : QwtPlot::yLeft));

        plot->writeGraphSettings(QStringLiteral("stored.ini"));
        const QVariantMap group = readGroup("stored.ini", "GraphDialog");
        // The file must hold the same limit as the axis, so the dialog was up to date before it
        // was written.
        EXPECT_DOUBLE_EQ(group.value("max_U").toDouble(), bottom.max);
        plot->clearData();
    }
}

TEST(PlotLayout, SymbolIndexToQwtStyle)
{
    // An index is the Qwt style plus one: 0 is NoSymbol, which Qwt numbers -1, and 15 is Hexagon,
    // numbered 14. Indices outside 0 to 15 give no symbol.
    const std::pair<int, int> cases[] = {{0, QwtSymbol::NoSymbol}, {1, QwtSymbol::Ellipse}, {2, QwtSymbol::Rect},
                                         {3, QwtSymbol::Diamond},   {15, QwtSymbol::Hexagon}, {-1, QwtSymbol::NoSymbol},
                                         {16, QwtSymbol::NoSymbol}};
    for (const auto& [index, style] : cases)
        EXPECT_EQ(plotstyle::symbolStyle(index), style) << index;
}

TEST(PlotLayout, ScalingInForce)
{
    using plotstyle::Scaling;
    // The arguments are the mode and the number of frames. Mode 0 is fixed and 1 automatic,
    // whatever the frames. Any other mode, 7 included, is smart, but needs at least two frames and
    // is automatic with one.
    EXPECT_EQ(plotstyle::scalingInForce(0, 10), Scaling::fixed);
    EXPECT_EQ(plotstyle::scalingInForce(1, 10), Scaling::automatic);
    EXPECT_EQ(plotstyle::scalingInForce(2, 1), Scaling::automatic);
    EXPECT_EQ(plotstyle::scalingInForce(2, 2), Scaling::smart);
    EXPECT_EQ(plotstyle::scalingInForce(7, 5), Scaling::smart);
}

TEST_F(TracePlotView, RemovedPointsTakeNoPartInAnyScaling)
{
    // The automatic sweep's extra points lie outside the energies of
    // interest; here they read far off (-500 V, +900 V, huge currents), so
    // any axis that took them in would show it. Used: 0 to 49 V.
    auto scanWithFarRemovedPoints = [](unsigned frames) {
        SyntheticScan scan;
        // 70 points from -10 V in steps of 1 V end at 59 V. Without the first and last ten, points
        // 10 to 59 remain, at 0 to 49 V.
        scan.points = 70;
        scan.startV = -10.0;
        scan.stepV = 1.0;
        scan.frames = frames;
        std::vector<double> data = makeScan(scan);
        for (unsigned f = 0; f < frames; ++f) {
            double* U = data.data() + 2 * scan.points * f;
            // The outermost and innermost point of each removed block, so that a range one point
            // too long at either end already takes in a far value.
            for (unsigned i : {0u, 9u, 60u, 69u}) {
                U[i] = i < 10 ? -500.0 : 900.0;
                U[scan.points + i] = i < 10 ? -1.0 : 1.0;
            }
        }
        return data;
    };
    for (char mode : {char(1), char(2)})
        for (unsigned frames : {1u, 3u})
            for (int disp : {0, 1, 2}) {
                SCOPED_TRACE(testing::Message() << "scaling " << int(mode) << ", " << frames << " frames, display "
                                                << disp);
                plot->setDispMode(disp);
                plot->setAutoScaleMode(mode);
                // Undoes the removal left by the previous combination. The first acquisition goes
                // in whole, and the ranges stored for it must be worked out again when the points
                // are removed afterwards.
                plot->setRemPoints(0, 0);
                std::vector<double> data = scanWithFarRemovedPoints(frames);
                ASSERT_EQ(plot->addData(data.data(), frames, 70), 1);
                // Removed after the data arrived, then another acquisition.
                plot->setRemPoints(10, 10);
                ASSERT_EQ(plot->addData(data.data(), frames, 70), 1);
                plot->replot();
                // Automatic scaling rounds out to whole major ticks (10 V here);
                // smart scaling over several frames covers exactly the used
                // whole volts.
                const bool smart = mode == 2 && frames > 1;
                expectLimits(limits(QwtPlot::xBottom), 0.0, smart ? 49.0 : 50.0, "bottom");
                // The average keeps its ranges under an index of its own, and the other two modes
                // use those of the newest trace.
                const TraceRanges& used = plot->traceStore().ranges(disp == 1 ? TraceStore::averageIndex : 0);
                // The real currents are at most 2e-6 A in size and the removed points read 1 A, so
                // a limit of 1e-5 tells them apart with room for the rounding of the axis.
                EXPECT_GT(used.min_I, -1e-5);
                EXPECT_LT(used.max_I, 1e-5);
                const auto right = limits(QwtPlot::yRight);
                EXPECT_GE(right.min, -1e-5) << "current axis";
                EXPECT_LE(right.max, 1e-5) << "current axis";
                for (const QwtPlotItem* item : plot->itemList(QwtPlotItem::Rtti_PlotCurve)) {
                    const QRectF drawn = item->boundingRect();
                    // A curve without data reports a rectangle of negative width. Envelope
                    // attaches such curves for the slots not filled yet, and they have no extent
                    // to check.
                    if (drawn.width() < 0)
                        continue;
                    EXPECT_GE(drawn.left(), 0.0) << item->title().text().toStdString();
                    EXPECT_LE(drawn.right(), 49.0) << item->title().text().toStdString();
                }
            }
}

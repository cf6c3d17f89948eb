#include "traceplot.h"

#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Records the allocation message instead of showing a modal box.
class QuietTracePlot : public TracePlot
{
public:
    std::vector<quint64> reported;

protected:
    void reportAllocationFailure(quint64 bytes) override { reported.push_back(bytes); }
};

// x frames of y points; frame f: U = i, I = (f + 1) · U, so dI/dV = f + 1
// and the flux of frame f over points 0 to y-1 is K · (f + 1) · (y - 1).
std::vector<double> rampFrames(unsigned x, unsigned y)
{
    std::vector<double> data;
    for (unsigned f = 0; f < x; ++f) {
        for (unsigned i = 0; i < y; ++i)
            data.push_back(i);
        for (unsigned i = 0; i < y; ++i)
            data.push_back((f + 1.0) * i);
    }
    return data;
}

// Each plot's graph dialog reads the settings file when built and writes it
// when destroyed, so every test starts without one: points left out by an
// earlier test would otherwise reach the next plot.
class TracePlotStore : public ::testing::Test
{
protected:
    void SetUp() override { QFile::remove(QStringLiteral("veltor.ini")); }
};

std::vector<double> values(const QSignalSpy& spy)
{
    std::vector<double> v;
    for (const QList<QVariant>& args : spy)
        v.push_back(args.at(0).toDouble());
    return v;
}

TEST_F(TracePlotStore, FluxSignalFollowsDataFrameAndConstant)
{
    QuietTracePlot plot;
    QSignalSpy spy(&plot, &TracePlot::ionFluxDensityChanged);
    plot.setFluxIonConstant(3.0);
    EXPECT_EQ(spy.count(), 0) << "no data yet";

    plot.setAvgEnv(0);
    EXPECT_EQ(values(spy), std::vector<double>{0.0});
    spy.clear();

    auto data = rampFrames(5, 9);
    ASSERT_EQ(plot.addData(data.data(), 5, 9), 1);
    // Emptied for the new dimensions, then the flux of frame 0.
    EXPECT_EQ(values(spy), (std::vector<double>{0.0, 3.0 * 8}));
    spy.clear();

    plot.setCurrentFrame(3);
    EXPECT_EQ(values(spy), std::vector<double>{3.0 * 4 * 8});
    plot.setCurrentFrame(3);
    EXPECT_EQ(spy.count(), 1) << "same frame again";
    spy.clear();

    plot.setFluxIonConstant(0.5);
    EXPECT_EQ(values(spy), std::vector<double>{0.5 * 4 * 8});
    spy.clear();

    plot.removePoints(2, 1);
    EXPECT_EQ(values(spy), std::vector<double>{0.5 * 4 * 5});
    spy.clear();

    plot.clearData();
    EXPECT_EQ(values(spy), std::vector<double>{0.0});
    double* flux = nullptr;
    uint fluxSize = 0;
    plot.getFlux(flux, fluxSize);
    EXPECT_EQ(fluxSize, 5u);
    for (uint f = 0; f < fluxSize; ++f)
        EXPECT_EQ(flux[f], 0.0);
    spy.clear();
    plot.setFluxIonConstant(2.0);
    EXPECT_EQ(spy.count(), 0) << "nothing stored after clearing";
}

TEST_F(TracePlotStore, GetDataHandsOutTheStoresArrays)
{
    QuietTracePlot plot;
    plot.setAvgEnv(0);
    auto a = rampFrames(2, 6);
    auto b = rampFrames(2, 6);
    for (double& v : b)
        v += 2.0;
    ASSERT_EQ(plot.addData(a.data(), 2, 6, false), 1);
    ASSERT_EQ(plot.addData(b.data(), 2, 6), 1);

    double** traces = nullptr;
    double** dIdV = nullptr;
    double* avgTrace = nullptr;
    double* avgdIdV = nullptr;
    uint y = 0, x = 0, stored = 0, avgCount = 0;
    bool cumulative = false;
    plot.getData(traces, dIdV, avgTrace, avgdIdV, y, x, stored, cumulative, avgCount);
    EXPECT_EQ(y, 6u);
    EXPECT_EQ(x, 2u);
    EXPECT_EQ(stored, 2u);
    EXPECT_TRUE(cumulative);
    EXPECT_EQ(avgCount, 2u);
    EXPECT_EQ(plot.avgCount(), 2u);
    EXPECT_EQ(std::vector<double>(traces[0], traces[0] + 24), b);
    EXPECT_EQ(std::vector<double>(traces[1], traces[1] + 24), a);
    EXPECT_EQ(traces[0], plot.traceStore().traces(0));
    EXPECT_EQ(dIdV[1], plot.traceStore().dIdV(1));
    EXPECT_EQ(avgTrace[0], 1.0);
    EXPECT_EQ(avgdIdV, plot.traceStore().avgdIdV());

    plot.setRemPoints(-4, 250);
    uint start = 9, end = 9;
    plot.getRemPoints(start, end);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 100u);
    plot.removePoints(1, 2);
    plot.getRemPoints(start, end);
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 2u);

    plot.setAvgCount(17);
    EXPECT_EQ(plot.avgCount(), 17u);
}

TEST_F(TracePlotStore, AllocationFailureIsReportedAndRefused)
{
    QuietTracePlot plot;
    QSignalSpy spy(&plot, &TracePlot::ionFluxDensityChanged);
    plot.setAvgEnv(0);
    auto small = rampFrames(1, 4);
    ASSERT_EQ(plot.addData(small.data(), 1, 4), 1);
    spy.clear();
    EXPECT_EQ(plot.addData(small.data(), 100000, 100000), 0);
    ASSERT_EQ(plot.reported.size(), 1u);
    EXPECT_EQ(plot.reported[0], 33ull * 3 * 100000 * 100000 * 8);
    EXPECT_EQ(plot.traceStore().yLength(), 0u);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toDouble(), 0.0);
    EXPECT_EQ(plot.addData(small.data(), 1, 4), 1);
}

// Pixels of the canvas in a curve family's colour, as the user sees it.
int curvePixels(TracePlot& plot)
{
    const QImage image = plot.canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            count += pixel == qRgb(255, 100, 177) || pixel == qRgb(0, 128, 255) ? 1 : 0;
        }
    return count;
}

// Notes what the canvas shows while the allocation message is up.
class WatchedTracePlot : public TracePlot
{
public:
    std::vector<int> pixelsBehindMessage;

protected:
    void reportAllocationFailure(quint64) override { pixelsBehindMessage.push_back(curvePixels(*this)); }
};

TEST_F(TracePlotStore, AllocationFailureLeavesNoTraceOnScreen)
{
    // The failure empties the store; the canvas behind the message must not
    // keep showing the traces thrown away beside a flux of 0.
    WatchedTracePlot plot;
    plot.setAvgEnv(0);
    plot.setDispMode(0);
    plot.resize(640, 480);
    plot.show();
    auto data = rampFrames(1, 40);
    ASSERT_EQ(plot.addData(data.data(), 1, 40), 1);
    ASSERT_GT(curvePixels(plot), 100) << "both curves drawn";

    EXPECT_EQ(plot.addData(data.data(), 100000, 100000), 0);
    EXPECT_EQ(plot.pixelsBehindMessage, std::vector<int>{0});
    EXPECT_EQ(curvePixels(plot), 0);
}

TEST_F(TracePlotStore, DerivativeMethodAppliesToEverythingStored)
{
    QuietTracePlot plot;
    plot.setAvgEnv(0);
    std::vector<double> data = {0, 1, 3, 6, 10, 15, 21, 28, 0, 1, 9, 36, 100, 225, 441, 784};
    ASSERT_EQ(plot.addData(data.data(), 1, 8), 1);
    plot.setDerivativeMethod(0);
    std::vector<double> expected(8);
    derivMethod1(data.data(), expected.data(), 8, 1);
    const TraceStore& s = plot.traceStore();
    EXPECT_EQ(std::vector<double>(s.dIdV(0), s.dIdV(0) + 8), expected);
    EXPECT_EQ(std::vector<double>(s.avgdIdV(), s.avgdIdV() + 8), expected);
    EXPECT_EQ(s.ranges(0).max_dI, 21.0 + 28.0); // backward difference of U² is U[i] + U[i-1]
    EXPECT_EQ(s.derivative(), &derivMethod1);
    plot.setDerivativeMethod(7);
    EXPECT_EQ(s.derivative(), &derivMethod2);
}

} // namespace

/*
 * Records what a GraphDialog emits so that a test can drive its widgets and then compare the exact
 * sequence of signals and arguments. Connected lambdas pack their arguments into a QVariantList
 * and append it under the signal's name; take() hands over the list and leaves it empty, so
 * calling it between steps judges a step alone. The fixture removes the settings file before a
 * dialog exists, because the constructor already restores from it.
 */
#pragma once
// Shared by the graph dialog tests: widget lookup, a recorder of the
// dialog's nine signals, and a fixture without a settings file.

#include <gtest/gtest.h>

#include <QFile>
#include <QPen>
#include <QSize>
#include <QVariant>

#include <string>
#include <utility>
#include <vector>

#include "graphdialog.h"

namespace {

// A missing or differently typed widget is reported by name but does not end the test, since
// EXPECT carries on; the result is then null.
template <class T>
T* child(QWidget& parent, const char* name)
{
    T* widget = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Every emission of the dialog's nine signals, in order, with its arguments.
struct Emission {
    std::string signal;
    QVariantList args;
};

class Recorder {
public:
    // The lambdas capture this recorder's address, so it must stay in place while the dialog can
    // still emit.
    explicit Recorder(GraphDialog& dialog)
    {
        QObject::connect(&dialog, &GraphDialog::scalesChanged, [this](double a, double b, double c, double d, double e,
                                                                      double f) {
            add("scalesChanged", {a, b, c, d, e, f});
        });
        QObject::connect(&dialog, &GraphDialog::scalesTypeChanged,
                         [this](bool u, bool i, bool di) { add("scalesTypeChanged", {u, i, di}); });
        QObject::connect(&dialog, &GraphDialog::autoScalesChanged,
                         [this](char mode) { add("autoScalesChanged", {int(mode)}); });
        QObject::connect(&dialog, &GraphDialog::derMethodChanged,
                         [this](int method) { add("derMethodChanged", {method}); });
        QObject::connect(&dialog, &GraphDialog::remPointsChanged,
                         [this](int start, int end) { add("remPointsChanged", {start, end}); });
        QObject::connect(&dialog, &GraphDialog::gridEnChanged, [this](bool a, bool b, bool c, bool d) {
            add("gridEnChanged", {a, b, c, d});
        });
        QObject::connect(&dialog, &GraphDialog::gridMaxIntChanged, [this](int a, int b, int c, int d, int e, int f) {
            add("gridMaxIntChanged", {a, b, c, d, e, f});
        });
        // Indexes 0 to 3 hold pen, symbol, size and fit for I, 4 to 7 the same for dI.
        QObject::connect(&dialog, &GraphDialog::plotLinesChanged,
                         [this](QPen& penI, int symI, QSize sizeI, bool fitI, QPen& pendI, int symdI, QSize sizedI,
                                bool fitdI) {
                             add("plotLinesChanged", {penI, symI, sizeI, fitI, pendI, symdI, sizedI, fitdI});
                         });
        QObject::connect(&dialog, &GraphDialog::antialiasingChanged,
                         [this](bool on) { add("antialiasingChanged", {on}); });
    }
    std::vector<Emission> take() { return std::exchange(emissions, {}); }

private:
    void add(const char* name, QVariantList args) { emissions.push_back({name, std::move(args)}); }
    std::vector<Emission> emissions;
};

// An index that holds no pen yields a default QPen, not a failure; pass 0 or 4.
QPen penArg(const Emission& e, int index) { return e.args.at(index).value<QPen>(); }

// Dialogs store their group in the working directory's settings file when
// destroyed; each test starts without one.
class FreshSettings : public ::testing::Test {
protected:
    void SetUp() override { QFile::remove(QStringLiteral("veltor.ini")); }
};
using GraphDialogFormTest = FreshSettings;
using GraphDialogTest = FreshSettings;
using GraphDialogSettingsTest = FreshSettings;

} // namespace

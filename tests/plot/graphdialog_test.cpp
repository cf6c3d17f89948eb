// The graph settings dialog: its form, the one signal each widget sends with
// its whole group, and the "GraphDialog" settings group.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QVariant>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphdialog.h"
#include "graphdialog_recorder.h"
#include "graphdialogvalues.h"

// Builds the bare form on a plain QDialog, without GraphDialog, so the values checked are those of
// the form itself before any settings are applied.
TEST_F(GraphDialogFormTest, DialogPagesAndTexts)
{
    QDialog dialog;
    Ui_GraphDialogClass ui;
    ui.setupUi(&dialog);
    EXPECT_EQ(dialog.objectName(), "GraphDialogClass");
    EXPECT_EQ(dialog.size(), QSize(347, 477));
    EXPECT_EQ(dialog.windowTitle(), "GraphDialog");
    EXPECT_FALSE(dialog.windowIcon().isNull());
    EXPECT_FALSE(dialog.autoFillBackground());
    // Asserted because the loop below dereferences widget(i), which is null past the last page.
    ASSERT_EQ(ui.dialogTab->count(), 4);
    // Page order is part of the contract: the settings store the page as an index, so 2 has to
    // remain the Line page. The object names do not follow that order.
    const char* const pages[][2] = {{"tab_3", "Scale"}, {"tab_5", "Grid"}, {"tab_6", "Line"}, {"tab_4", "Advanced"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ui.dialogTab->widget(i)->objectName(), pages[i][0]);
        EXPECT_EQ(ui.dialogTab->tabText(i), pages[i][1]);
    }
    EXPECT_EQ(ui.dialogTab->currentIndex(), 0);

    struct Text {
        const char* name;
        const char* kind;
        const char* text;
    };
    // Texts are compared letter for letter, spelling and spaces included, so a changed label in
    // the form needs the same change here.
    const Text texts[] = {
        {"scaleBox_I", "QGroupBox", "Current I Axis Scale"},
        {"scaleBox_dI", "QGroupBox", "Current Derivative dI Axis Scale"},
        {"scaleBox_U", "QGroupBox", "Voltage U Axis Scale"},
        {"groupBox_2", "QGroupBox", "Enabled axis"},
        {"groupBox", "QGroupBox", "Maximum number of scale intervlas"},
        {"derivativeBox", "QGroupBox", "IEDF Calculation Method"},
        {"remPointBox", "QGroupBox", "Remove Data Points From Traces"},
        {"minLabel_I", "QLabel", "Minimum"}, {"maxLabel_I", "QLabel", "Maximum"},
        {"minLabel_dI", "QLabel", "Minimum"}, {"maxLabel_dI", "QLabel", "Maximum"},
        {"minLabel_U", "QLabel", "Minimum"}, {"maxLabel_U", "QLabel", "Maximum"},
        {"label", "QLabel", "Vertical"}, {"label_2", "QLabel", "Horizontal"},
        {"label_5", "QLabel", "Bottomm"}, {"label_10", "QLabel", "Left"}, {"label_11", "QLabel", "Right"},
        {"label_3", "QLabel", "Major"}, {"label_6", "QLabel", "Major"}, {"label_7", "QLabel", "Major"},
        {"label_4", "QLabel", "Minor"}, {"label_8", "QLabel", "Minor"}, {"label_9", "QLabel", "Minor"},
        {"label_18", "QLabel", "Current I"}, {"label_19", "QLabel", "Current derivative dI"},
        {"label_12", "QLabel", "Line style"}, {"label_13", "QLabel", "Line width"},
        {"label_14", "QLabel", "Cap style"}, {"label_15", "QLabel", "Join style"},
        {"label_16", "QLabel", "Symbol"}, {"label_20", "QLabel", "Symbol size"}, {"label_17", "QLabel", "Fit data"},
        {"remStartPointLabel", "QLabel", "From The Start"}, {"remEndPointLabel", "QLabel", "From The End"},
        {"buttonDefault", "QPushButton", "Set Default"}, {"buttonClose", "QPushButton", "Close"},
    };
    for (const Text& t : texts) {
        QWidget* w = child<QWidget>(dialog, t.name);
        ASSERT_NE(w, nullptr);
        // className() names the exact class, so a subclass or a replacement widget fails even
        // though the lookup as QWidget succeeds.
        EXPECT_STREQ(w->metaObject()->className(), t.kind) << t.name;
        // The last branch casts without a check and relies on the table holding three kinds of
        // widget; a fourth kind needs its own branch.
        const QString text = qobject_cast<QGroupBox*>(w) ? static_cast<QGroupBox*>(w)->title()
                             : qobject_cast<QLabel*>(w) ? static_cast<QLabel*>(w)->text()
                                                         : static_cast<QPushButton*>(w)->text();
        EXPECT_EQ(text, t.text) << t.name;
        if (auto* box = qobject_cast<QGroupBox*>(w)) {
            // The mask drops the vertical bits, so the title's horizontal placement is judged
            // alone.
            EXPECT_EQ(box->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter) << t.name;
        }
    }
    EXPECT_STREQ(child<QWidget>(dialog, "line")->metaObject()->className(), "QFrame");

    struct Check {
        const char* name;
        const char* kind;
        const char* text;
        bool checked;
    };
    // The checked states agree with the defaults written to an empty settings file, for example
    // method 5 here and a stored derMethod of 4 there.
    const Check checks[] = {
        {"logBoxI", "QCheckBox", "        Logarithmic Scale", false},
        {"logBoxdI", "QCheckBox", "        Logarithmic Scale", false},
        {"logBoxU", "QCheckBox", "        Logarithmic Scale", false},
        {"autoScaleBox", "QCheckBox", "Automatic scale", true},
        {"smartScaleBox", "QCheckBox", "Smart scaling", true},
        {"enableXBox", "QCheckBox", "Major", true}, {"enableXMinBox", "QCheckBox", "Minor", true},
        {"enableYBox", "QCheckBox", "Major", true}, {"enableYMinBox", "QCheckBox", "Minor", true},
        {"fit_I", "QCheckBox", "", false}, {"fit_dI", "QCheckBox", "", false},
        {"antialiasBox", "QCheckBox", "Antialiasing", false},
        {"derM1Button", "QRadioButton", "Method 1", false}, {"derM2Button", "QRadioButton", "Method 2", false},
        {"derM3Button", "QRadioButton", "Method 3", false}, {"derM4Button", "QRadioButton", "Method 4", false},
        {"derM5Button", "QRadioButton", "Method 5", true},
    };
    for (const Check& c : checks) {
        auto* b = child<QAbstractButton>(dialog, c.name);
        ASSERT_NE(b, nullptr);
        EXPECT_STREQ(b->metaObject()->className(), c.kind) << c.name;
        EXPECT_EQ(b->text(), c.text) << c.name;
        EXPECT_EQ(b->isChecked(), c.checked) << c.name;
    }

    // The form leaves the limits empty and disabled, in step with automatic scaling being checked.
    // The finished dialog shows "0" in them instead, which the defaults test covers.
    for (const char* name : {"minEdit_I", "maxEdit_I", "minEdit_dI", "maxEdit_dI", "minEdit_U", "maxEdit_U"}) {
        auto* edit = child<QLineEdit>(dialog, name);
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(edit->text().isEmpty()) << name;
        EXPECT_FALSE(edit->isEnabled()) << name;
    }
}

TEST_F(GraphDialogFormTest, RangesAndComboItems)
{
    QDialog dialog;
    Ui_GraphDialogClass ui;
    ui.setupUi(&dialog);
    struct Spin {
        const char* name;
        int minimum, maximum, value, minWidth;
    };
    // These ranges are what tames stored numbers: a value of 500 for the points to remove ends at
    // 100 because the spin box stops there. A minimum width of 0 means that none was set.
    const Spin spins[] = {
        {"bottomSpin", 1, 10, 5, 30}, {"bottomMinSpin", 1, 10, 5, 30}, {"leftSpin", 1, 10, 5, 30},
        {"leftMinSpin", 1, 10, 5, 30}, {"rightSpin", 1, 10, 5, 30}, {"rightMinSpin", 1, 10, 5, 30},
        {"symbolSize_I", 1, 20, 5, 0}, {"symbolSize_dI", 1, 20, 5, 0},
        {"remStartPointBox", 0, 100, 0, 50}, {"remEndPointBox", 0, 100, 0, 50},
    };
    for (const Spin& s : spins) {
        auto* spin = child<QSpinBox>(dialog, s.name);
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->minimum(), s.minimum) << s.name;
        EXPECT_EQ(spin->maximum(), s.maximum) << s.name;
        EXPECT_EQ(spin->value(), s.value) << s.name;
        EXPECT_EQ(spin->minimumWidth(), s.minWidth) << s.name;
    }
    for (const char* name : {"lineWidth_I", "lineWidth_dI"}) {
        auto* spin = child<QDoubleSpinBox>(dialog, name);
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->minimum(), 0.0);
        EXPECT_EQ(spin->maximum(), 5.0);
        // 0.1 has no exact binary form, hence the tolerant comparison; the limits 0 and 5 can be
        // compared exactly.
        EXPECT_DOUBLE_EQ(spin->singleStep(), 0.1);
        // A QDoubleSpinBox rounds to its decimals, so a stored width keeps two places: 1.2
        // survives a round trip, a third digit would not.
        EXPECT_EQ(spin->decimals(), 2);
        EXPECT_EQ(spin->value(), 0.0);
    }
    // The position in these lists is what gets stored and sent, so items must not be reordered.
    // Cap index 2, for example, has to stay the round cap that the pen test expects.
    const QStringList lineStyles{"Solid Line", "Dash Line", "Dot Line", "Dash Dot Line", "Dash Dot Dot Line"};
    const QStringList caps{"Square Cap", "Flat Cap", "Round Cap"};
    const QStringList joins{"Bevel Join", "Miter Join", "Round Join"};
    // "No Symbol" takes index 0 and the hexagon index 15, the last valid one.
    const QStringList symbols{"No Symbol", "Ellipse", "Rectanle", "Diamond", "Triangle", "Down Triangle",
                              "Up Triangle", "Left Triangle", "Right Triangle", "Cross", "X Cross",
                              "Horizontal Line", "Vertical Line", "Star 1", "Star 2", "Hexagon"};
    const std::pair<const char*, const QStringList*> combos[] = {
        {"lineStyle_I", &lineStyles}, {"lineStyle_dI", &lineStyles}, {"capStyle_I", &caps}, {"capStyle_dI", &caps},
        {"joinStyle_I", &joins}, {"joinStyle_dI", &joins}, {"symbol_I", &symbols}, {"symbol_dI", &symbols},
    };
    for (const auto& [name, items] : combos) {
        auto* combo = child<QComboBox>(dialog, name);
        ASSERT_NE(combo, nullptr);
        // Gathering the texts first lets one comparison catch extra, missing and reordered items
        // alike.
        QStringList shown;
        for (int i = 0; i < combo->count(); ++i)
            shown << combo->itemText(i);
        EXPECT_EQ(shown, *items) << name;
        EXPECT_EQ(combo->currentIndex(), 0) << name;
    }
}

TEST_F(GraphDialogTest, EmptySettingsFileGivesDefaults)
{
    // The fixture has removed the settings file, so the constructor falls back to its defaults.
    GraphDialog dialog(nullptr);
    // The dialog registers the program's compiled-in images.
    EXPECT_FALSE(dialog.windowIcon().pixmap(32, 32).isNull());
    // A path starting with ":/" is looked up in the compiled-in resources; an unregistered image
    // would load as a null pixmap with an empty size.
    EXPECT_EQ(QPixmap(":/images/appIcon").size(), QSize(64, 64));
    EXPECT_EQ(QPixmap(":/images/logo").size(), QSize(256, 72));
    for (const char* name : {"minEdit_I", "maxEdit_I", "minEdit_dI", "maxEdit_dI", "minEdit_U", "maxEdit_U"}) {
        EXPECT_EQ(child<QLineEdit>(dialog, name)->text(), "0") << name;
        EXPECT_FALSE(child<QLineEdit>(dialog, name)->isEnabled()) << name;
    }
    // Connected after construction, so the recorder sees just what changeAll() sends.
    Recorder rec(dialog);
    dialog.changeAll();
    const std::vector<Emission> got = rec.take();
    // Automatic scaling is on, so no fixed limits go out.
    ASSERT_EQ(got.size(), 8u);
    // The order is fixed as well as the set: scaling mode first, lines and antialiasing last. The
    // indexes used below depend on it.
    const std::vector<std::string> expected{"autoScalesChanged", "scalesTypeChanged", "derMethodChanged",
                                            "remPointsChanged",  "gridEnChanged",     "gridMaxIntChanged",
                                            "plotLinesChanged",  "antialiasingChanged"};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(got[i].signal, expected[i]);
    // Mode 2 means automatic and smart scaling together; 1 is automatic without smart, 0 is fixed.
    EXPECT_EQ(got[0].args, QVariantList{2});
    EXPECT_EQ(got[1].args, (QVariantList{false, false, false}));
    // The method goes out counted from 0, so 4 is the fifth button, the one checked by default.
    EXPECT_EQ(got[2].args, QVariantList{4});
    EXPECT_EQ(got[3].args, (QVariantList{0, 0}));
    EXPECT_EQ(got[4].args, (QVariantList{true, true, true, true}));
    EXPECT_EQ(got[5].args, (QVariantList{5, 5, 5, 5, 5, 5}));
    // Entry 6 is plotLinesChanged, and its argument 0 is the pen for I.
    const QPen pen = penArg(got[6], 0);
    EXPECT_EQ(pen.style(), Qt::SolidLine);
    // Qt draws a pen of width 0 as a cosmetic line, one pixel wide at any scale.
    EXPECT_EQ(pen.widthF(), 0.0);
    EXPECT_EQ(pen.capStyle(), Qt::SquareCap);
    EXPECT_EQ(pen.joinStyle(), Qt::BevelJoin);
    EXPECT_EQ(pen.color(), QColor(255, 255, 255, 255));
    EXPECT_EQ(got[6].args.at(1).toInt(), 0);
    // One spin box gives both width and height, so symbols are square: 5 becomes 5 by 5.
    EXPECT_EQ(got[6].args.at(2).toSize(), QSize(5, 5));
    EXPECT_FALSE(got[6].args.at(3).toBool());
    EXPECT_EQ(got[7].args, QVariantList{false});
}

TEST_F(GraphDialogTest, EachWidgetSendsItsWholeGroupOnce)
{
    GraphDialog dialog(nullptr);
    Recorder rec(dialog);
    // The change is held as a function so that it runs in the loop, after the previous case has
    // been checked, and not while the table is built.
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* signal;
        QVariantList args;
    };
    // The helpers capture the dialog by reference and look the widget up at the time of the call.
    auto check = [&](const char* name) { return child<QCheckBox>(dialog, name); };
    auto spin = [&](const char* name) { return child<QSpinBox>(dialog, name); };
    // The cases share one dialog and build on each other, so their order matters. After bottomSpin
    // is set to 7, the leftMinSpin case expects {7, 5, 5, 2, 5, 5}, and the rightSpin case carries
    // both changes on. Smart scaling is switched off before automatic scaling, because fixed
    // scaling disables its box. Scale types are listed as U, I, dI, which puts logBoxI second.
    const std::vector<Case> cases = {
        {"logBoxI", [&] { check("logBoxI")->setChecked(true); }, "scalesTypeChanged", {false, true, false}},
        {"logBoxU", [&] { check("logBoxU")->setChecked(true); }, "scalesTypeChanged", {true, true, false}},
        {"logBoxdI", [&] { check("logBoxdI")->setChecked(true); }, "scalesTypeChanged", {true, true, true}},
        {"smartScaleBox", [&] { check("smartScaleBox")->setChecked(false); }, "autoScalesChanged", {1}},
        {"autoScaleBox", [&] { check("autoScaleBox")->setChecked(false); }, "autoScalesChanged", {0}},
        {"enableXMinBox", [&] { check("enableXMinBox")->setChecked(false); }, "gridEnChanged",
         {true, false, true, true}},
        {"enableYBox", [&] { check("enableYBox")->setChecked(false); }, "gridEnChanged", {true, false, false, true}},
        {"bottomSpin", [&] { spin("bottomSpin")->setValue(7); }, "gridMaxIntChanged", {7, 5, 5, 5, 5, 5}},
        {"leftMinSpin", [&] { spin("leftMinSpin")->setValue(2); }, "gridMaxIntChanged", {7, 5, 5, 2, 5, 5}},
        {"rightSpin", [&] { spin("rightSpin")->setValue(10); }, "gridMaxIntChanged", {7, 5, 5, 2, 10, 5}},
        {"antialiasBox", [&] { check("antialiasBox")->setChecked(true); }, "antialiasingChanged", {true}},
        {"remStartPointBox", [&] { spin("remStartPointBox")->setValue(3); }, "remPointsChanged", {3, 0}},
        {"remEndPointBox", [&] { spin("remEndPointBox")->setValue(4); }, "remPointsChanged", {3, 4}},
    };
    for (const Case& c : cases) {
        c.change();
        // Taking the list after each change keeps one case's signal from being counted in the
        // next.
        const std::vector<Emission> got = rec.take();
        // One change must give one signal; the assertion also guards the index below.
        ASSERT_EQ(got.size(), 1u) << c.what;
        EXPECT_EQ(got[0].signal, c.signal) << c.what;
        EXPECT_EQ(got[0].args, c.args) << c.what;
    }
    // Fixed scaling enabled the edits; smart scaling no longer matters.
    EXPECT_FALSE(check("smartScaleBox")->isEnabled());
    EXPECT_TRUE(child<QLineEdit>(dialog, "minEdit_U")->isEnabled());
}

TEST_F(GraphDialogTest, LineWidgetsSendBothPens)
{
    GraphDialog dialog(nullptr);
    Recorder rec(dialog);
    child<QComboBox>(dialog, "capStyle_I")->setCurrentIndex(2);
    child<QComboBox>(dialog, "joinStyle_I")->setCurrentIndex(1);
    child<QComboBox>(dialog, "lineStyle_dI")->setCurrentIndex(4);
    child<QDoubleSpinBox>(dialog, "lineWidth_dI")->setValue(1.5);
    child<QComboBox>(dialog, "symbol_dI")->setCurrentIndex(3);
    child<QSpinBox>(dialog, "symbolSize_I")->setValue(9);
    child<QCheckBox>(dialog, "fit_dI")->setChecked(true);
    const std::vector<Emission> got = rec.take();
    ASSERT_EQ(got.size(), 7u);
    for (const Emission& e : got)
        EXPECT_EQ(e.signal, "plotLinesChanged");
    // The last emission carries the sum of all seven changes; earlier ones hold a partial state.
    const Emission& last = got.back();
    EXPECT_EQ(penArg(last, 0).capStyle(), Qt::RoundCap);
    EXPECT_EQ(penArg(last, 0).joinStyle(), Qt::MiterJoin);
    EXPECT_EQ(penArg(last, 0).style(), Qt::SolidLine);
    EXPECT_EQ(last.args.at(2).toSize(), QSize(9, 9));
    EXPECT_FALSE(last.args.at(3).toBool());
    EXPECT_EQ(penArg(last, 4).style(), Qt::DashDotDotLine);
    EXPECT_DOUBLE_EQ(penArg(last, 4).widthF(), 1.5);
    EXPECT_EQ(last.args.at(5).toInt(), 3);
    EXPECT_EQ(last.args.at(6).toSize(), QSize(5, 5));
    EXPECT_TRUE(last.args.at(7).toBool());

    // "Set Default" reports each reset on the way, then the final state once more.
    child<QPushButton>(dialog, "buttonDefault")->click();
    std::vector<Emission> reset = rec.take();
    // How many signals come on the way depends on how many widgets differ from their defaults, so
    // just the two closing ones are relied on. The check also keeps the index size() - 2 in range.
    ASSERT_GE(reset.size(), 2u);
    EXPECT_EQ(reset.back().signal, "antialiasingChanged");
    const Emission& finalLines = reset[reset.size() - 2];
    EXPECT_EQ(finalLines.signal, "plotLinesChanged");
    EXPECT_EQ(penArg(finalLines, 0).capStyle(), Qt::SquareCap);
    EXPECT_EQ(penArg(finalLines, 4).style(), Qt::SolidLine);
    EXPECT_EQ(penArg(finalLines, 4).widthF(), 0.0);
    EXPECT_EQ(finalLines.args.at(5).toInt(), 0);
    EXPECT_FALSE(finalLines.args.at(7).toBool());

    // Everything is at its default now, so no widget changes and the two closing signals remain,
    // sent whether or not there was anything to reset.
    child<QPushButton>(dialog, "buttonDefault")->click();
    reset = rec.take();
    ASSERT_EQ(reset.size(), 2u);
    EXPECT_EQ(reset[0].signal, "plotLinesChanged");
    EXPECT_EQ(reset[1].signal, "antialiasingChanged");
    EXPECT_EQ(reset[1].args, QVariantList{false});
}

TEST_F(GraphDialogTest, RadioClickSendsNewMethodTwice)
{
    GraphDialog dialog(nullptr);
    Recorder rec(dialog);
    // Choosing a radio button changes two of them, the old one going off and the new one coming
    // on. Two emissions are expected, and both must already carry the new method, 2 for the third
    // button; the old 4 must not appear in between.
    child<QRadioButton>(dialog, "derM3Button")->click();
    const std::vector<Emission> got = rec.take();
    ASSERT_EQ(got.size(), 2u);
    for (const Emission& e : got) {
        EXPECT_EQ(e.signal, "derMethodChanged");
        EXPECT_EQ(e.args, QVariantList{2});
    }
}

TEST_F(GraphDialogTest, ScaleEditsReportFinishedCLocaleNumbersOnly)
{
    // A desktop with a decimal comma must not change how limits are typed.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    GraphDialog dialog(nullptr);
    QLocale::setDefault(QLocale::c());
    Recorder rec(dialog);
    auto* autoBox = child<QCheckBox>(dialog, "autoScaleBox");
    auto* minU = child<QLineEdit>(dialog, "minEdit_U");
    auto* maxI = child<QLineEdit>(dialog, "maxEdit_I");

    // The slot is called directly because the edits are disabled in this state and could not be
    // typed into.
    QMetaObject::invokeMethod(&dialog, "changeScales");
    EXPECT_TRUE(rec.take().empty()) << "automatic scaling sends no limits";

    autoBox->setChecked(false);
    // Discards the signal of the switch to fixed scaling, so that the next check sees setScales()
    // alone.
    rec.take();
    dialog.setScales(-10, 90, 0, 2.5e-6, 0, 1);
    EXPECT_TRUE(rec.take().empty()) << "text set by the program sends nothing";
    EXPECT_EQ(maxI->text(), "2.5e-06");

    // The cast gives null for another kind of validator as well as for none, so the assertion
    // covers both.
    const auto* validator = qobject_cast<const QDoubleValidator*>(minU->validator());
    ASSERT_NE(validator, nullptr);
    EXPECT_EQ(validator->bottom(), -1000000.0);
    EXPECT_EQ(validator->top(), 1000000.0);
    EXPECT_EQ(validator->decimals(), 6);
    // The comma is refused both as a decimal sign and after a group point. Exponents pass, so 2e-7
    // is accepted although the validator is set to 6 decimals, and 2000000 fails for lying above
    // the top of 1000000.
    const std::pair<const char*, bool> inputs[] = {{"1.5", true}, {"-12.25", true}, {"1,5", false},
                                                   {"1.000,5", false}, {"2e-7", true}, {"2000000", false}};
    for (const auto& [text, accepted] : inputs) {
        // validate() takes its text and position by non-const reference, so both need variables of
        // their own.
        QString s = QString::fromLatin1(text);
        int pos = 0;
        EXPECT_EQ(validator->validate(s, pos) == QValidator::Acceptable, accepted) << text;
    }

    // Empties the edit so that the typed digits do not join the -10 already there. Setting the
    // text does not count as a finished edit, so nothing is sent yet.
    minU->setText(QString());
    QTest::keyClicks(minU, "-12.5");
    // Return finishes the edit. A QLineEdit with a validator reports that when the text is
    // acceptable, so half-typed input such as "-" is not sent.
    QTest::keyClick(minU, Qt::Key_Return);
    std::vector<Emission> got = rec.take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].signal, "scalesChanged");
    // One edit sends all six limits. The other five are those given to setScales(), read back from
    // the shown text: "2.5e-06" returns as 2.5e-6.
    EXPECT_EQ(got[0].args, (QVariantList{-12.5, 90.0, 0.0, 2.5e-6, 0.0, 1.0}));

    // Text that is not a finite number in C notation counts as 0, while blanks around a number are
    // ignored. The same rule explains the zeros shown for nan and inf in a settings file.
    EXPECT_DOUBLE_EQ(graphdialogvalues::scaleFromText("1,5"), 0.0);
    EXPECT_DOUBLE_EQ(graphdialogvalues::scaleFromText("nan"), 0.0);
    EXPECT_DOUBLE_EQ(graphdialogvalues::scaleFromText("inf"), 0.0);
    EXPECT_DOUBLE_EQ(graphdialogvalues::scaleFromText(" 1.5 "), 1.5);
}

TEST_F(GraphDialogTest, SetRemPointsClampsAndSendsOnlyChanges)
{
    GraphDialog dialog(nullptr);
    Recorder rec(dialog);
    // The start is limited to 100, the top of its spin box. The two boxes are set one after the
    // other and each reports the pair, so the first signal still shows the old end of 0.
    dialog.setRemPoints(150, 3);
    std::vector<Emission> got = rec.take();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].args, (QVariantList{100, 0}));
    EXPECT_EQ(got[1].args, (QVariantList{100, 3}));
    // Both values are already in place, so the spin boxes do not change and nothing is sent.
    dialog.setRemPoints(100, 3);
    EXPECT_TRUE(rec.take().empty());
}

TEST_F(GraphDialogTest, ReturnInABoxOnlyFinishesTheEdit)
{
    // Return finishes a typed value; it must not press a button of the
    // dialog as well ("Set Default" would undo the value just typed).
    GraphDialog dialog(nullptr);
    // The dialog has to be shown, since visibility is checked after each Return to prove that the
    // key did not close it.
    dialog.open();
    auto* tabs = child<QTabWidget>(dialog, "dialogTab");
    // Page 2 holds the line settings, so the width box is on the visible page while it receives
    // keys.
    tabs->setCurrentIndex(2);
    auto* width = child<QDoubleSpinBox>(dialog, "lineWidth_I");
    // Selecting the old text makes the typed digits replace it instead of being inserted into it.
    width->selectAll();
    QTest::keyClicks(width, "2.5");
    QTest::keyClick(width, Qt::Key_Return);
    // A press of "Set Default" would have put the width back to 0.
    EXPECT_DOUBLE_EQ(width->value(), 2.5);
    EXPECT_TRUE(dialog.isVisible());

    tabs->setCurrentIndex(0);
    // The limits are disabled under automatic scaling and take no typed keys. The recorder is
    // created afterwards, so the mode switch is not counted.
    child<QCheckBox>(dialog, "autoScaleBox")->setChecked(false);
    Recorder rec(dialog);
    auto* maxU = child<QLineEdit>(dialog, "maxEdit_U");
    maxU->setText(QString());
    QTest::keyClicks(maxU, "70");
    QTest::keyClick(maxU, Qt::Key_Return);
    const std::vector<Emission> got = rec.take();
    // The single signal is the finished limit; a reset would have added plotLinesChanged and
    // antialiasingChanged.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].signal, "scalesChanged");
    EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open beside the plot";
    // Checked again because the second Return, pressed in a line edit, could have reached the
    // reset button as well.
    EXPECT_DOUBLE_EQ(width->value(), 2.5);
}

TEST_F(GraphDialogTest, CloseHidesAndOpenShowsWithoutModality)
{
    GraphDialog dialog(nullptr);
    dialog.open();
    EXPECT_TRUE(dialog.isVisible());
    // QDialog::open() by itself makes a dialog window-modal, so this holds the dialog to its own
    // behaviour: the plot window stays usable beside it.
    EXPECT_FALSE(dialog.isModal());
    child<QPushButton>(dialog, "buttonClose")->click();
    // Closing hides the dialog without destroying it, so it can still be queried here.
    EXPECT_FALSE(dialog.isVisible());
}


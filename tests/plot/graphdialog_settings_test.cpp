// The graph dialog's settings group "GraphDialog": every key and default,
// the round trip through a data file, and values that need taming.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>

#include <algorithm>
#include <vector>

#include "graphdialog.h"
#include "graphdialog_recorder.h"
#include "ini_groups.h"

namespace {

const char* const kGroup = "GraphDialog";

// Every key of the group with a value different from its default.
const std::vector<std::pair<const char*, QVariant>>& changedValues()
{
    // The page and the geometry are left out because a data file does not apply them. Values stay
    // inside the ranges of their widgets, such as 8 for a spin box that ends at 10, since a
    // clamped value would come back different and break the round trip.
    static const std::vector<std::pair<const char*, QVariant>> values = {
        {"min_I", -1e-6}, {"max_I", 3.5e-6}, {"logBoxI", true}, {"min_dI", -0.25}, {"max_dI", 12.5},
        {"logBoxdI", true}, {"min_U", -20.0}, {"max_U", 150.0}, {"logBoxU", true}, {"autoScale", false},
        {"smartScale", false}, {"gridXMaj", false}, {"gridXMin", false}, {"gridYMaj", false}, {"gridYMin", false},
        {"maxMajBottom", 2}, {"maxMinBottom", 3}, {"maxMajLeft", 4}, {"maxMinLeft", 6}, {"maxMajRight", 7},
        {"maxMinRight", 8}, {"lineStyle_I", 1}, {"lineWidth_I", 1.2}, {"capStyle_I", 2}, {"joinStyle_I", 1},
        {"symbol_I", 15}, {"symbolSize_I", 11}, {"fit_I", true}, {"lineStyle_dI", 4}, {"lineWidth_dI", 2.5},
        {"capStyle_dI", 1}, {"joinStyle_dI", 2}, {"symbol_dI", 2}, {"symbolSize_dI", 20}, {"fit_dI", true},
        {"antialiasBox", true}, {"derMethod", 1}, {"remStart", 7}, {"remEnd", 9},
    };
    return values;
}

} // namespace

TEST_F(GraphDialogSettingsTest, EmptyOwnFileWritesEveryKeyWithItsDefault)
{
    {
        GraphDialog dialog(nullptr);
    } // the destructor stores the group in the program's settings file
    const QVariantMap stored = readGroup("veltor.ini", kGroup);
    const std::vector<std::pair<const char*, QVariant>> defaults = {
        {"dialogTab", 0}, {"min_I", 0.0}, {"max_I", 0.0}, {"logBoxI", false}, {"min_dI", 0.0}, {"max_dI", 0.0},
        {"logBoxdI", false}, {"min_U", 0.0}, {"max_U", 0.0}, {"logBoxU", false}, {"autoScale", true},
        {"smartScale", true}, {"gridXMaj", true}, {"gridXMin", true}, {"gridYMaj", true}, {"gridYMin", true},
        {"maxMajBottom", 5}, {"maxMinBottom", 5}, {"maxMajLeft", 5}, {"maxMinLeft", 5}, {"maxMajRight", 5},
        {"maxMinRight", 5}, {"lineStyle_I", 0}, {"lineWidth_I", 0.0}, {"capStyle_I", 0}, {"joinStyle_I", 0},
        {"symbol_I", 0}, {"symbolSize_I", 5}, {"fit_I", false}, {"lineStyle_dI", 0}, {"lineWidth_dI", 0.0},
        {"capStyle_dI", 0}, {"joinStyle_dI", 0}, {"symbol_dI", 0}, {"symbolSize_dI", 5}, {"fit_dI", false},
        {"antialiasBox", false}, {"derMethod", 4}, {"remStart", 0}, {"remEnd", 0},
    };
    // The extra one is the geometry: 40 defaults make 41 keys. A key added to the group fails
    // here, a missing one is named in the loop.
    EXPECT_EQ(stored.size(), int(defaults.size()) + 1);
    EXPECT_TRUE(stored.contains("geometry"));
    for (const auto& [key, value] : defaults) {
        // Without this check a missing key would read as an invalid QVariant, whose false or 0
        // equals many of the defaults.
        ASSERT_TRUE(stored.contains(key)) << key;
        // INI files hold text: compare as the type the key is read back as.
        if (value.type() == QVariant::Bool)
            EXPECT_EQ(stored[key].toBool(), value.toBool()) << key;
        else if (value.type() == QVariant::Double)
            EXPECT_EQ(stored[key].toDouble(), value.toDouble()) << key;
        else
            EXPECT_EQ(stored[key].toInt(), value.toInt()) << key;
    }
}

TEST_F(GraphDialogSettingsTest, DataFileRoundTripKeepsGeometryAndPageFromOwnFile)
{
    const QString dataFile = QStringLiteral("measurement.vdf");
    writeGroup(dataFile, kGroup, changedValues());
    {
        // The scope ends the QSettings object, whose destructor writes the pending key before the
        // dialog reads the file.
        QSettings dataSettings(dataFile, QSettings::IniFormat);
        dataSettings.setValue("GraphDialog/dialogTab", 3);
    }
    GraphDialog source(nullptr);
    // A size other than the form's 347 by 477, so that a restored placement can be told from a
    // fresh one.
    source.resize(400, 520);
    source.readSettings(dataFile);
    EXPECT_EQ(child<QTabWidget>(source, "dialogTab")->currentIndex(), 0) << "a data file never turns the page";
    EXPECT_EQ(child<QLineEdit>(source, "maxEdit_I")->text(), "3.5e-06");
    // The stored method counts from 0, so 1 selects the second button.
    EXPECT_TRUE(child<QRadioButton>(source, "derM2Button")->isChecked());

    const QString copy = QStringLiteral("copy.vdf");
    source.writeSettings(copy);
    const QVariantMap stored = readGroup(copy, kGroup);
    for (const auto& [key, value] : changedValues()) {
        ASSERT_TRUE(stored.contains(key)) << key;
        // Comparing text covers the written form as well, with flags as "true" or "false".
        EXPECT_EQ(stored[key].toString(), value.toString()) << key;
    }

    // The copy holds the source's placement; a data file never moves or
    // resizes the dialog, only the program's own file does.
    GraphDialog target(nullptr);
    // A third size: neither the form's own nor the 400 by 520 held in the copy, so any move
    // towards either would show.
    target.resize(360, 490);
    target.readSettings(copy);
    EXPECT_EQ(target.size(), QSize(360, 490));
    // Taken before the target saves over the same file; the count compared at the end shows that a
    // second save neither adds nor drops keys.
    const QVariantMap again = readGroup(copy, kGroup);
    target.writeSettings(copy);
    for (const auto& [key, value] : changedValues())
        EXPECT_EQ(readGroup(copy, kGroup)[key].toString(), value.toString()) << key;
    EXPECT_EQ(again.size(), readGroup(copy, kGroup).size());

    // Without a file name the group goes to the program's own file. Source and target are still
    // alive, so their destructors have not stored anything there; this call supplies the size the
    // next constructor restores.
    source.writeSettings(QString());
    GraphDialog fromOwnFile(nullptr);
    EXPECT_EQ(fromOwnFile.size(), QSize(400, 520));
}

TEST_F(GraphDialogSettingsTest, OwnFileRestoresPage)
{
    // The file has to exist before the dialog does, since the page is restored during
    // construction.
    writeGroup("veltor.ini", kGroup, {{"dialogTab", 2}});
    GraphDialog dialog(nullptr);
    EXPECT_EQ(child<QTabWidget>(dialog, "dialogTab")->currentIndex(), 2);
}

TEST_F(GraphDialogSettingsTest, OutOfRangeAndNonFiniteValuesAreTamed)
{
    {
        // Written as raw text so that spellings such as nan and 1.50 reach the reader unchanged.
        // The scope closes the file before it is read.
        QFile file("odd.vdf");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[GraphDialog]\nmaxMajBottom=25\nremStart=500\nsymbolSize_I=0\nsymbol_dI=20\nderMethod=9\n"
                   "min_U=nan\nmax_U=inf\nmax_I=-inf\nlineWidth_I=nan\nmin_dI=1.50\n");
    }
    GraphDialog dialog(nullptr);
    dialog.readSettings("odd.vdf");
    // Numbers outside a spin box's range end at its nearest limit: 25 becomes 10, 500 becomes 100
    // and a symbol size of 0 becomes 1.
    EXPECT_EQ(child<QSpinBox>(dialog, "bottomSpin")->value(), 10);
    EXPECT_EQ(child<QSpinBox>(dialog, "remStartPointBox")->value(), 100);
    EXPECT_EQ(child<QSpinBox>(dialog, "symbolSize_I")->value(), 1);
    // The list has 16 symbols, indexes 0 to 15, so 20 leaves the combo without a current item.
    EXPECT_EQ(child<QComboBox>(dialog, "symbol_dI")->currentIndex(), -1);
    EXPECT_TRUE(child<QRadioButton>(dialog, "derM5Button")->isChecked());
    // Both nan and the two infinities turn into 0 before they are shown.
    EXPECT_EQ(child<QLineEdit>(dialog, "minEdit_U")->text(), "0");
    EXPECT_EQ(child<QLineEdit>(dialog, "maxEdit_U")->text(), "0");
    EXPECT_EQ(child<QLineEdit>(dialog, "maxEdit_I")->text(), "0");
    // The limit is parsed and printed again, not copied as text, so 1.50 loses its last zero.
    EXPECT_EQ(child<QLineEdit>(dialog, "minEdit_dI")->text(), "1.5");
    EXPECT_EQ(child<QDoubleSpinBox>(dialog, "lineWidth_I")->value(), 0.0);

    // A combo without a current item gives no pen at all for the line style.
    Recorder rec(dialog);
    // Invoking by name goes through the meta-object system, which works whatever the slot's access
    // level.
    QMetaObject::invokeMethod(&dialog, "changePlotLines");
    const std::vector<Emission> got = rec.take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].args.at(5).toInt(), -1);

    // The same two fallbacks from the other side: a method below the range, and a line style past
    // the five items. Style index 0 gives Qt::SolidLine, while no current item gives Qt::NoPen.
    writeGroup("odd.vdf", kGroup, {{"derMethod", -1}, {"lineStyle_I", 7}});
    dialog.readSettings("odd.vdf");
    EXPECT_TRUE(child<QRadioButton>(dialog, "derM5Button")->isChecked());
    QMetaObject::invokeMethod(&dialog, "changePlotLines");
    // Reading the file may have recorded signals too; the last entry belongs to the explicit call.
    EXPECT_EQ(penArg(rec.take().back(), 0).style(), Qt::NoPen);
}

TEST_F(GraphDialogSettingsTest, ReadingEmitsThroughChangedWidgetsOnly)
{
    GraphDialog dialog(nullptr);
    Recorder rec(dialog);
    // Three changes, two signals: the grid box and the spin box report themselves, but a limit
    // written into an edit by the program is silent, and automatic scaling is on anyway.
    writeGroup("file.vdf", kGroup, {{"gridXMaj", false}, {"remEnd", 4}, {"min_U", 5.0}});
    dialog.readSettings("file.vdf");
    const std::vector<Emission> got = rec.take();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].signal, "gridEnChanged");
    EXPECT_EQ(got[1].signal, "remPointsChanged");
    EXPECT_EQ(got[1].args, (QVariantList{0, 4}));
}

TEST_F(GraphDialogSettingsTest, StoredFixedScalingSendsItsOwnLimits)
{
    // The plot answers a switch to fixed scaling by writing its axes into
    // the edits; limits that came with the settings must still be the ones
    // sent, and the ones shown.
    const KeyValues fixedGroup = {{"autoScale", false}, {"min_U", 5.0},  {"max_U", 50.0}, {"min_I", -2.0},
                                  {"max_I", 3.0},       {"min_dI", -7.0}, {"max_dI", 9.0}};
    // Signal order, not file order: minimum and maximum for U, then I, then dI.
    const QVariantList stored = {5.0, 50.0, -2.0, 3.0, -7.0, 9.0};
    for (bool atStart : {true, false}) {
        SCOPED_TRACE(atStart ? "restored at start" : "read from a data file");
        // The dialog of the first pass stores fixed scaling when it is destroyed. Left in place,
        // that file would start the second dialog in fixed mode, and reading the data file would
        // no longer switch anything.
        QFile::remove("veltor.ini");
        if (atStart)
            writeGroup("veltor.ini", kGroup, fixedGroup);
        else
            writeGroup("file.vdf", kGroup, fixedGroup);
        GraphDialog dialog(nullptr);
        // Plays the part of the plot. It is connected before the recorder, and Qt calls slots in
        // connection order, so the edits already hold 0 and 1000 when the recorder sees the
        // switch.
        QObject::connect(&dialog, &GraphDialog::autoScalesChanged, &dialog, [&dialog](char mode) {
            if (mode == 0)
                dialog.setScales(0, 1000, 0, 1000, 0, 1000);
        });
        Recorder rec(dialog);
        // Signals sent during construction reach nobody, as nothing is connected yet; changeAll()
        // sends the restored state afterwards.
        if (atStart)
            dialog.changeAll();
        else
            dialog.readSettings("file.vdf");
        std::vector<Emission> sent = rec.take();
        sent.erase(std::remove_if(sent.begin(), sent.end(),
                                  [](const Emission& e) { return e.signal != "scalesChanged"; }),
                   sent.end());
        // Exactly one: sending the plot's 0 to 1000 first and the stored limits afterwards would
        // also fail.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].args, stored);
        EXPECT_EQ(child<QLineEdit>(dialog, "maxEdit_U")->text().toStdString(), "50");
        EXPECT_EQ(child<QLineEdit>(dialog, "minEdit_dI")->text().toStdString(), "-7");
    }
}

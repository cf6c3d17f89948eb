// The reduced bottom frame's copies, found in the form by name (X_2 beside
// X): each follows its main control and the main follows it, a restore's
// copy reaches every one without a signal, and only the sweep's copies are
// locked during a scan.
#include "mainwin_form_fixture.h"
#include "mirrorpairs.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The pairs are looked up by object name and not listed by hand, so a copy added to the form joins
// the tests without an edit here. The price is that renaming a widget can drop its pair, which the
// counts in the first test bring to light.
class MirrorPairsTest : public MainWinFormTest {
protected:
    // The form's value widgets X_2 whose main control X is of the same kind.
    template <class Widget>
    std::vector<std::pair<Widget*, Widget*>> pairs() const
    {
        std::vector<std::pair<Widget*, Widget*>> found;
        // The search goes through the whole widget tree, so for QLineEdit it also meets the
        // editors inside the spin boxes. Their names lack the _2 ending, and the next check skips
        // them.
        for (Widget* copy : window.findChildren<Widget*>()) {
            const QString name = copy->objectName();
            if (!name.endsWith(QStringLiteral("_2")))
                continue;
            // Cutting two characters turns vaStartSpin_2 into vaStartSpin. The typed lookup gives
            // null when no widget of that name and kind exists, and such a copy is left out.
            if (auto* main = window.findChild<Widget*>(name.chopped(2)))
                found.emplace_back(main, copy);
        }
        return found;
    }
};

TEST_F(MirrorPairsTest, EveryCopyAndItsMainFollowEachOther)
{
    mirrorpairs::keepEqual(ui);
    const auto doubles = pairs<QDoubleSpinBox>();
    const auto ints = pairs<QSpinBox>();
    const auto combos = pairs<QComboBox>();
    const auto edits = pairs<QLineEdit>();
    // The loops below would pass without checking anything if the name search found no pairs, so
    // the numbers are fixed first. Adding or removing a copy in the form means changing them.
    EXPECT_EQ(doubles.size(), 8u);
    EXPECT_EQ(ints.size(), 3u);
    EXPECT_EQ(combos.size(), 1u);
    EXPECT_EQ(edits.size(), 1u);
    for (const auto& [main, copy] : doubles) {
        // Both directions are driven in turn, as a link from main to copy says nothing about the
        // way back.
        for (auto [from, to] : {std::pair{main, copy}, std::pair{copy, main}}) {
            // Setting a spin box to the value it already has emits no valueChanged, so the new
            // value must differ from the present one. The two ends of the range also test the
            // limits: if a main at 0 jumps to 100 and its copy ends at 50, the copy is clamped and
            // the comparison fails.
            from->setValue(from->value() == from->minimum() ? from->maximum() : from->minimum());
            EXPECT_EQ(to->value(), from->value()) << from->objectName().toStdString();
        }
    }
    for (const auto& [main, copy] : ints) {
        for (auto [from, to] : {std::pair{main, copy}, std::pair{copy, main}}) {
            from->setValue(from->value() == from->minimum() ? from->maximum() : from->minimum());
            EXPECT_EQ(to->value(), from->value()) << from->objectName().toStdString();
        }
    }
    for (const auto& [main, copy] : combos) {
        // Toggling between index 0 and 1 needs a second entry, so the test stops here if there is
        // none.
        ASSERT_GT(main->count(), 1);
        for (auto [from, to] : {std::pair{main, copy}, std::pair{copy, main}}) {
            from->setCurrentIndex(from->currentIndex() == 0 ? 1 : 0);
            EXPECT_EQ(to->currentIndex(), from->currentIndex()) << from->objectName().toStdString();
        }
    }
    for (const auto& [main, copy] : edits) {
        main->setText(QStringLiteral("2.5E6"));
        EXPECT_EQ(copy->text(), QStringLiteral("2.5E6"));
        // A second, different text is needed, because setting the same one again would emit no
        // textChanged and prove nothing about the way back.
        copy->setText(QStringLiteral("3E6"));
        EXPECT_EQ(main->text(), QStringLiteral("3E6"));
    }
}

TEST_F(MirrorPairsTest, ARestoresCopyReachesEveryCopySilently)
{
    // A QSignalSpy is a QObject and can be neither copied nor moved, so the vector holds pointers
    // to the spies.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const auto& [main, copy] : pairs<QDoubleSpinBox>()) {
        // keepEqual is not called in this test, so moving the main controls leaves the copies
        // behind until copyAll runs.
        main->setValue(main->minimum() + 1.0);
        spies.push_back(std::make_unique<QSignalSpy>(copy, qOverload<double>(&QDoubleSpinBox::valueChanged)));
    }
    for (const auto& [main, copy] : pairs<QSpinBox>()) {
        main->setValue(main->minimum() + 1);
        spies.push_back(std::make_unique<QSignalSpy>(copy, qOverload<int>(&QSpinBox::valueChanged)));
    }
    ui.traceAvgBox->setCurrentIndex(1);
    spies.push_back(std::make_unique<QSignalSpy>(ui.traceAvgBox_2, qOverload<int>(&QComboBox::currentIndexChanged)));
    ui.fluxIonConstant->setText(QStringLiteral("4E6"));
    spies.push_back(std::make_unique<QSignalSpy>(ui.fluxIonConstant_2, &QLineEdit::textChanged));

    // The spies are in place by now, so a signal sent by a copy during this call is counted.
    mirrorpairs::copyAll(ui);
    for (const auto& [main, copy] : pairs<QDoubleSpinBox>())
        EXPECT_EQ(copy->value(), main->value()) << copy->objectName().toStdString();
    for (const auto& [main, copy] : pairs<QSpinBox>())
        EXPECT_EQ(copy->value(), main->value()) << copy->objectName().toStdString();
    EXPECT_EQ(ui.traceAvgBox_2->currentIndex(), 1);
    EXPECT_EQ(ui.fluxIonConstant_2->text(), QStringLiteral("4E6"));
    // A silent copy matters because a signal from a copy would set off whatever is connected to
    // it, including the link back to its main control.
    for (const auto& spy : spies)
        EXPECT_EQ(spy->count(), 0);
}

TEST_F(MirrorPairsTest, OnlyTheSweepsCopiesFollowTheSweepAndLockDuringAScan)
{
    // Five of the eight double spin boxes belong to the sweep. The va group has start, step and
    // end, the vb and vc groups just their start.
    const std::vector<QDoubleSpinBox*> sweepCopies = {ui.vaStartSpin_2, ui.vbStartSpin_2, ui.vcStartSpin_2,
                                                      ui.vaStepSpin_2, ui.vaEndSpin_2};
    // Each main control is moved first, so that a copy left alone by copySweep can be told from
    // one that was set.
    for (const auto& [main, copy] : pairs<QDoubleSpinBox>())
        main->setValue(main->minimum() + 1.0);
    mirrorpairs::copySweep(ui);
    mirrorpairs::setSweepCopiesEnabled(ui, false);
    for (const auto& [main, copy] : pairs<QDoubleSpinBox>()) {
        const bool inSweep = std::find(sweepCopies.begin(), sweepCopies.end(), copy) != sweepCopies.end();
        // Comparing with inSweep checks both sides at once: the five must have taken the new
        // value, and the other three must not. The latter relies on their values in the form
        // differing from minimum plus one.
        EXPECT_EQ(copy->value() == main->value(), inSweep) << copy->objectName().toStdString();
        EXPECT_EQ(copy->isEnabled(), !inSweep) << copy->objectName().toStdString();
    }
    // Unlocking is checked too, since the copies must be usable again after a scan.
    mirrorpairs::setSweepCopiesEnabled(ui, true);
    for (QDoubleSpinBox* copy : sweepCopies)
        EXPECT_TRUE(copy->isEnabled()) << copy->objectName().toStdString();
}

} // namespace

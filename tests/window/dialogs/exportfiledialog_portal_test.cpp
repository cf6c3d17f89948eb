// The export dialog on a desktop whose theme offers native file dialogs
// (this program runs under the desktop-portal theme): the options panel
// needs Qt's own dialog, whose grid layout it extends.
#include <gtest/gtest.h>

#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QScreen>

#include "dialog_settings_support.h"
#include "exportfiledialog.h"

#include <algorithm>

namespace {

using ExportFileDialogPortalTest = FreshSettings;

} // namespace

TEST_F(ExportFileDialogPortalTest, ThemeWouldGiveANativeDialogWithoutLayout)
{
    // Without this the test below would prove nothing.
    QFileDialog plain(nullptr, QStringLiteral("plain"));
    EXPECT_EQ(plain.layout(), nullptr);
}

TEST_F(ExportFileDialogPortalTest, OptionsPanelLivesInQtsOwnDialog)
{
    ExportFileDialog dialog(nullptr);
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    ASSERT_NE(grid, nullptr);
    QPushButton* button = child<QPushButton>(dialog, "detailsButton");
    QGroupBox* panel = child<QGroupBox>(dialog, "optionsBox");
    EXPECT_GE(grid->indexOf(button), 0);
    EXPECT_GE(grid->indexOf(panel), 0);

    DialogScript script;
    script.then([&](QWidget* modal) {
        EXPECT_EQ(modal, &dialog);
        const int hiddenHeight = dialog.height();
        const int tallest = dialog.screen()->availableGeometry().height() -
                            (dialog.frameGeometry().height() - dialog.height());
        button->click();
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(dialog.height(), std::min(hiddenHeight + panel->sizeHint().height() + 6, tallest));
        button->click();
        EXPECT_FALSE(panel->isVisible());
        EXPECT_EQ(dialog.height(), hiddenHeight);
        dialog.reject();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(script.stepsLeft(), 0u) << "no modal dialog";
}

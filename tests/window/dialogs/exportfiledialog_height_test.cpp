// The export dialog's height as its options panel is shown and hidden, as a
// table of heights, panel heights and screens.
#include "exportfiledialog.h"

#include <gtest/gtest.h>

TEST(ExportFileDialogHeight, ShownAddsThePanelUpToTheScreen)
{
    const struct {
        int height, panel, tallest;
        int shownHeight;
    } cases[] = {
        {415, 305, 1176, 720}, // room enough
        {720, 305, 976, 976},  // a 1000 px screen: to its edge, not 1025
        {976, 305, 976, 976},  // already as tall as the screen
        {1100, 305, 976, 1100}, // never shrinks the dialog itself
        {233, 325, 596, 558},
        {233, 0, 596, 233},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " + " << c.panel << " within " << c.tallest);
        EXPECT_EQ(ExportFileDialog::heightWithPanelShown(c.height, c.panel, c.tallest), c.shownHeight);
    }
}

TEST(ExportFileDialogHeight, HiddenTakesBackWhatShowingAdded)
{
    const struct {
        int height, panel, added;
        int hiddenHeight;
    } cases[] = {
        {720, 305, 305, 415},
        {976, 305, 256, 720}, // shown against the screen's edge
        {976, 305, 0, 976},
        {720, 305, -1, 415},  // shown by a settings read: the panel's height
        {976, 305, -1, 671},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " - panel " << c.panel << ", added " << c.added);
        EXPECT_EQ(ExportFileDialog::heightWithPanelHidden(c.height, c.panel, c.added), c.hiddenHeight);
    }
}

TEST(ExportFileDialogHeight, ShownThenHiddenGivesTheHeightBack)
{
    for (const int height : {233, 415, 600, 720, 976}) {
        for (const int tallest : {596, 976, 1176}) {
            if (height > tallest)
                continue;
            const int withPanel = ExportFileDialog::heightWithPanelShown(height, 305, tallest);
            EXPECT_LE(withPanel, tallest);
            EXPECT_EQ(ExportFileDialog::heightWithPanelHidden(withPanel, 305, withPanel - height), height) << height << " within " << tallest;
        }
    }
}

TEST(ExportFileDialogHeight, FittedToTheScreen)
{
    EXPECT_EQ(ExportFileDialog::heightFitted(1025, 976), 976);
    EXPECT_EQ(ExportFileDialog::heightFitted(976, 976), 976);
    EXPECT_EQ(ExportFileDialog::heightFitted(415, 976), 415);
}

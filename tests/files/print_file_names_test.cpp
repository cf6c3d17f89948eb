// Names the print dialogs propose: the last printed file's folder and base
// name with the dialog's own suffix.
#include <gtest/gtest.h>

#include "printfilenames.h"

TEST(PrintFileNames, EachDialogProposesTheLastNameWithItsOwnSuffix)
{
    struct Case {
        const char* lastPrinted;
        const char* suffix;
        const char* proposed;
    };
    const Case cases[] = {
        {"/data/old.pdf", "svg", "/data/old.svg"},
        {"/data/old.svg", "pdf", "/data/old.pdf"},
        {"/data/old.pdf", "pdf", "/data/old.pdf"},
        {"/data/old.svg", "svg", "/data/old.svg"},
        // The other output's suffix in any case; the dialog's own kept as
        // written.
        {"/data/OLD.PDF", "svg", "/data/OLD.svg"},
        {"/data/Old.Svg", "pdf", "/data/Old.pdf"},
        {"/data/old.PDF", "pdf", "/data/old.PDF"},
        // Only the last suffix is the output's; dotted folders stay.
        {"/2026.12.18/run.3.pdf", "svg", "/2026.12.18/run.3.svg"},
        {"old.pdf", "svg", "old.svg"},
        // A folder, a name without a suffix or with another one: as it is.
        {"/home/lab/data", "svg", "/home/lab/data"},
        {"/home/lab/2026.12.18", "pdf", "/home/lab/2026.12.18"},
        {"/data/plot.png", "svg", "/data/plot.png"},
        {"/data/old.pdf/", "svg", "/data/old.pdf/"},
        {"", "pdf", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printNameProposal(QString::fromLatin1(c.lastPrinted), QString::fromLatin1(c.suffix)).toStdString(),
                  c.proposed)
            << c.lastPrinted << " in the " << c.suffix << " dialog";
}

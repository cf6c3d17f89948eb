#include "exportheader.h"

#include <gtest/gtest.h>

TEST(ExportHeader, KeysDelimiterValuesAndClosingEmptyLine)
{
    const struct
    {
        const char* name;
        QString delimiter, device, date, software, api;
        QString expected;
    } cases[] = {
        {"plain", ";", "VCU 0042", "2026-12-14", "2.5.1", "1.4",
         "HEADER\ndeviceName;VCU 0042\ndate;2026-12-14\nsoftwareVersion;2.5.1\napiVersion;1.4\n\n"},
        {"before any scan", ";", "", "", "", "",
         "HEADER\ndeviceName;\ndate;\nsoftwareVersion;\napiVersion;\n\n"},
        {"empty delimiter", "", "A", "B", "C", "D", "HEADER\ndeviceNameA\ndateB\nsoftwareVersionC\napiVersionD\n\n"},
        // Placeholders in the delimiter or the values are text like any other.
        {"placeholders", "%1", "%2dev", "%1", "%3%4", "x%1",
         "HEADER\ndeviceName%1%2dev\ndate%1%1\nsoftwareVersion%1%3%4\napiVersion%1x%1\n\n"},
        // A value read from a damaged or edited data file must not break its
        // line: every line break becomes one space.
        {"line breaks", "\t", "VCU\n0042", "Mon\r\nDec\r14", "2.5.1\n\n", "\r\n1.4",
         "HEADER\ndeviceName\tVCU 0042\ndate\tMon Dec 14\nsoftwareVersion\t2.5.1  \napiVersion\t 1.4\n\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exportHeaderText(c.delimiter, c.device, c.date, c.software, c.api).toStdString(),
                  c.expected.toStdString())
            << c.name;
}

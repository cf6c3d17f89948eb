// The autosave prefix may not lead out of the autosave directory.
#include <gtest/gtest.h>

#include "autosave_prefix_cases.h"
#include "autosaveprefix.h"

TEST(AutoSavePrefixTest, RefusesTextThatLeavesTheDirectory)
{
    for (const AutoSavePrefixCase& c : kAutoSavePrefixCases)
        EXPECT_EQ(isAutoSavePrefixAllowed(QString::fromLatin1(c.prefix)), c.allowed) << c.prefix;
}

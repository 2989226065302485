// W32_FAULTS takes the names of the calls that can fail and no others: the lookup is a binary
// search, so the list must stay sorted for every name on it to be found.
#include "runtime/rt.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(FaultNames, EveryListedCallIsTakenAndTheListIsSorted)
{
    std::vector<std::string_view> names = rt::calls_that_can_fail();
    ASSERT_FALSE(names.empty());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
    for (std::string_view name : names) {
        std::vector<rt::FaultSpec> faults;
        std::string error;
        EXPECT_TRUE(rt::parse_faults(std::string(name) + "#2", faults, error)) << name << ": " << error;
    }
}

}

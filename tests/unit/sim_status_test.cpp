/* SPDX-License-Identifier: Apache-2.0 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printer/ports/sim_status.h"

namespace {

/* The list read entry by entry, as "status*count" texts. */
std::vector<std::string> entries(const char *list)
{
    std::vector<std::string> read;
    uint8_t status;
    uint32_t count;
    while (next_status_entry(&list, &status, &count) == STATUS_ONE)
        read.push_back(std::to_string(status) + "*" + std::to_string(count));
    return read;
}

TEST(StatusList, ReadsEntriesInOrder)
{
    using list = std::vector<std::string>;
    EXPECT_EQ(entries(""), list{});
    EXPECT_EQ(entries(" ,\t, "), list{});
    EXPECT_EQ(entries("144"), list{"144*1"});
    EXPECT_EQ(entries("0x01*3,0x28,144"), (list{"1*3", "40*1", "144*1"}));
    EXPECT_EQ(entries("0X1f 255\t0*4294967295,,8*0x10"),
              (list{"31*1", "255*1", "0*4294967295", "8*16"}));
}

TEST(StatusList, RejectsWhatIsNotAList)
{
    for (const char *bad : {"256", "0x100", "-1", "+1", "0x", "x", "1*", "1*0", "1*4294967296",
                            "1**2", "1;2", "144 0x28 z", "0x1g", "1*2*3"})
        EXPECT_FALSE(status_list_valid(bad)) << bad;
    for (const char *good : {"", "0", "255", "0xff", "0x01*3,0x28,144", " 1 , 2 "})
        EXPECT_TRUE(status_list_valid(good)) << good;
}

} // namespace

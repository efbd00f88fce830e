/* SPDX-License-Identifier: Apache-2.0 */
#include <gtest/gtest.h>

#include "messages.h"

namespace {

TEST(DescribeStatus, NamesEverySetBitFaultsFirst)
{
    struct {
        int status;
        const char *text;
    } cases[] = {
        {0x00, "none"},
        {0x90, "selected, not busy"},
        {0x38, "out of paper, I/O error, selected"},
        {0x06, "bit 1, bit 2"},
        {0xff, "out of paper, I/O error, time-out, selected, acknowledge, not busy, bit 1, bit 2"},
    };
    for (const auto &c : cases) {
        char text[128];
        describe_status(c.status, text, sizeof text);
        EXPECT_STREQ(text, c.text) << "status " << c.status;
    }
}

} // namespace

/* SPDX-License-Identifier: Apache-2.0 */
#include <gtest/gtest.h>

#include <cerrno>

#include "printer/port_status.h"

namespace {

struct mapping {
    int in;
    int out;
};

TEST(PortStatus, ParallelPortRegisterInBiosForm)
{
    const mapping cases[] = {
        {0xd8, 0x90}, /* ready: not busy, nACK high, selected, no error */
        {0xd9, 0x90}, /* the EPP time-out flag is no BIOS time-out */
        {0x58, 0x10}, /* busy */
        {0x98, 0xd0}, /* acknowledging */
        {0xd0, 0x98}, /* nERROR low: I/O error */
        {0xf8, 0xb0}, /* paper out */
        {0x00, 0x48},
    };
    for (const mapping &c : cases)
        EXPECT_EQ(status_from_lpt_register(static_cast<uint8_t>(c.in)), c.out) << std::hex << c.in;
}

TEST(PortStatus, UsbPrinterStatusInBiosForm)
{
    const mapping cases[] = {
        {0x18, 0x90}, /* not error, selected */
        {0x38, 0xb0}, /* paper empty */
        {0x10, 0x98}, /* error */
        {0x08, 0x80}, /* not selected */
        {0x00, 0x88}, /* error, not selected */
        {-8, 0xb0},   /* 0xf8 sign-extended */
        {0xc7, 0x88}, /* the bits usblp does not define are dropped */
    };
    for (const mapping &c : cases)
        EXPECT_EQ(status_from_usblp(c.in), c.out) << std::hex << c.in;
}

TEST(PortStatus, ByteNotTakenInTimeIsATimeOutUnlessThePrinterIsInTrouble)
{
    const mapping cases[] = {
        {0x90, 0x91}, /* ready all the same: try again */
        {0x10, 0x11}, /* busy */
        {0xb0, 0xb0}, /* paper out */
        {0x98, 0x98}, /* error */
        {0x80, 0x88}, /* off line */
        {0x91, 0x91},
    };
    for (const mapping &c : cases)
        EXPECT_EQ(status_after_wait(static_cast<uint8_t>(c.in)), c.out) << std::hex << c.in;
}

TEST(PortStatus, ErrnoSorting)
{
    const mapping writes[] = {
        {EAGAIN, 0x01}, {EWOULDBLOCK, 0x01}, {ENOSPC, 0x20},
        {EIO, 0x08},    {ENODEV, 0x08},      {EPIPE, 0x08},
    };
    for (const mapping &c : writes)
        EXPECT_EQ(status_for_write_error(c.in), c.out) << c.in;
    const mapping sends[] = {
        {EAGAIN, 0x01}, {EPIPE, 0x08}, {ECONNRESET, 0x08}, {ETIMEDOUT, 0x08}, {EIO, 0x08},
    };
    for (const mapping &c : sends)
        EXPECT_EQ(status_for_send_error(c.in), c.out) << c.in;
}

} // namespace

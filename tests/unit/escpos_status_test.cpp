/* SPDX-License-Identifier: Apache-2.0 */
#include <gtest/gtest.h>

#include <string>

#include "languages/escpos/interpreter.h"

/* The receipt printer's answers on its back channel, byte for byte, in each
 * of its conditions. */
namespace {

using namespace std::string_literals;

std::string answers;

void take(const uint8_t *bytes, size_t count)
{
    answers.append(reinterpret_cast<const char *>(bytes), count);
}

bool discard(void)
{
    return true;
}

/* What the printer answers to the bytes, set to the condition first. */
std::string answer(printer_condition condition, const std::string &bytes, bool narrow = false)
{
    answers.clear();
    escpos_receipt_done = discard;
    escpos_on_answer(take);
    escpos_choose(narrow ? ESCPOS_58MM : ESCPOS_80MM);
    escpos_reset();
    escpos_status_reset(narrow);
    escpos_set_condition(condition);
    for (unsigned char byte : bytes)
        escpos_byte(byte);
    escpos_end();
    escpos_on_answer(nullptr);
    return answers;
}

struct status_case {
    printer_condition condition;
    const char *rt1, *rt2, *rt3, *rt4; /* DLE EOT 1 to 4 */
    const char *paper;                 /* GS r 1 */
    const char *status_back;           /* GS a 0x0F's four bytes */
};

const status_case status_cases[] = {
    {CONDITION_READY, "\x12", "\x12", "\x12", "\x12", "\x00", "\x10\x00\x00\x00"},
    {CONDITION_PAPER_NEAR_END, "\x12", "\x12", "\x12", "\x1E", "\x03", "\x10\x00\x03\x00"},
    {CONDITION_PAPER_OUT, "\x1A", "\x32", "\x12", "\x7E", "\x0F", "\x18\x00\x0F\x00"},
    {CONDITION_COVER_OPEN, "\x1A", "\x16", "\x12", "\x12", "\x00", "\x38\x00\x00\x00"},
};

TEST(EscposStatus, EachQueryInEachCondition)
{
    for (const status_case &c : status_cases) {
        SCOPED_TRACE(c.condition);
        std::string expected = std::string(c.rt1, 1) + std::string(c.rt2, 1) +
                               std::string(c.rt3, 1) + std::string(c.rt4, 1) +
                               std::string(c.paper, 1) + "\x00"s + std::string(c.status_back, 4);
        EXPECT_EQ(answer(c.condition, "\x10\x04\x01\x10\x04\x02\x10\x04\x03\x10\x04\x04"
                                      "\x1dr\x01\x1dr\x02\x1d\x61\x0f"s),
                  expected);
    }
}

/* Answers come in the data's order, between the text, and a query that
 * names nothing answers nothing. */
TEST(EscposStatus, OrderAndUnknownQueries)
{
    EXPECT_EQ(answer(CONDITION_READY, "ab\x10\x04\x05\x1dr\x07\x10\x05\x01\x1dr1cd\x10\x04\x01"s),
              "\x00\x12"s);
}

TEST(EscposStatus, Identity)
{
    EXPECT_EQ(answer(CONDITION_READY, "\x1dI\x01\x1dI\x32\x1dI\x03"s), "\x20\x02\x01"s);
    EXPECT_EQ(answer(CONDITION_READY, "\x1dIB\x1dIC"s), "_escprint\x00_escpos\x00"s);
    EXPECT_EQ(answer(CONDITION_READY, "\x1dIC"s, true), "_escpos-58\x00"s);
}

/* Automatic status back answers a change of condition only for a group it
 * was asked for, and GS a 0 turns it off. */
TEST(EscposStatus, StatusBackOnChange)
{
    answers.clear();
    escpos_receipt_done = discard;
    escpos_on_answer(take);
    escpos_reset();
    escpos_status_reset(false);
    for (unsigned char byte : "\x1d\x61\x08"s) /* the roll sensors only */
        escpos_byte(byte);
    escpos_set_condition(CONDITION_COVER_OPEN); /* off-line: not asked */
    escpos_set_condition(CONDITION_READY);      /* nor this */
    escpos_set_condition(CONDITION_PAPER_OUT);  /* paper: sent */
    escpos_set_condition(CONDITION_PAPER_OUT);  /* no change */
    for (unsigned char byte : "\x1d\x61\x00"s)
        escpos_byte(byte);
    escpos_set_condition(CONDITION_READY);
    escpos_on_answer(nullptr);
    EXPECT_EQ(answers, "\x10\x00\x00\x00"
                       "\x18\x00\x0F\x00"s);
}

} // namespace

/* SPDX-License-Identifier: Apache-2.0 */
#include <gtest/gtest.h>

#include <string>

#include "fake.h"
#include "printer/printer.h"
#include "run_state.h"

namespace {

struct send_case {
    const char *name;
    std::deque<uint8_t> answers;
    int byte;
    bool inserting;
    uint32_t count;
    size_t calls;       /* identical requests expected */
    const char *report; /* what standard output gets */
};

void PrintTo(const send_case &c, std::ostream *os)
{
    *os << c.name;
}

std::string run_send(const send_case &c)
{
    service_calls.clear();
    service_answers = c.answers;
    inserting = c.inserting;
    insert_count = c.count;
    testing::internal::CaptureStdout();
    printer_send(c.byte);
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

class PrinterSend : public testing::TestWithParam<send_case> {};

TEST_P(PrinterSend, AnswersAsTheStatusSays)
{
    const send_case &c = GetParam();
    EXPECT_EQ(run_send(c), c.report);
    ASSERT_EQ(service_calls.size(), c.calls);
    for (const service_call &call : service_calls)
        EXPECT_EQ(call, (service_call{0, static_cast<uint8_t>(c.byte), 0}));
    EXPECT_TRUE(service_answers.empty()) << "stopped before the status that ends the call";
    /* A report reads the insertion position and leaves it as it was. */
    EXPECT_EQ(inserting, c.inserting);
    EXPECT_EQ(insert_count, c.count);
}

const char *const fault_08 = "escprint: printer fault\n"
                             "  byte 0x41 (65)\n"
                             "  status 0x08 (I/O error)\n";

INSTANTIATE_TEST_SUITE_P(
    Statuses, PrinterSend,
    testing::Values(send_case{"Ready", {0x90}, 'A', false, 0, 1, ""},
                    send_case{"TimeOutsThenReady", {0x01, 0x09, 0x90}, 'A', false, 0, 3, ""},
                    send_case{"ManyTimeOuts", std::deque<uint8_t>(1000, 0x01), 'A', false, 0, 1001,
                              ""},
                    send_case{"IoError", {0x08}, 'A', false, 0, 1, fault_08},
                    send_case{"TimeOutThenIoError", {0x29, 0x01, 0x08}, 'A', false, 0, 3, fault_08},
                    send_case{"OutOfPaperWithOtherBits",
                              {0xf0},
                              'A',
                              false,
                              0,
                              1,
                              "escprint: printer fault\n"
                              "  byte 0x41 (65)\n"
                              "  status 0xF0 (out of paper, selected, acknowledge, not busy)\n"},
                    send_case{"BothFaultBits",
                              {0x28},
                              'A',
                              false,
                              0,
                              1,
                              "escprint: printer fault\n"
                              "  byte 0x41 (65)\n"
                              "  status 0x28 (out of paper, I/O error)\n"},
                    send_case{"WholeStatusShown",
                              {0x38},
                              0xff,
                              false,
                              0,
                              1,
                              "escprint: printer fault\n"
                              "  byte 0xFF (255)\n"
                              "  status 0x38 (out of paper, I/O error, selected)\n"},
                    send_case{"ReservedAndInformationBitsOnly", {0xd6}, 'A', false, 0, 1, ""},
                    send_case{"Zero", {0x00}, 'A', false, 0, 1, ""},
                    send_case{"FaultOnEsc",
                              {0x08},
                              0x1b,
                              false,
                              0,
                              1,
                              "escprint: printer fault\n"
                              "  byte 0x1B (27)\n"
                              "  status 0x08 (I/O error)\n"},
                    send_case{"FaultOnFirstByteOfFile",
                              {0x20},
                              0x00,
                              true,
                              0,
                              1,
                              "escprint: printer fault\n"
                              "  at offset 0 (0x00000000) of the inserted file\n"
                              "  byte 0x00 (0)\n"
                              "  status 0x20 (out of paper)\n"},
                    send_case{"FaultAtOffsetN",
                              {0x01, 0x88},
                              0x0a,
                              true,
                              4294967295u,
                              2,
                              "escprint: printer fault\n"
                              "  at offset 4294967295 (0xFFFFFFFF) of the inserted file\n"
                              "  byte 0x0A (10)\n"
                              "  status 0x88 (I/O error, not busy)\n"}),
    [](const testing::TestParamInfo<send_case> &param) { return param.param.name; });

/* A run of an inserted file's bytes against the same answers, offered a
 * byte per call, in runs, and in runs the port takes only two bytes of at
 * once: each way must offer the same bytes in the same order and print the
 * same report. */
struct run_case {
    const char *name;
    std::deque<uint8_t> answers; /* one per byte offered */
    std::string bytes;
    uint32_t count; /* insert_count: the offset of the run's first byte */
    uint32_t lost;  /* what the service says after a fault */
    const char *offered;
    const char *report;
};

void PrintTo(const run_case &c, std::ostream *os)
{
    *os << c.name;
}

class PrinterSendRun : public testing::TestWithParam<run_case> {};

TEST_P(PrinterSendRun, EachByteAnsweredAsIfSentAlone)
{
    const run_case &c = GetParam();
    const struct {
        bool runs;
        size_t limit;
    } ways[] = {{false, SIZE_MAX}, {true, SIZE_MAX}, {true, 2}};
    for (const auto &way : ways) {
        SCOPED_TRACE(!way.runs               ? "per byte"
                     : way.limit == SIZE_MAX ? "in runs"
                                             : "in runs of up to 2");
        service_calls.clear();
        run_offers.clear();
        service_answers = c.answers;
        service_runs = way.runs;
        service_run_limit = way.limit;
        service_lost = c.lost;
        inserting = true;
        insert_count = c.count;
        testing::internal::CaptureStdout();
        printer_send_run(reinterpret_cast<const uint8_t *>(c.bytes.data()), c.bytes.size());
        fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.report);
        std::string offered;
        for (const service_call &call : service_calls)
            offered += static_cast<char>(call.character);
        EXPECT_EQ(offered, c.offered);
        EXPECT_TRUE(service_answers.empty());
        EXPECT_EQ(insert_count, c.count) << "the caller counts the bytes";
        EXPECT_EQ(run_offers.empty(), !way.runs || c.bytes.size() == 1)
            << "a byte alone goes as one, not as a run";
    }
    service_runs = false;
    service_lost = 0;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PrinterSendRun,
    testing::Values(run_case{"AllTaken", {}, "abcde", 0, 0, "abcde", ""},
                    run_case{"TimeOutsHoldTheFirstByteNotTaken",
                             {0x90, 0x90, 0x01, 0x01, 0x90},
                             "abcde",
                             0,
                             0,
                             "abcccde",
                             ""},
                    run_case{"FaultMidRunNamesItsOffsetAndTheRestGoesOn",
                             {0x90, 0x01, 0x28, 0x90},
                             "abcd",
                             100,
                             0,
                             "abbcd",
                             "escprint: printer fault\n"
                             "  at offset 101 (0x00000065) of the inserted file\n"
                             "  byte 0x62 (98)\n"
                             "  status 0x28 (out of paper, I/O error)\n"},
                    run_case{"FaultOnEveryByte",
                             {0x08, 0x08},
                             "ab",
                             0,
                             0,
                             "ab",
                             "escprint: printer fault\n"
                             "  at offset 0 (0x00000000) of the inserted file\n"
                             "  byte 0x61 (97)\n"
                             "  status 0x08 (I/O error)\n"
                             "escprint: printer fault\n"
                             "  at offset 1 (0x00000001) of the inserted file\n"
                             "  byte 0x62 (98)\n"
                             "  status 0x08 (I/O error)\n"},
                    run_case{"OffsetWrapsWithTheCount",
                             {0x90, 0x08},
                             "ab",
                             4294967295u,
                             0,
                             "ab",
                             "escprint: printer fault\n"
                             "  at offset 0 (0x00000000) of the inserted file\n"
                             "  byte 0x62 (98)\n"
                             "  status 0x08 (I/O error)\n"},
                    run_case{"BrokenConnectionSaysWhatWasNeverAcknowledged",
                             {0x90, 0x90, 0x90, 0x08},
                             "abcde",
                             10,
                             2,
                             "abcde",
                             "escprint: printer fault\n"
                             "  at offset 13 (0x0000000D) of the inserted file\n"
                             "  byte 0x64 (100)\n"
                             "  status 0x08 (I/O error)\n"
                             "  the printer never acknowledged the 2 bytes before it, from offset "
                             "11 (0x0000000B) on\n"},
                    run_case{"UnacknowledgedBytesFromBeforeTheFile",
                             {0x08},
                             "a",
                             0,
                             3,
                             "a",
                             "escprint: printer fault\n"
                             "  at offset 0 (0x00000000) of the inserted file\n"
                             "  byte 0x61 (97)\n"
                             "  status 0x08 (I/O error)\n"
                             "  the printer never acknowledged the 3 bytes sent before it\n"}),
    [](const testing::TestParamInfo<run_case> &param) { return param.param.name; });

TEST(PrinterInit, OneCallWhateverTheAnswer)
{
    for (uint8_t answer : {0x90, 0x01, 0x28}) {
        service_calls.clear();
        service_answers = {answer, 0x08};
        testing::internal::CaptureStdout();
        printer_init();
        fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        ASSERT_EQ(service_calls.size(), 1u);
        EXPECT_EQ(service_calls[0], (service_call{1, 0, 0}));
    }
    service_answers.clear();
}

} // namespace

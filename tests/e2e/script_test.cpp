/* SPDX-License-Identifier: Apache-2.0 */
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "run.h"

namespace {

using namespace std::string_literals;

struct script_case {
    const char *name;
    std::string script;
    std::vector<std::pair<std::string, std::string>> files; /* beside the script */
    std::string statuses;                                   /* ESCPRINT_SIM_STATUS */
    int status;
    std::string out;
    std::string offered; /* every byte offered to the printer, in order */
};

void PrintTo(const script_case &c, std::ostream *os)
{
    *os << c.name;
}

std::string repeat(char c, size_t n)
{
    return std::string(n, c);
}

std::string all_bytes()
{
    std::string bytes;
    for (int b = 0; b < 256; b++)
        bytes += static_cast<char>(b);
    return bytes;
}

const std::string ESC = "\x1b";
const std::string A254 = repeat('A', 254), A255 = repeat('A', 255);
const std::string name254 = repeat('n', 254);

const script_case cases[] = {
    {"EmptyScript", "", {}, "", 0, "", ""},
    {"SkippedLinesOnly",
     " note\n\n\tE\n\r\n\x7f\n\x80\x45\n\x01\n",
     {},
     "",
     0,
     " note\n\n\tE\n\r\n\x7f\n\x80\x45\n\x01\n",
     ""},
    {"OneCommandCharacter", "E\n", {}, "", 0, "E\n", ESC + "E"},
    {"SequenceEndsAtTheBlank", "E@ W1 more\n", {}, "", 0, "E@ W1 more\n", ESC + "E@"},
    {"CarriageReturnEndsTheSequence", "E\r\n@\r\n", {}, "", 0, "E\r\n@\r\n", ESC + "E" + ESC + "@"},
    {"HighByteEndsTheSequence", "E\x80\x46\n", {}, "", 0, "E\x80\x46\n", ESC + "E"},
    {"PercentAndBackslashAreData", "%s\\n%d\n", {}, "", 0, "%s\\n%d\n", ESC + "%s\\n%d"},
    {"LastLineWithoutLineFeed", "E\n@", {}, "", 0, "E\n@", ESC + "E" + ESC + "@"},
    {"ZeroByteEndsLineAndEcho", "E\0F\n@\n"s, {}, "", 0, "E@\n", ESC + "E" + ESC + "@"},
    {"LineOf254", A254 + "\n", {}, "", 0, A254 + "\n", ESC + A254},
    {"LineOf255IsFollowedByAnEmptyLine", A255 + "\n", {}, "", 0, A255 + "\n", ESC + A255},
    {"LongLineIsReadInPieces",
     A255 + "BC D\n",
     {},
     "",
     0,
     A255 + "BC D\n",
     ESC + A255 + ESC + "BC"},
    {"PieceBeginningWithABlankIsSkipped", A255 + " BC\n", {}, "", 0, A255 + " BC\n", ESC + A255},
    {"PieceBeginningWithDashInserts",
     A255 + "-f\n",
     {{"f", "xy"}},
     "",
     0,
     A255 + "-f\n",
     ESC + A255 + "xy"},

    {"InsertedFile", "-f\n", {{"f", "hello\r\n"}}, "", 0, "-f\n", "hello\r\n"},
    {"NameEndsAtTheBlank", "-f more text\n", {{"f", "F"}}, "", 0, "-f more text\n", "F"},
    {"EmptyFileSendsNothing", "-e\nE\n", {{"e", ""}}, "", 0, "-e\nE\n", ESC + "E"},
    {"AllByteValuesUnchanged", "-b\n", {{"b", all_bytes()}}, "", 0, "-b\n", all_bytes()},
    {"NameOf254Characters",
     "-" + name254 + "\n",
     {{name254, "N"}},
     "",
     0,
     "-" + name254 + "\n",
     "N"},
    {"DashAloneIsAnEmptyName",
     "-\nE\n",
     {},
     "",
     1,
     "-\nescprint: cannot open '': No such file or directory\n",
     ""},
    {"BlankAfterDashIsAnEmptyName",
     "- f\n",
     {{"f", "F"}},
     "",
     1,
     "- f\nescprint: cannot open '': No such file or directory\n",
     ""},
    {"MissingFileEndsTheRun",
     "E\n-missing\nF\n",
     {},
     "",
     1,
     "E\n-missing\nescprint: cannot open 'missing': No such file or directory\n",
     ESC + "E"},
    {"UnreadableFileEndsTheRun",
     "-d\nE\n",
     {{"d/", ""}},
     "",
     1,
     "-d\nescprint: cannot read 'd': Is a directory\n",
     ""},
    {"InsertedTraceEndsTheRun",
     "E\n-trace\nF\n",
     {},
     "",
     1,
     "E\n-trace\nescprint: cannot read 'trace': input file is output file\n",
     ESC + "E"},
    {"DashOnLastLineWithoutLineFeed",
     "-missing",
     {},
     "",
     1,
     "-missing\nescprint: cannot open 'missing': No such file or directory\n",
     ""},

    {"TimeOutsOfferTheSameByteAgain",
     "EF\n",
     {},
     "144,0x01*3,0x09,144",
     0,
     "EF\n",
     ESC + ESC + ESC + ESC + ESC + "EF"},
    {"FaultOnEsc",
     "E\n",
     {},
     "144,0x28",
     0,
     "E\nescprint: printer fault\n  byte 0x1B (27)\n  status 0x28 (out of paper, I/O error)\n",
     ESC + "E"},
    {"FaultDoesNotEndTheLine",
     "EF\n",
     {},
     "144,144,0x38",
     0,
     "EF\nescprint: printer fault\n  byte 0x45 (69)\n"
     "  status 0x38 (out of paper, I/O error, selected)\n",
     ESC + "EF"},
    {"FaultAfterEchoWithoutLineFeed",
     "E",
     {},
     "144,0x08",
     0,
     "E\nescprint: printer fault\n  byte 0x1B (27)\n  status 0x08 (I/O error)\n",
     ESC + "E"},
    {"FaultOnFirstByteOfFile",
     "-f\n",
     {{"f", "abc"}},
     "144,0x20",
     0,
     "-f\nescprint: printer fault\n  at offset 0 (0x00000000) of the inserted file\n"
     "  byte 0x61 (97)\n  status 0x20 (out of paper)\n",
     "abc"},
    {"FaultAtOffsetN",
     "-f\n",
     {{"f", "abc"}},
     "144,144,1*2,144,0x08",
     0,
     "-f\nescprint: printer fault\n  at offset 2 (0x00000002) of the inserted file\n"
     "  byte 0x63 (99)\n  status 0x08 (I/O error)\n",
     "abbbc"},
    {"CountRestartsInTheNextFile",
     "-f\n-g\n",
     {{"f", "abc"}, {"g", "xy"}},
     "144*4,0x08",
     0,
     "-f\n-g\nescprint: printer fault\n  at offset 0 (0x00000000) of the inserted file\n"
     "  byte 0x78 (120)\n  status 0x08 (I/O error)\n",
     "abcxy"},
    {"NoPositionOnEscapeLineAfterFile",
     "-f\nE\n",
     {{"f", "abc"}},
     "144*4,0x08",
     0,
     "-f\nE\nescprint: printer fault\n  byte 0x1B (27)\n  status 0x08 (I/O error)\n",
     "abc" + ESC + "E"},
};

class Script : public Run, public testing::WithParamInterface<script_case> {};

TEST_P(Script, EchoesAndSends)
{
    const script_case &c = GetParam();
    write("script", c.script);
    for (const auto &[name, content] : c.files) {
        if (name.back() == '/')
            ASSERT_EQ(mkdir(path(name).c_str(), 0755), 0);
        else
            write(name, content);
    }
    run_result result = run({"script"}, {{"ESCPRINT_SIM_STATUS", c.statuses}});
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(read("trace").rfind("1 0 0 144\n", 0), 0u) << "the port is initialised first";
    EXPECT_EQ(offered(), c.offered);
}

INSTANTIATE_TEST_SUITE_P(Cases, Script, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<script_case> &param) {
                             return param.param.name;
                         });

} // namespace

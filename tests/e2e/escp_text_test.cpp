/* SPDX-License-Identifier: Apache-2.0 */
#include <algorithm>
#include <cstdio>
#include <png.h>
#include <string>
#include <vector>

#include "run.h"

/* The virtual printer's text read back by programs nobody here wrote:
 * tesseract for the print modes and national characters, zbarimg for the
 * bar codes. */
namespace {

using namespace std::string_literals;

const std::vector<std::string> sentences = {"Pack my box with five dozen jugs.",
                                            "The quick brown fox jumps over",
                                            "the lazy dog 0123456789 times."};

/* 1 - edit distance / length, over the words. */
double accuracy(const std::string &got, const std::string &want)
{
    auto words = [](const std::string &text) {
        std::string out;
        for (char c : text)
            if (c == ' ' || c == '\n' || c == '\f') {
                if (!out.empty() && out.back() != ' ')
                    out += ' ';
            } else {
                out += c;
            }
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        return out;
    };
    std::string a = words(got), b = words(want);
    std::vector<size_t> previous(b.size() + 1), current(b.size() + 1);
    for (size_t j = 0; j <= b.size(); j++)
        previous[j] = j;
    for (size_t i = 1; i <= a.size(); i++) {
        current[0] = i;
        for (size_t j = 1; j <= b.size(); j++)
            current[j] = std::min(
                {previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (a[i - 1] != b[j - 1])});
        previous.swap(current);
    }
    double score = 1 - static_cast<double>(previous[b.size()]) / static_cast<double>(b.size());
    return score < 0 ? 0 : score;
}

class EscpText : public Run {
  protected:
    void SetUp() override
    {
        Run::SetUp();
        write("script", "-job\n");
    }

    /* The first page of the job on the printer, read by tesseract. */
    std::string ocr(const std::string &job, const std::string &printer)
    {
        write("job", job);
        command_output("rm -rf '" + path("out") + "'");
        EXPECT_EQ(
            run({"script"}, {{"ESCPRINT_LPT1", "escp:out"}, {"ESCPRINT_ESCP_PRINTER", printer}})
                .status,
            0);
        return command_output("tesseract '" + path("out/page-0001.png") + "' - 2>/dev/null");
    }

    /* Each mode of the printer reads back as the text sent. */
    void modes_read_back(const std::string &printer,
                         const std::vector<std::pair<std::string, std::string>> &modes,
                         double floor = 0.95)
    {
        ASSERT_EQ(system("command -v tesseract >/dev/null 2>&1"), 0)
            << "tesseract is not installed (Debian: apt-get install tesseract-ocr)";
        std::string text, want;
        for (const std::string &s : sentences) {
            text += s + "\r\n";
            want += s + "\n";
        }
        for (const auto &mode : modes) {
            std::string got = ocr("\x1b@" + mode.second + text + text, printer);
            EXPECT_GE(accuracy(got, want + want), floor) << printer << ", " << mode.first << ":\n"
                                                         << got;
        }
    }
};

/* The modes of each class. An FX's draft (9 pins, dots 1/60 inch apart
 * across) is left out: its dots of 0.36 mm leave a gap between every two
 * in a row, and it reads far below 0.95; see docs/escp-text.md. */
const std::vector<std::pair<std::string, std::string>> common_modes = {
    {"letter quality", "\x1bx\x01"},
    {"Sans Serif", "\x1bx\x01\x1bk\x01"},
    {"bold", "\x1bx\x01\x1b"
             "E"},
    {"double-strike", "\x1bx\x01\x1bG"},
    {"italic", "\x1bx\x01\x1b"
               "4"},
    {"underline", "\x1bx\x01\x1b-\x01"},
    {"condensed", "\x1bx\x01\x0f"},
    {"elite", "\x1bx\x01\x1bM"},
    {"proportional", "\x1bx\x01\x1bp\x01"},
    {"double height", "\x1bx\x01\x1bw\x01\x1b"
                      "3\x60"},
};

TEST_F(EscpText, FxModesReadBack)
{
    modes_read_back("fx", common_modes);
    /* Emphasized draft fills the half-dot gaps across, but the shapes of 6
     * by 9 dots read 0.89-0.92 (w, f and j taken for capitals, and where
     * each dot's edge falls): held to 0.85 so that a lost emphasis strike,
     * which reads far lower, still fails. */
    modes_read_back("fx",
                    {{"draft, bold", "\x1b"
                                     "E"}},
                    0.85);
}

/* The PNG's ink, each inked pixel spread to its eight neighbours (a pixel
 * of 0.1 mm), as a PGM: a 9-pin dot's ribbon ink on paper. False when the
 * PNG cannot be read. */
bool spread_ink(const std::string &png_file, const std::string &pgm_file)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, png_file.c_str()))
        return false;
    image.format = PNG_FORMAT_GRAY;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return false;
    long w = image.width, h = image.height;
    std::vector<unsigned char> out(pixels.size(), 255);
    for (long y = 0; y < h; y++)
        for (long x = 0; x < w; x++)
            if (pixels[y * w + x] < 128)
                for (long dy = std::max(0L, y - 1); dy <= std::min(h - 1, y + 1); dy++)
                    for (long dx = std::max(0L, x - 1); dx <= std::min(w - 1, x + 1); dx++)
                        out[dy * w + dx] = 0;
    FILE *f = fopen(pgm_file.c_str(), "wb");
    if (f == nullptr)
        return false;
    fprintf(f, "P5\n%ld %ld\n255\n", w, h);
    bool written = fwrite(out.data(), 1, out.size(), f) == out.size();
    return fclose(f) == 0 && written;
}

/* The FX's draft read through its ink: the 9-pin font's letters, W and w
 * among them, read as themselves in every mode. */
TEST_F(EscpText, FxDraftModesReadBackThroughInk)
{
    ASSERT_EQ(system("command -v tesseract >/dev/null 2>&1"), 0);
    const std::string text =
        "PAGE TWO HERE\nPack my box with five dozen jugs.\n"
        "The quick brown fox jumps over\nWow, we were wrong: twelve wise owls.\n";
    std::string job;
    for (char c : text)
        job += c == '\n' ? "\r\n"s : std::string(1, c);
    const std::pair<const char *, const char *> modes[] = {{"plain", ""},
                                                           {"bold", "\x1b"
                                                                    "E"},
                                                           {"double-strike", "\x1bG"},
                                                           {"italic", "\x1b"
                                                                      "4"},
                                                           {"condensed", "\x0f"},
                                                           {"elite", "\x1bM"},
                                                           {"underline", "\x1b-\x01"}};
    for (const auto &mode : modes) {
        ocr("\x1b@"s + mode.second + job, "fx");
        ASSERT_TRUE(spread_ink(path("out/page-0001.png"), path("inked.pgm")));
        std::string got = command_output("tesseract '" + path("inked.pgm") + "' - 2>/dev/null");
        EXPECT_GE(accuracy(got, text), 0.9) << mode.first << ":\n" << got;
    }
}

TEST_F(EscpText, LqModesReadBack)
{
    auto modes = common_modes;
    modes.push_back({"draft", "\x1bx\x00"s});
    modes.push_back({"15 cpi", "\x1bg"});
    modes_read_back("lq", modes);
}

TEST_F(EscpText, Escp2ModesReadBack)
{
    auto modes = common_modes;
    modes.push_back({"draft", "\x1bx\x00"s});
    modes.push_back({"15 cpi", "\x1bg"});
    modes.push_back({"12 point", "\x1bX\x00\x18\x00"s});
    modes_read_back("escp2", modes);
}

/* ESC R: the German set's letters read back where the brackets were sent,
 * by tesseract's German model. At 360 dots an inch nearly all are read; on
 * the 24-pin and FX grids the capitals' umlauts are too small for it (the
 * figures are in docs/escp-text.md), so there the test holds fewer. */
TEST_F(EscpText, NationalCharactersReadBack)
{
    ASSERT_EQ(system("command -v tesseract >/dev/null 2>&1"), 0);
    const std::string letters[] = {"Ä", "Ö", "Ü", "ä", "ö", "ü", "ß"};
    for (const char *printer : {"fx", "lq", "escp2"}) {
        write("job", "\x1bx\x01\x1bR\x02[rger \\l ]bel f}r sch|n Gr}~e {pfel\r\n");
        command_output("rm -rf '" + path("out") + "'");
        ASSERT_EQ(
            run({"script"}, {{"ESCPRINT_LPT1", "escp:out"}, {"ESCPRINT_ESCP_PRINTER", printer}})
                .status,
            0);
        std::string got =
            command_output("tesseract '" + path("out/page-0001.png") + "' - -l deu 2>/dev/null");
        int found = 0;
        for (const std::string &letter : letters)
            found += got.find(letter) != std::string::npos;
        EXPECT_GE(found, std::string(printer) == "escp2" ? 6 : 3) << printer << ": " << got;
    }
}

/* ESC ( B: each symbology zbarimg reads decodes to its value, with the
 * check digit the printer adds. */
TEST_F(EscpText, BarCodesDecodeToTheirValues)
{
    ASSERT_EQ(system("command -v zbarimg >/dev/null 2>&1"), 0)
        << "zbarimg is not installed (Debian: apt-get install zbar-tools)";
    const struct {
        int kind, control;
        std::string data, value;
        int space; /* the space adjustment, 1/360 inch */
    } codes[] = {
        {0, 1, "401234567890", "4012345678901", 0},
        {1, 1, "9638507", "96385074", 0},
        {2, 0, "12345678", "12345678", 0},
        {3, 1, "03600029145", "036000291452", 0},
        {4, 1, "0123456", "01234565", 0},
        {5, 0, "ESCPRINT-39", "ESCPRINT-39", 0},
        {6, 0, "BEscprint 128", "Escprint 128", 0},
        {6, 2, "C123456", "123456", 0},
        {5, 0, "WIDE", "WIDE", 3},
        {5, 0, "NARROW", "NARROW", -1},
    };
    for (const char *printer : {"lq", "escp2"})
        for (const auto &code : codes) {
            std::string block =
                std::string{
                    static_cast<char>(code.kind),   2, static_cast<char>(code.space), 0x78, 0,
                    static_cast<char>(code.control)} +
                code.data;
            write("job", "\x1b(B"s + static_cast<char>(block.size()) + '\0' + block + "\r\n");
            command_output("rm -rf '" + path("out") + "'");
            ASSERT_EQ(
                run({"script"}, {{"ESCPRINT_LPT1", "escp:out"}, {"ESCPRINT_ESCP_PRINTER", printer}})
                    .status,
                0);
            std::string got = command_output("zbarimg -q --raw -Supca.enable=1 -Supce.enable=1 '" +
                                             path("out/page-0001.png") + "'");
            EXPECT_EQ(got, code.value + "\n") << printer << ", type " << code.kind;
        }
}

/* What the pages do not show is said once on standard error at the end of
 * the job, and the run still succeeds: commands consumed without being
 * drawn, counted; a bar code zint refuses, with zint's reason. */
TEST_F(EscpText, EndOfJobRemarksOnStandardError)
{
    std::string ean_block = "\x00\x02\x00\x78\x00\x01"
                            "40123A"s; /* EAN-13 takes digits only */
    std::string refused = "\x1b(B"s + static_cast<char>(ean_block.size()) + '\0' + ean_block;
    const struct {
        std::string job, err; /* err: the line said, or how it begins */
    } cases[] = {
        {"plain text\r\n", ""},
        {"\x1bz\x1bzA\r\n", /* an unknown command, twice */
         "escprint: escp:out: the job used 2 commands that the virtual printer consumes without "
         "rendering (docs/virtual-printer.md lists them)\n"},
        {refused + "\r\n" + refused + "\r\nA\r\n",
         "escprint: escp:out: a bar code printed nothing: "}, /* and zint's words */
    };
    for (const auto &c : cases) {
        write("job", c.job);
        command_output("rm -rf '" + path("out") + "'");
        run_result result =
            run({"script"}, {{"ESCPRINT_LPT1", "escp:out"}, {"ESCPRINT_ESCP_PRINTER", "lq"}});
        EXPECT_EQ(result.status, 0) << testing::PrintToString(c.job);
        EXPECT_EQ(result.err.substr(0, c.err.size()), c.err) << testing::PrintToString(c.job);
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), c.err.empty() ? 0 : 1)
            << result.err;
        EXPECT_EQ(result.out, "-job\n") << "nothing but the echo";
    }
}

} // namespace

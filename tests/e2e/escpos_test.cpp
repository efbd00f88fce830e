/* SPDX-License-Identifier: Apache-2.0 */
#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "languages/escpos/interpreter.h"
#include "page/page.h"
#include "run.h"

/* The virtual receipt printer, as a user runs it, on receipts from three
 * npm encoders; the pictures are read back by tesseract and zbarimg, which
 * nobody here wrote. */
namespace {

using namespace std::string_literals; /* "..."s keeps the NULs of parameters */

const std::string fixtures = ESCPOS_FIXTURES_DIR;

struct fixture {
    const char *file;
    const char *paper; /* ESCPRINT_ESCPOS_PAPER */
    size_t receipts;
    std::vector<std::string> symbols; /* as zbarimg names them, sorted */
    std::vector<std::string> lines;   /* of the first receipt, for OCR */
};

const fixture receipts[] = {
    {"receipt-printer-encoder.bin",
     "80",
     2,
     {"EAN-13:4006381333931", "QR-Code:https://example.com/receipt/1042"},
     {"CORNER SHOP", "12 Mill Lane, Leeds", "Bread loaf EUR 2.40", "Cheddar 200g EUR 3.15",
      "Apples 1kg EUR 1.99", "Total EUR 7.54", "Thank you for shopping", "4006381333931"}},
    {"esc-pos-encoder.bin",
     "58",
     1,
     {"CODE-128:KIOSK-7-0042", "CODE-39:K7 0042", "CODE-93:KIOSK93", "Codabar:A40156B",
      "EAN-13:0036000291452", "EAN-8:96385074", "I2/5:12345678", "QR-Code:KIOSK-7 ORDER 42"},
     {"KIOSK 7", "Coffee 2.80", "Croissant 1.90", "Member discount",
      "Code 128:", "Code 39:", "UPC-A:", "ITF:", "Codabar:", "Code 93:", "EAN-8:"}},
    {"node-thermal-printer.bin",
     "80",
     1,
     {"CODE-128:CAFE4", "QR-Code:https://example.com/cafe/table/4"},
     {"CAFE ROYAL", "Table 4", "Espresso 2.20", "Apple tart 4.10", "Total 6.30", "CAFE4",
      "Goodbye"}},
    /* its QR code sent as GS Z 2, then ESC Z m n k dL dH and the data */
    {"node-escpos.bin", "80", 1, {"QR-Code:https://example.com/order/42"}, {"ORDER 42", "end"}},
};

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

/* Spaces as one, for text laid out in columns. */
std::string squeezed(const std::string &text)
{
    std::string out;
    for (char c : text)
        if (c != ' ' || (!out.empty() && out.back() != ' '))
            out += c;
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

size_t edit_distance(const std::string &a, const std::string &b)
{
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); j++)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); i++) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); j++) {
            size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

/* The share of the expected lines' characters that OCR read right, each
 * line matched with the read line nearest to it. */
double ocr_accuracy(const std::vector<std::string> &expected, const std::string &read)
{
    std::vector<std::string> got = lines_of(read);
    size_t errors = 0, characters = 0;
    for (const std::string &line : expected) {
        size_t best = line.size();
        for (const std::string &candidate : got)
            best = std::min(best, edit_distance(line, squeezed(candidate)));
        errors += best;
        characters += line.size();
    }
    return 1.0 - static_cast<double>(errors) / static_cast<double>(characters);
}

/* The first receipt's text lines, cut out of the page by the boxes of its
 * text layer, doubled in size and stacked with white between them, as a
 * binary PBM; and what the text layer says they are. Symbols and images
 * stay out, so that OCR reads text lines only. */
struct text_lines {
    std::string pbm;
    std::vector<std::string> texts;
};
text_lines first_receipt_lines;

static bool has_letter_or_digit(const std::string &text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return isalnum(c & 0xff); });
}

bool cut_out_lines(void)
{
    if (!first_receipt_lines.texts.empty())
        return true;
    const int margin = 6, gap = 24;
    int width = 0, height = gap;
    for (const page_text_run &run : page_text()) {
        width = std::max(width, 2 * (run.width + 2 * margin));
        height += 2 * run.height + gap;
    }
    width += 2 * gap;
    std::vector<bool> ink(static_cast<size_t>(width) * height);
    int top = gap;
    for (const page_text_run &run : page_text()) {
        /* A rule of dashes is no text to read; white on black is read as
         * a reader reads it, turned to black on white. */
        if (!has_letter_or_digit(run.text))
            continue;
        long inked = 0;
        for (int y = run.y; y < run.y + run.height; y++)
            for (int x = run.x; x < run.x + run.width; x++)
                inked += page_pixel(x, y);
        bool reversed = inked * 2 > static_cast<long>(run.width) * run.height;
        /* Characters of double height only are read at their own height,
         * at the proportions of a plain character (a cell twice as tall as
         * wide), as a reader reads them. */
        size_t characters = std::count_if(run.text.begin(), run.text.end(),
                                          [](char c) { return (c & 0xc0) != 0x80; });
        int down = run.height * static_cast<int>(characters) > 3 * run.width ? 1 : 2;
        int w = run.width + 2 * margin;
        for (int y = 0; y < down * run.height; y++)
            for (int x = 0; x < 2 * w; x++) {
                int page_column = run.x - margin + x / 2;
                bool inside = page_column >= run.x && page_column < run.x + run.width;
                ink[static_cast<size_t>(top + y) * width + gap + x] =
                    page_pixel(page_column, run.y + y / down) != (reversed && inside);
            }
        top += down * run.height + gap;
        first_receipt_lines.texts.push_back(squeezed(run.text));
    }
    std::string &pbm = first_receipt_lines.pbm;
    pbm = "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x += 8) {
            int byte = 0;
            for (int bit = 0; bit < 8 && x + bit < width; bit++)
                byte |= ink[static_cast<size_t>(y) * width + x + bit] << (7 - bit);
            pbm += static_cast<char>(byte);
        }
    return true;
}

text_lines lines_of_fixture(const std::string &bytes, escpos_paper paper)
{
    first_receipt_lines = {};
    escpos_receipt_done = cut_out_lines;
    escpos_choose(paper);
    escpos_reset();
    for (unsigned char byte : bytes)
        escpos_byte(byte);
    escpos_end();
    escpos_choose(ESCPOS_80MM);
    return first_receipt_lines;
}

using Escpos = Run;

TEST_F(Escpos, FixturesReadBackAndEverySymbolDecodes)
{
    for (const fixture &f : receipts) {
        write("script", "-" + fixtures + "/" + f.file + "\n");
        run_result result =
            run({"script"}, {{"ESCPRINT_LPT1", "escpos:out"}, {"ESCPRINT_ESCPOS_PAPER", f.paper}});
        ASSERT_EQ(result.status, 0) << f.file << ": " << result.out << result.err;
        EXPECT_EQ(result.err, "") << f.file << ": every command rendered, nothing to say";
        std::set<std::string> pages = files_in(path("out"));
        EXPECT_EQ(pages.size(), f.receipts) << f.file;

        std::string decoded =
            command_output("zbarimg -q '" + path("out/page-0001.png") + "' 2>/dev/null | sort");
        EXPECT_EQ(lines_of(decoded), f.symbols) << f.file;

        /* The lines the encoder was asked for are the receipt's text lines,
         * and OCR reads those lines as the text layer says they are. */
        text_lines lines = lines_of_fixture(file_bytes(fixtures + "/" + f.file),
                                            f.paper[0] == '5' ? ESCPOS_58MM : ESCPOS_80MM);
        for (const std::string &line : f.lines)
            EXPECT_NE(std::find(lines.texts.begin(), lines.texts.end(), line), lines.texts.end())
                << f.file << ": " << line;
        write("lines.pbm", lines.pbm);
        std::string text =
            command_output("tesseract '" + path("lines.pbm") + "' - --psm 6 2>/dev/null");
        double accuracy = ocr_accuracy(lines.texts, text);
        EXPECT_GE(accuracy, 0.95) << f.file << " reads as\n" << text;
        /* bench/receipts.py reports these */
        printf("OCR accuracy %s %.4f\n", f.file, accuracy);
    }
}

/* A receipt is as long as what is on it, at the roll's width, with its
 * resolution; the PDF has a page per receipt. */
TEST_F(Escpos, ReceiptsAsPngAndPdf)
{
    write("script", "-" + fixtures + "/receipt-printer-encoder.bin\n");
    ASSERT_EQ(run({"script"}, {{"ESCPRINT_LPT1", "escpos:out"}}).status, 0);
    std::string png = read("out/page-0002.png");
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png.substr(16, 10), "\0\0\x02\x80\0\0\0\x7a\x01\0"s) << "640 by 122, 1 bit of grey";
    EXPECT_NE(png.find("pHYs\x00\x00\x1f\x38\x00\x00\x1f\x38\x01"s), std::string::npos)
        << "7992 dots a metre: 203 dpi";
    ASSERT_EQ(run({"script"}, {{"ESCPRINT_LPT1", "escpos:job.pdf"}}).status, 0);
    std::string info = command_output("pdfinfo -f 2 -l 2 '" + path("job.pdf") + "'");
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    EXPECT_NE(info.find("Page    2 size:  226.995 x 43.2709 pts"), std::string::npos)
        << "the last receipt, 80 mm by 15.3 mm: " << info;
    /* The PDF carries the receipt's text where it is printed. */
    std::string text = command_output("pdftotext -layout '" + path("job.pdf") + "' -");
    for (const char *line :
         {"CORNER SHOP", "Paid in euro: \u20ac 7.54", "Customer copy", "Order 1042"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " not in\n" << text;
    EXPECT_NE(text.find("\f"), text.rfind("\f")) << "a page of text per receipt";
}

TEST_F(Escpos, PaperSettingIsCheckedFirst)
{
    write("script", "@\n");
    for (const char *value : {"57", "80mm", "a4"}) {
        run_result result =
            run({"script"}, {{"ESCPRINT_LPT1", "escpos:out"}, {"ESCPRINT_ESCPOS_PAPER", value}});
        EXPECT_EQ(result.status, 1) << value;
        EXPECT_EQ(result.out, std::string("escprint: ESCPRINT_LPT1='escpos:out': "
                                          "ESCPRINT_ESCPOS_PAPER='") +
                                  value + "' is no paper width; use 80 or 58\n");
        EXPECT_FALSE(exists("out")) << "nothing made before the setting is right";
    }
    run_result result = run({"script"}, {{"ESCPRINT_LPT1", "escpos:"}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "escprint: ESCPRINT_LPT1='escpos:': no folder after 'escpos:'\n");
}

/* What the printer does not render, and what it draws otherwise than
 * asked, is said once on stderr at the end; the run still succeeds. */
TEST_F(Escpos, UnrenderedAndRefusedAreSaidOnceAtTheEnd)
{
    write("script", "-job\n");
    write("job", "A\x1b%\x01\x1b%\x01\x1d(N\x02\x00xy\n\x1dk\x02"
                 "ABC\x00\x1dk\x02"
                 "ABC\x00"
                 "\x1dv0\x00\xff\x00\x01\x00"s);
    run_result result = run({"script"}, {{"ESCPRINT_LPT1", "escpos:out"}});
    EXPECT_EQ(result.status, 0) << result.out;
    std::vector<std::string> said = lines_of(result.err);
    ASSERT_EQ(said.size(), 4u) << result.err;
    EXPECT_EQ(said[0].rfind("escprint: escpos:out: EAN-13: 'ABC' is refused: ", 0), 0u) << said[0];
    EXPECT_EQ(said[1], "escprint: escpos:out: GS v 0: an image of 2040 dots is wider than the "
                       "print area's 576; the part that fits is drawn");
    EXPECT_EQ(said[2], "escprint: escpos:out: the job ends inside a command, whose rest is "
                       "missing; what came of it is drawn");
    EXPECT_EQ(said[3], "escprint: escpos:out: 3 commands not rendered: ESC % (2), GS ( N (1)");
    EXPECT_EQ(files_in(path("out")), std::set<std::string>{"page-0001.png"});
}

/* A receipt that cannot be written is the printer's I/O error at the byte
 * that ended it, and the run fails with the reason. */
TEST_F(Escpos, ReceiptNotWrittenIsAnIoError)
{
    write("script", "-job\n");
    std::string job;
    for (int i = 0; i < 400; i++)
        job += "a line of text to fill the receipt\n";
    write("job", job + "\x1bi" + "second\n");
    std::string command = "cd '" + dir +
                          "' && (trap '' XFSZ; ulimit -f 8; ESCPRINT_LPT1=escpos:out "
                          "exec '" +
                          ESCPRINT_BINARY + "' script) > out.txt 2>&1";
    EXPECT_NE(system(command.c_str()), 0);
    std::string out = read("out.txt");
    EXPECT_NE(out.find("status 0x08"), std::string::npos) << out;
    EXPECT_NE(out.find("escprint: escpos:out: cannot write 'page-0001.png': File too large"),
              std::string::npos)
        << out;
}

/* The receipt example: its bytes are what make-receipt.sh makes with
 * printf, it renders as the picture in docs/, and its codes scan. */
TEST_F(Escpos, ReceiptExampleIsItsScriptsAndThePicture)
{
    const std::string examples = EXAMPLES_DIR;
    std::string command = "cp -r '" + examples + "' '" + dir + "/examples' && sh '" + dir +
                          "/examples/make-receipt.sh'";
    ASSERT_EQ(system(command.c_str()), 0);
    EXPECT_EQ(read("examples/receipt/receipt.bin"),
              command_output("cat '" + examples + "/receipt/receipt.bin'"));
    run_result result = run({"examples/receipt.pos"}, {{"ESCPRINT_LPT1", "escpos:out"}});
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(read("out/page-0001.png"),
              command_output("cat '" + examples + "/../docs/receipt-preview.png'"));
    EXPECT_EQ(
        lines_of(
            command_output("zbarimg -q '" + path("out/page-0001.png") + "' 2>/dev/null | sort")),
        (std::vector<std::string>{"CODE-128:CAFE-0042", "QR-Code:https://example.com/r/0042"}));
}

/* Hand-made streams for the symbologies the encoders do not emit: the GS1
 * ones decode to their element strings. PDF417, Data Matrix and Aztec,
 * which zbarimg does not read, are drawn (tests/unit has them). */
TEST_F(Escpos, Gs1BarCodesDecode)
{
    write("script", "-job\n");
    write("job", "\x1dw\x02\x1dkJ\x12(01)09501101530003\n"
                 "\x1dkK\x0d"
                 "0950110153000\n"
                 "\x1dkN\x12(01)09501101530003\n"s);
    ASSERT_EQ(run({"script"}, {{"ESCPRINT_LPT1", "escpos:out"}}).status, 0);
    EXPECT_EQ(lines_of(command_output("zbarimg -q '" + path("out/page-0001.png") +
                                      "' 2>/dev/null | sort")),
              (std::vector<std::string>{"CODE-128:0109501101530003", "DataBar-Exp:0109501101530003",
                                        "DataBar:0109501101530003"}));
}

} // namespace

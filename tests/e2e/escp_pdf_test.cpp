/* SPDX-License-Identifier: Apache-2.0 */
#include <cstdio>
#include <dirent.h>
#include <map>
#include <png.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "run.h"

/* escp:JOB.pdf, read back by poppler, which nobody here wrote. */
namespace {

using namespace std::string_literals;

const std::string examples = EXAMPLES_DIR;

/* A page as rows of pixels, true where there is ink. */
struct bitmap {
    unsigned width = 0, height = 0;
    std::vector<bool> ink;
    bool at(unsigned x, unsigned y) const
    {
        return ink[static_cast<size_t>(y) * width + x];
    }
};

/* The pixels of a PNG file in libpng's simplified format, empty with
 * width and height 0 when it cannot be read. */
std::vector<unsigned char> read_png_as(const std::string &file, png_uint_32 format, unsigned *width,
                                       unsigned *height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    *width = *height = 0;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
        return {};
    image.format = format;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    *width = image.width;
    *height = image.height;
    return pixels;
}

bitmap read_png(const std::string &file)
{
    bitmap page;
    for (unsigned char value : read_png_as(file, PNG_FORMAT_GRAY, &page.width, &page.height))
        page.ink.push_back(value < 128);
    return page;
}

/* A binary PGM (P5), as pdftoppm -gray writes it: ink where darker than
 * half, and the count of pixels neither black nor white. */
bitmap read_pgm(const std::string &content, size_t *grey)
{
    bitmap page;
    std::istringstream in(content);
    std::string magic;
    int maximum = 0;
    in >> magic >> page.width >> page.height >> maximum;
    in.get();
    if (magic != "P5" || maximum != 255 || !in)
        return {};
    auto at = static_cast<size_t>(in.tellg());
    if (content.size() < at + static_cast<size_t>(page.width) * page.height)
        return {};
    *grey = 0;
    for (size_t i = 0; i < static_cast<size_t>(page.width) * page.height; i++) {
        auto value = static_cast<unsigned char>(content[at + i]);
        page.ink.push_back(value < 128);
        *grey += value != 0 && value != 255;
    }
    return page;
}

class EscpPdf : public Run {
  protected:
    void SetUp() override
    {
        Run::SetUp();
        if (system("command -v pdfinfo >/dev/null 2>&1 && command -v pdftoppm >/dev/null 2>&1"))
            GTEST_SKIP()
                << "poppler-utils is not installed (Debian: apt-get install poppler-utils)";
    }

    /* What a command run in the test's folder writes on standard output. */
    std::string output_of(const std::string &command) const
    {
        return command_output("cd '" + dir + "' && " + command);
    }

    /* pdfinfo's "Pages:" and each page's "Page N size:" lines, blanks
     * squeezed: "Pages: 2|Page 1 size: 612 x 792 pts (letter)|..." */
    std::string pages_of(const std::string &pdf) const
    {
        return output_of(
            "pdfinfo -f 1 -l 99 '" + pdf +
            "' 2>&1 | grep -E '^Pages:|^Page +[0-9]+ size:' | tr -s ' ' | paste -sd '|'");
    }

    /* The PDF's first page, rendered by poppler at the raster's resolution,
     * has the ink of the PNG, dot for dot. */
    void expect_same_ink(const std::string &png_file, const std::string &pdf_file, int dpi_across,
                         int dpi_down, int page = 1) const
    {
        bitmap png = read_png(path(png_file));
        std::string n = std::to_string(page);
        /* Grey without smoothing, not -mono: poppler's 1-bit output draws
         * glyphs of a Type 3 font very slowly at 300 pixels an inch and
         * more. */
        size_t grey = 0;
        bitmap pdf = read_pgm(output_of("pdftoppm -gray -aa no -aaVector no -f " + n + " -l " + n +
                                        " -rx " + std::to_string(dpi_across) + " -ry " +
                                        std::to_string(dpi_down) + " " + pdf_file),
                              &grey);
        EXPECT_EQ(grey, 0u) << "pixels neither black nor white";
        ASSERT_GT(png.width, 0u);
        ASSERT_EQ(pdf.width, png.width);
        ASSERT_EQ(pdf.height, png.height);
        long ink = 0, differ = 0;
        for (unsigned y = 0; y < png.height; y++)
            for (unsigned x = 0; x < png.width; x++) {
                ink += png.at(x, y);
                differ += png.at(x, y) != pdf.at(x, y);
            }
        EXPECT_GT(ink, 10000);
        EXPECT_EQ(differ, 0) << "of " << ink << " inked pixels";
    }

    void copy_examples() const
    {
        std::string command = "cp -r '" + examples + "' '" + dir + "/examples'";
        ASSERT_EQ(system(command.c_str()), 0);
    }
};

/* The PDF's page, rendered by poppler at the raster's resolution, has the
 * ink of the PNG of the same page, dot for dot. */
TEST_F(EscpPdf, LetterIsOneLetterPageWithTheInkOfItsPng)
{
    copy_examples();
    run_result result = run({"examples/letter.prn"}, {{"ESCPRINT_LPT1", "escp:letter.pdf"}});
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(result.out, read("examples/letter.prn")) << "nothing but the echo";
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"examples", "letter.pdf"}));
    EXPECT_EQ(pages_of("letter.pdf"), "Pages: 1|Page 1 size: 612 x 792 pts (letter)\n");
    /* What is not a glyph is one 1-bit stencil, coded as 1-bit scans are. */
    EXPECT_EQ(output_of("pdfimages -list letter.pdf | awk 'NR > 2 { print $3, $8, $9 }'"),
              "stencil 1 ccitt\n");
    EXPECT_LT(read("letter.pdf").size(), 48000u)
        << "the page's shapes used often are glyphs, the rest a 1-bit image, and its text the "
           "subset of one font";
    ASSERT_EQ(run({"examples/letter.prn"}, {{"ESCPRINT_LPT1", "escp:preview"}}).status, 0);

    expect_same_ink("preview/page-0001.png", "letter.pdf", 240, 216);
}

/* Pages dense with text on each class, at widths a whole number of bytes
 * (fx's 2040 pixels) and not (lq's 3060): each shape of dots written once
 * and placed again and again, a few kilobytes a page, and the dots of
 * every page the PNG's, the first page's and the last's. */
TEST_F(EscpPdf, TextPagesOnEachClassAreSmallWithTheInkOfTheirPngs)
{
    const int pages = 12;
    std::string job = "\x1b@";
    for (int page = 0; page < pages; page++) {
        for (int line = 0; line < 60; line++) {
            std::string text = "Page " + std::to_string(page) + " line " + std::to_string(line) +
                               ": the quick brown fox jumps over the lazy dog, 0123456789";
            job += text + std::string(80 - text.size(), '.') + "\r\n";
        }
        job += "\f";
    }
    write("job", job);
    write("script", "-job\n");
    const struct {
        const char *printer;
        int dpi_across, dpi_down;
    } classes[] = {{"fx", 240, 216}, {"lq", 360, 360}, {"escp2", 360, 360}};
    for (const auto &c : classes) {
        SCOPED_TRACE(c.printer);
        for (const char *port : {"escp:job.pdf", "escp:pages"})
            ASSERT_EQ(
                run({"script"}, {{"ESCPRINT_ESCP_PRINTER", c.printer}, {"ESCPRINT_LPT1", port}})
                    .status,
                0);
        EXPECT_LE(read("job.pdf").size(), pages * 30000u);
        expect_same_ink("pages/page-0001.png", "job.pdf", c.dpi_across, c.dpi_down);
        expect_same_ink("pages/page-0012.png", "job.pdf", c.dpi_across, c.dpi_down, pages);
    }
}

/* A page cut shorter after it was printed on (ESC C) keeps the ink above
 * its new end, in the PDF as on the PNG. */
TEST_F(EscpPdf, PageCutShorterKeepsTheInkAboveItsEnd)
{
    std::string job = "\x1b@";
    for (int line = 0; line < 40; line++)
        job += "Line " + std::to_string(line) + " of a page cut shorter than its text\r\n";
    write("job", job + std::string("\x1b"
                                   "C\0\x03\f",
                                   5));
    write("script", "-job\n");
    for (const char *port : {"escp:job.pdf", "escp:pages"})
        ASSERT_EQ(run({"script"}, {{"ESCPRINT_LPT1", port}}).status, 0);
    EXPECT_EQ(pages_of("job.pdf"), "Pages: 1|Page 1 size: 612 x 216 pts\n");
    expect_same_ink("pages/page-0001.png", "job.pdf", 240, 216);
}

/* Each page at its own length, blank pages too; a job that prints nothing
 * is one blank page, as a PDF has at least one. */
TEST_F(EscpPdf, OnePdfPageForEachPageOfPaperAtItsSize)
{
    const struct {
        const char *bytes;
        const char *pages;
    } jobs[] = {
        {"one\r\n\fTwo\r\n\fthree, unfinished",
         "Pages: 3|Page 1 size: 612 x 792 pts (letter)|Page 2 size: 612 x 792 pts "
         "(letter)|Page 3 size: 612 x 792 pts (letter)\n"},
        {"\x1b"
         "C\x24six inches\f\f",
         "Pages: 2|Page 1 size: 612 x 432 pts|Page 2 size: 612 x 432 pts\n"},
        {"\x1b"
         "C\x0e"
         "1\f\x1b"
         "C\x42"
         "2",
         "Pages: 2|Page 1 size: 612 x 168 pts|Page 2 size: 612 x 792 pts (letter)\n"},
        {"", "Pages: 1|Page 1 size: 612 x 792 pts (letter)\n"},
    };
    write("script", "-job\n");
    for (const auto &job : jobs) {
        write("job", job.bytes);
        EXPECT_EQ(run({"script"}, {{"ESCPRINT_LPT1", "escp:job.pdf"}}).status, 0);
        EXPECT_EQ(pages_of("job.pdf"), job.pages) << job.bytes;
    }
}

/* pdftotext finds the job's text in order, each word where it is printed:
 * after a tab, in double width, proportional, double height, and national
 * characters as the set prints them. */
TEST_F(EscpPdf, TextLayerHasTheJobsTextWhereItStands)
{
    if (system("command -v pdftotext >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "poppler-utils is not installed";
    const std::string job = "Invoice 4711\r\n\tTotal: 12.50\r\n\x1bW\x01Wide\x1bW\x00 and "
                            "\x1bp\x01proportional\x1bp\x00 words\r\n\x1bw\x01Tall\x1bw\x00\r\n"
                            "\r\n\x1bR\x02Gr}~e\x1bR\x00\r\n"s;
    const struct {
        const char *printer;
        double left; /* column 0, in points */
    } printers[] = {{"fx", 18}, {"lq", 18}, {"escp2", 9}};
    write("script", "-job\n");
    write("job", job);
    for (const auto &p : printers) {
        ASSERT_EQ(run({"script"},
                      {{"ESCPRINT_LPT1", "escp:job.pdf"}, {"ESCPRINT_ESCP_PRINTER", p.printer}})
                      .status,
                  0);
        EXPECT_EQ(output_of("pdftotext job.pdf - | tr -s '\\n '"),
                  "Invoice 4711\nTotal: 12.50\nWide and proportional words\nTall\nGrüße\n\f")
            << p.printer;
        /* "Total:" starts at the first tab stop, 8 pica columns in. */
        std::string box = output_of("pdftotext -bbox job.pdf - | grep '>Total:<'");
        double x_min = -1;
        size_t at = box.find("xMin=\"");
        if (at != std::string::npos)
            x_min = std::stod(box.substr(at + 6));
        EXPECT_NEAR(x_min, p.left + 0.8 * 72, 2) << p.printer << ": " << box;
    }
}

TEST_F(EscpPdf, PathThatCannotBeUsedEndsTheRunFirst)
{
    write("script", "@\n");
    ASSERT_EQ(mkdir(path("old.pdf").c_str(), 0755), 0);
    run_result result = run({"script"}, {{"ESCPRINT_LPT1", "escp:old.pdf"}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "escprint: ESCPRINT_LPT1='escp:old.pdf': 'old.pdf' is a folder\n");
    result = run({"script"}, {{"ESCPRINT_LPT1", "escp:no/such/job.pdf"}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "escprint: ESCPRINT_LPT1='escp:no/such/job.pdf': cannot create "
                          "'no/such/job.pdf': No such file or directory\n");
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"old.pdf", "script"}));
}

/* A file that cannot be written whole leaves no half of it under the name,
 * nor the temporary file, and the job from before as it was. */
TEST_F(EscpPdf, JobThatCannotBeWrittenWholeIsNotKept)
{
    copy_examples();
    write("letter.pdf", "the job from before");
    run_result result =
        run_with_file_limit({"examples/letter.prn"}, {{"ESCPRINT_LPT1", "escp:letter.pdf"}}, 4096);

    EXPECT_EQ(result.status, 1);
    std::string message = "escprint: escp:letter.pdf: cannot write 'letter.pdf': "
                          "File too large; the job is not kept\n";
    ASSERT_GE(result.out.size(), message.size()) << result.out;
    EXPECT_EQ(result.out.substr(result.out.size() - message.size()), message);
    EXPECT_EQ(read("letter.pdf"), "the job from before");
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"examples", "letter.pdf"}));
}

/* JOB.pdf is only ever a whole job: a run that fails part way leaves the
 * job from before and puts what it printed beside it, and the next whole
 * job takes the name and clears that away. */
TEST_F(EscpPdf, FailedRunLeavesTheJobFromBeforeAndItsPagesBeside)
{
    write("page", "a page\f");
    write("good", "-page\n");
    write("bad", "-page\n-page\n-missing\n-page\n");
    write("job.pdf", "the job from before");
    const std::map<std::string, std::string> pdf = {{"ESCPRINT_LPT1", "escp:job.pdf"}};

    run_result result = run({"bad"}, pdf);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "-page\n-page\n-missing\n"
                          "escprint: cannot open 'missing': No such file or directory\n"
                          "escprint: escp:job.pdf: the run failed before the job's end; 'job.pdf' "
                          "is left as it was, the 2 pages printed are in 'job.pdf.partial'\n");
    EXPECT_TRUE(read("job.pdf") == "the job from before") << "job.pdf was replaced";
    EXPECT_EQ(pages_of("job.pdf.partial").substr(0, 9), "Pages: 2|");

    ASSERT_EQ(run({"good"}, pdf).status, 0);
    EXPECT_EQ(pages_of("job.pdf").substr(0, 9), "Pages: 1|");
    EXPECT_FALSE(exists("job.pdf.partial"));

    /* Failed before anything was printed: nothing beside it. */
    write("bad", "-missing\n");
    result = run({"bad"}, pdf);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("escprint: escp:job.pdf: the run failed before the job's end; "
                              "'job.pdf' is left as it was, no page was printed\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(pages_of("job.pdf").substr(0, 9), "Pages: 1|");
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"bad", "good", "job.pdf", "page"}));
}

/* The page bound cuts a job short too: its pages go beside the name. */
TEST_F(EscpPdf, JobPastThePageBoundIsNotTheWholeJob)
{
    write("script", "-feeds\n");
    write("feeds", "\x1b"
                   "C\x01x" +
                       std::string(10001, '\f'));
    run_result result = run({"script"}, {{"ESCPRINT_LPT1", "escp:job.pdf"}});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("escprint: escp:job.pdf: the job runs past 9999 pages; the pages "
                              "after page 9999 were not written; 'job.pdf' is left as it was, the "
                              "9999 pages printed are in 'job.pdf.partial'\n"),
              std::string::npos)
        << result.out.substr(result.out.size() > 400 ? result.out.size() - 400 : 0);
    EXPECT_EQ(pages_of("job.pdf.partial").substr(0, 12), "Pages: 9999|");
    EXPECT_FALSE(exists("job.pdf"));
}

} // namespace

namespace {

/* A page as rows of RGB pixels, 3 bytes each. */
struct picture {
    unsigned width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

picture read_png_rgb(const std::string &file)
{
    picture page;
    page.rgb = read_png_as(file, PNG_FORMAT_RGB, &page.width, &page.height);
    return page;
}

/* A binary PPM (P6), as pdftoppm writes it. */
picture read_ppm(const std::string &content)
{
    picture page;
    std::istringstream in(content);
    std::string magic;
    int maximum = 0;
    in >> magic >> page.width >> page.height >> maximum;
    in.get();
    size_t at = static_cast<size_t>(in.tellg());
    size_t size = static_cast<size_t>(page.width) * page.height * 3;
    if (magic != "P6" || maximum != 255 || !in || content.size() < at + size)
        return {};
    page.rgb.assign(content.begin() + static_cast<long>(at),
                    content.begin() + static_cast<long>(at + size));
    return page;
}

} // namespace

/* A colour job's inks blend in the PDF as on its PNG, cyan over magenta
 * blue: every pixel of the page, rendered by poppler at the raster's
 * resolution, has the PNG's colour. */
TEST_F(EscpPdf, ColourPageHasTheColoursOfItsPng)
{
    std::string job = std::string(ESCP_FIXTURES_DIR) + "/escp2-stcolor.prn";
    write("script", "-" + job + "\n");
    for (const char *port : {"escp:job.pdf", "escp:pages"})
        ASSERT_EQ(
            run({"script"}, {{"ESCPRINT_ESCP_PRINTER", "escp2"}, {"ESCPRINT_LPT1", port}}).status,
            0);

    picture png = read_png_rgb(path("pages/page-0001.png"));
    picture pdf = read_ppm(output_of("pdftoppm -r 360 job.pdf"));
    ASSERT_GT(png.width, 0u);
    ASSERT_EQ(pdf.width, png.width);
    ASSERT_EQ(pdf.height, png.height);
    size_t coloured = 0, differ = 0;
    for (size_t i = 0; i < png.rgb.size(); i += 3) {
        bool grey = png.rgb[i] == png.rgb[i + 1] && png.rgb[i + 1] == png.rgb[i + 2];
        coloured += !grey;
        differ += png.rgb[i] != pdf.rgb[i] || png.rgb[i + 1] != pdf.rgb[i + 1] ||
                  png.rgb[i + 2] != pdf.rgb[i + 2];
    }
    EXPECT_GT(coloured, 10000u);
    EXPECT_EQ(differ, 0u) << "of " << coloured << " coloured pixels";
}

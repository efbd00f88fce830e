/* SPDX-License-Identifier: Apache-2.0 */
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <png.h>

#include "languages/escp/interpreter.h"
#include "run.h"

/* The virtual ESC/P printer, as a user runs it, on the shipped examples. */
namespace {

const std::string examples = EXAMPLES_DIR;

/* The width and height in a PNG file's header, 0 by 0 if it is none. */
std::pair<unsigned, unsigned> png_size(const std::string &png)
{
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        png.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    auto word = [&](size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(png[at]) << 24 |
                                     static_cast<unsigned char>(png[at + 1]) << 16 |
                                     static_cast<unsigned char>(png[at + 2]) << 8 |
                                     static_cast<unsigned char>(png[at + 3]));
    };
    return {word(16), word(20)};
}

using Escp = Run;

TEST_F(Escp, LetterIsOnePageInAFolderOfItsOwn)
{
    std::string command = "cp -r '" + examples + "' '" + dir + "/examples'";
    ASSERT_EQ(system(command.c_str()), 0);
    ASSERT_EQ(mkdir(path("preview").c_str(), 0755), 0);
    write("preview/notes.txt", "left alone");
    run_result result = run({"examples/letter.prn"}, {{"ESCPRINT_LPT1", "escp:preview"}});
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(result.out, read("examples/letter.prn")) << "nothing but the echo";
    EXPECT_EQ(files_in(path("preview")), (std::set<std::string>{"notes.txt", "page-0001.png"}));
    EXPECT_EQ(png_size(read("preview/page-0001.png")), std::make_pair(2040u, 2376u));
    EXPECT_EQ(read("preview/notes.txt"), "left alone");
}

TEST_F(Escp, FolderIsMadeAndEachFormFeedEndsAPage)
{
    write("script", "@\n-pages\n");
    write("pages", "one\r\n\fTwo\r\n\fthree, unfinished");
    EXPECT_EQ(run({"script"}, {{"ESCPRINT_LPT1", "escp:out"}}).status, 0);
    EXPECT_EQ(files_in(path("out")),
              (std::set<std::string>{"page-0001.png", "page-0002.png", "page-0003.png"}));
}

TEST_F(Escp, FolderThatCannotBeUsedEndsTheRunFirst)
{
    write("script", "@\n");
    write("file", "");
    run_result result = run({"script"}, {{"ESCPRINT_LPT1", "escp:file"}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "escprint: ESCPRINT_LPT1='escp:file': 'file' is not a folder\n");
    result = run({"script"}, {{"ESCPRINT_LPT1", "escp:no/such/dir"}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "escprint: ESCPRINT_LPT1='escp:no/such/dir': cannot create "
                          "'no/such/dir': No such file or directory\n");
}

TEST_F(Escp, LongFolderPathHoldsItsPages)
{
    /* Longer than any fixed buffer a path could be cut short by. */
    std::string folder;
    for (int i = 0; i < 400; i++)
        folder += "./";
    folder += "letter";
    write("script", "@\n-page\n");
    write("page", "text");
    run_result result = run({"script"}, {{"ESCPRINT_LPT1", "escp:" + folder}});
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(files_in(path("letter")), std::set<std::string>{"page-0001.png"});
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"letter", "page", "script"}));

    std::string too_long(5000, 'd');
    result = run({"script"}, {{"ESCPRINT_LPT1", "escp:" + too_long}});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("the folder's path is longer than 4095 bytes"), std::string::npos)
        << result.out;
}

TEST_F(Escp, PagesFromBeforeAreClearedAndNothingElse)
{
    ASSERT_EQ(mkdir(path("out").c_str(), 0755), 0);
    for (const char *name : {"page-001.png", "page-0007.png", "page-1.png", "page-00001.png",
                             "page-0002.png.txt", "notes.txt"})
        write(std::string("out/") + name, "old");
    write("script", "@\n-page\n");
    write("page", "text");
    EXPECT_EQ(run({"script"}, {{"ESCPRINT_LPT1", "escp:out"}}).status, 0);
    EXPECT_EQ(files_in(path("out")),
              (std::set<std::string>{"page-0001.png", "page-1.png", "page-00001.png",
                                     "page-0002.png.txt", "notes.txt"}));
}

/* A stream of form feeds on one-line pages: the bound stops it, the pages
 * before it stay, and the run says so and fails. */
TEST_F(Escp, RunawayFormFeedsStopAtThePageBound)
{
    write("script", "-feeds\n");
    write("feeds", "\x1b"
                   "C\x01" +
                       std::string(10005, '\f'));
    run_result result = run({"script"}, {{"ESCPRINT_LPT1", "escp:out"}});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("at offset 10002 "), std::string::npos) << "the 10000th feed";
    EXPECT_NE(result.out.find("escprint: escp:out: the job runs past 9999 pages"),
              std::string::npos)
        << result.out.substr(result.out.size() > 400 ? result.out.size() - 400 : 0);
    std::set<std::string> names = files_in(path("out"));
    EXPECT_EQ(names.size(), 9999u);
    EXPECT_EQ(*names.begin(), "page-0001.png");
    EXPECT_EQ(*names.rbegin(), "page-9999.png");
}

/* A page that the file system refuses part way leaves no page file. */
TEST_F(Escp, PageNotWrittenWholeIsRemoved)
{
    std::string command = "cp -r '" + examples + "' '" + dir + "/examples' && cd '" + dir +
                          "' && (trap '' XFSZ; ulimit -f 8; ESCPRINT_LPT1=escp:out exec '" +
                          ESCPRINT_BINARY + "' examples/letter.prn) > out.txt 2>&1";
    EXPECT_NE(system(command.c_str()), 0);
    EXPECT_NE(
        read("out.txt").find("escprint: escp:out: cannot write 'page-0001.png': File too large"),
        std::string::npos)
        << read("out.txt");
    EXPECT_EQ(files_in(path("out")), std::set<std::string>{});
}

/* A page too large for the file size limit, between two small ones: the
 * job stops at it, as on a full disk. The first page stays, the third, which
 * would fit, is not written, so the folder never holds a gapped set; the
 * fault is reported once, and libpng prints nothing of its own. */
TEST_F(Escp, PageThatCannotBeWrittenEndsTheJobThere)
{
    std::string noise;
    unsigned seed = 1;
    for (int line = 0; line < 40; line++) {
        noise += "\x1bK\xe0\x01"; /* 480 columns of 60 dpi bit image */
        for (int column = 0; column < 480; column++) {
            seed = seed * 1103515245 + 12345;
            noise += static_cast<char>(seed >> 16);
        }
        noise += "\r\n";
    }
    write("job", "one\f" + noise + "\fthree\f");
    write("script", "-job\n");
    run_result result = run_with_file_limit({"script"}, {{"ESCPRINT_LPT1", "escp:out"}}, 16384);

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "");
    std::string fault =
        "escprint: printer fault\n  at offset " + std::to_string(4 + noise.size()) + " (0x";
    EXPECT_EQ(result.out.find(fault), result.out.rfind("escprint: printer fault")) << result.out;
    EXPECT_NE(result.out.find(fault), std::string::npos) << result.out;
    std::string message = "escprint: escp:out: cannot write 'page-0002.png': File too large; the "
                          "job stops there, page 1 is kept\n";
    ASSERT_GE(result.out.size(), message.size()) << result.out;
    EXPECT_EQ(result.out.substr(result.out.size() - message.size()), message);
    EXPECT_EQ(files_in(path("out")), std::set<std::string>{"page-0001.png"});
}

/* A run that fails part way keeps the pages printed until then, and says
 * that they are not the whole job. */
TEST_F(Escp, FailedRunSaysItsPagesAreNotTheWholeJob)
{
    write("page", "a page\f");
    write("script", "-page\n-page\n-missing\n-page\n");
    run_result result = run({"script"}, {{"ESCPRINT_LPT1", "escp:out"}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "-page\n-page\n-missing\n"
                          "escprint: cannot open 'missing': No such file or directory\n"
                          "escprint: escp:out: the run failed before the job's end; 'out' holds "
                          "its first 2 pages\n");
    EXPECT_EQ(files_in(path("out")), (std::set<std::string>{"page-0001.png", "page-0002.png"}));
}

/* The PNG's colour type: 0 grey, 3 a palette. */
int png_colour_type(const std::string &png)
{
    return png.size() > 25 ? static_cast<unsigned char>(png[25]) : -1;
}

TEST_F(Escp, PrinterAndPaperSettings)
{
    const std::string fixtures = ESCP_FIXTURES_DIR;
    struct {
        const char *job, *printer, *paper;
        unsigned width, height;
        int colour_type;
    } cases[] = {
        {"lq-lq850.prn", "lq", "", 3060, 3960, 0},
        {"escp2-stcolor.prn", "escp2", "letter", 3060, 3960, 3},
        {"escp2-gutenprint.prn", "escp2", "", 6120, 7920, 0},
        {"fx-epson.prn", "", "a4", 1984, 2525, 0},
        {"fx-epson.prn", "fx", "legal", 2040, 3024, 0},
    };
    for (const auto &c : cases) {
        write("script", "-" + fixtures + "/" + c.job + "\n");
        run_result result = run({"script"}, {{"ESCPRINT_LPT1", "escp:out"},
                                             {"ESCPRINT_ESCP_PRINTER", c.printer},
                                             {"ESCPRINT_ESCP_PAPER", c.paper}});
        EXPECT_EQ(result.status, 0) << c.job << result.out;
        EXPECT_EQ(files_in(path("out")), std::set<std::string>{"page-0001.png"}) << c.job;
        std::string png = read("out/page-0001.png");
        EXPECT_EQ(png_size(png), std::make_pair(c.width, c.height)) << c.job;
        EXPECT_EQ(png_colour_type(png), c.colour_type) << c.job;
    }

    write("script", "@\n");
    for (const char *unknown : {"lq24", "escp2-c99"}) {
        run_result result =
            run({"script"}, {{"ESCPRINT_LPT1", "escp:out"}, {"ESCPRINT_ESCP_PRINTER", unknown}});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "escprint: ESCPRINT_LPT1='escp:out': ESCPRINT_ESCP_PRINTER='" +
                                  std::string(unknown) +
                                  "' is no printer class; use fx, lq or escp2, or an ESC/P2 "
                                  "model: escp2-400, -880, -3000, -ex, -c88, -sx100, -cx4800, "
                                  "-r220\n");
    }
    run_result result =
        run({"script"}, {{"ESCPRINT_LPT1", "escp:out"}, {"ESCPRINT_ESCP_PRINTER", "escp2-c88"}});
    EXPECT_EQ(result.status, 0) << result.out;
    result = run({"script"}, {{"ESCPRINT_LPT1", "escp:out"}, {"ESCPRINT_ESCP_PAPER", "A5"}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "escprint: ESCPRINT_LPT1='escp:out': ESCPRINT_ESCP_PAPER='A5' is no "
                          "paper size; use letter, a4 or legal\n");
}

/* How many pixels of the PNG have exactly the colour. */
long count_colour(const std::string &path, png_byte red, png_byte green, png_byte blue)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return -1;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return -1;
    long count = 0;
    for (size_t i = 0; i + 2 < pixels.size(); i += 3)
        count += pixels[i] == red && pixels[i + 1] == green && pixels[i + 2] == blue;
    return count;
}

/* The stcolor job's red square, half an inch at 360 dpi, is magenta and
 * yellow ink: red on paper. */
TEST_F(Escp, ColourInksBlendOnPaper)
{
    write("script", "-" + std::string(ESCP_FIXTURES_DIR) + "/escp2-stcolor.prn\n");
    run_result result =
        run({"script"}, {{"ESCPRINT_LPT1", "escp:out"}, {"ESCPRINT_ESCP_PRINTER", "escp2"}});
    ASSERT_EQ(result.status, 0) << result.out;
    long red = count_colour(path("out/page-0001.png"), 255, 0, 0);
    EXPECT_NEAR(red, 180 * 180, 180 * 180 / 10);
    EXPECT_GT(count_colour(path("out/page-0001.png"), 0, 0, 0), 10000) << "black text and line";
}

/* A job in another printer's language is printed as the printer would
 * print it, and said once, in words, before the rest of what is said. */
TEST_F(Escp, AnotherPrintersLanguageIsSaidOnce)
{
    const std::pair<const char *, const char *> jobs[] = {
        {"other-escpage.prn", "ESC/Page"}, {"other-pcl.prn", "PCL"}, {"letter", nullptr}};
    for (const auto &[file, language] : jobs) {
        SCOPED_TRACE(file);
        std::string job = language != nullptr ? std::string(ESCP_FIXTURES_DIR) + "/" + file
                                              : examples + "/letter.prn";
        write("script", "-" + job + "\n");
        run_result result = run({"script"}, {{"ESCPRINT_LPT1", "escp:out"}});
        ASSERT_EQ(result.status, 0) << result.err;
        std::string said = "escprint: escp:out: the job is in " +
                           std::string(language != nullptr ? language : "") +
                           ", another printer's language, not ESC/P";
        size_t at = result.err.find(said);
        if (language == nullptr) {
            EXPECT_EQ(result.err.find("another printer's language"), std::string::npos)
                << result.err;
            continue;
        }
        EXPECT_EQ(at, 0u) << result.err;
        EXPECT_EQ(result.err.find(said, at + 1), std::string::npos) << "said once";
    }
}

/* Tesseract, which nobody here wrote, reads the rendered letter back. */
TEST_F(Escp, LetterReadsBackInOrder)
{
    if (system("command -v tesseract >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "tesseract is not installed (Debian: apt-get install tesseract-ocr)";
    std::string command = "cp -r '" + examples + "' '" + dir + "/examples'";
    ASSERT_EQ(system(command.c_str()), 0);
    ASSERT_EQ(run({"examples/letter.prn"}, {{"ESCPRINT_LPT1", "escp:preview"}}).status, 0);
    command = "cd '" + dir + "' && tesseract preview/page-0001.png text >/dev/null 2>&1";
    ASSERT_EQ(system(command.c_str()), 0);
    std::string text = read("text.txt");
    size_t at = 0;
    for (const char *word : {"Mill Lane", "December", "Dear Ms Okafor", "Thank you for your order",
                             "continuous stationery", "warehouse", "ribbons", "nylon",
                             "Yours sincerely", "Tom Bell", "Goods remain our property"}) {
        size_t found = text.find(word, at);
        EXPECT_NE(found, std::string::npos) << "'" << word << "' after offset " << at << " in\n"
                                            << text;
        if (found != std::string::npos)
            at = found;
    }
}

struct example {
    const char *script;
    const char *escapes;  /* the ESC commands it uses */
    const char *controls; /* and the control codes, as C escapes */
};

/* Every example renders, and uses only commands the renderer knows. */
TEST_F(Escp, ExamplesUseOnlyRenderedCommands)
{
    const example uses[] = {
        {"letter.prn", "2@AEFLPWx", "\n\r\f\x0f\x12"},
        {"logo.prn", "2@AL", "\n\r\f"},
    };
    std::string command = "cp -r '" + examples + "' '" + dir + "/examples'";
    ASSERT_EQ(system(command.c_str()), 0);
    std::set<std::string> scripts;
    for (const std::string &name : files_in(examples))
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".prn") == 0)
            scripts.insert(name);
    std::set<std::string> listed;
    for (const example &e : uses)
        listed.insert(e.script);
    EXPECT_EQ(scripts, listed) << "every example is listed here";

    for (const example &e : uses) {
        run_result result =
            run({"examples/" + std::string(e.script)}, {{"ESCPRINT_LPT1", "file:sent.prn"}});
        ASSERT_EQ(result.status, 0) << e.script;
        escp_page_done = nullptr;
        escp_reset();
        for (unsigned char byte : read("sent.prn"))
            escp_byte(byte);
        escp_end();
        std::string escapes, controls;
        for (int c = 0; c < 256; c++) {
            if (escp_escape_seen(static_cast<uint8_t>(c)))
                escapes += static_cast<char>(c);
            if (escp_control_seen(static_cast<uint8_t>(c)))
                controls += static_cast<char>(c);
        }
        EXPECT_EQ(escapes, e.escapes) << e.script;
        std::set<char> wanted(e.controls, e.controls + strlen(e.controls));
        EXPECT_EQ(std::set<char>(controls.begin(), controls.end()), wanted) << e.script;
        EXPECT_EQ(escp_unrendered_commands(), 0) << e.script;

        std::string preview = std::string("preview-") + e.script;
        result = run({"examples/" + std::string(e.script)}, {{"ESCPRINT_LPT1", "escp:" + preview}});
        EXPECT_EQ(result.status, 0) << e.script;
        EXPECT_EQ(files_in(path(preview)), std::set<std::string>{"page-0001.png"}) << e.script;
    }
}

} // namespace

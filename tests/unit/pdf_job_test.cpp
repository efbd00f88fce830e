/* SPDX-License-Identifier: Apache-2.0 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "languages/escp/interpreter.h"
#include "page/page.h"
#include "page/pdf_job.h"

/* Jobs one after another on one thread, as escprint-printer's PDF
 * workers make them: each job's PDF has its own pages, dot for dot,
 * whatever the jobs before it drew. */
namespace {

thread_local std::vector<bool> last_page;

bool add_page(void)
{
    last_page.clear();
    for (int y = 0; y < page_height(); y++)
        for (int x = 0; x < page_width(); x++)
            last_page.push_back(page_row(y)[x / 8] & (0x80 >> (x % 8)));
    return pdf_job_add_page() == 0;
}

/* The job's one page, and whether its PDF was made. */
bool print(const std::string &text, const std::string &pdf)
{
    if (pdf_job_open(pdf.c_str()) != 0)
        return false;
    escp_choose(ESCP_FX, ESCP_LETTER);
    escp_page_done = add_page;
    escp_reset();
    std::string job = "\x1b@";
    for (int line = 0; line < 30; line++)
        job += text + "\r\n";
    for (unsigned char byte : job + "\f")
        escp_byte(byte);
    escp_end();
    return pdf_job_close(pdf.c_str()) == 0;
}

/* The PDF's first page through poppler at the raster's resolution, as
 * ink, grey pixels counted in grey. */
std::vector<bool> poppler_page(const std::string &pdf, size_t *grey)
{
    std::string command = "pdftoppm -gray -aa no -aaVector no -f 1 -l 1 -rx 240 -ry 216 " + pdf;
    FILE *out = popen(command.c_str(), "r");
    std::string content;
    char buffer[1 << 16];
    size_t n;
    while (out != nullptr && (n = fread(buffer, 1, sizeof buffer, out)) > 0)
        content.append(buffer, n);
    if (out != nullptr)
        pclose(out);
    std::vector<bool> ink;
    size_t header = content.find("255\n");
    if (content.compare(0, 2, "P5") != 0 || header == std::string::npos)
        return ink;
    *grey = 0;
    for (size_t i = header + 4; i < content.size(); i++) {
        auto value = static_cast<unsigned char>(content[i]);
        ink.push_back(value < 128);
        *grey += value != 0 && value != 255;
    }
    return ink;
}

TEST(PdfJob, EachJobOnAThreadDrawsItsOwnShapes)
{
    if (system("command -v pdftoppm >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "poppler-utils is not installed";
    char dir[] = "/tmp/escprint-pdf-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string first = std::string(dir) + "/first.pdf",
                      second = std::string(dir) + "/second.pdf";
    std::vector<bool> page;
    std::thread worker([&] {
        ASSERT_TRUE(print("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", first));
        ASSERT_TRUE(print("Hello, world: another job's shapes, 0123456789", second));
        page = last_page;
    });
    worker.join();
    size_t grey = 0;
    std::vector<bool> drawn = poppler_page(second, &grey);
    ASSERT_EQ(drawn.size(), page.size());
    EXPECT_EQ(grey, 0u);
    size_t differ = 0;
    for (size_t i = 0; i < page.size(); i++)
        differ += drawn[i] != page[i];
    EXPECT_EQ(differ, 0u);
    unlink(first.c_str());
    unlink(second.c_str());
    rmdir(dir);
}

} // namespace

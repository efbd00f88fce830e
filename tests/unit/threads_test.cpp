/* SPDX-License-Identifier: Apache-2.0 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "languages/escp/interpreter.h"
#include "languages/escpos/interpreter.h"
#include "page/page.h"

/* Printers on threads of their own, as escprint-printer runs them: each
 * thread's interpreter and page are its own, so jobs printed side by side
 * give the pages each gives alone. */
namespace {

std::string file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/* A page's size and every plane's rows, hashed (FNV-1a). */
thread_local std::vector<uint64_t> pages;

bool keep(void)
{
    uint64_t hash = 14695981039346656037u;
    auto mix = [&hash](unsigned value) { hash = (hash ^ value) * 1099511628211u; };
    mix(static_cast<unsigned>(page_width()));
    mix(static_cast<unsigned>(page_height()));
    size_t row_bytes = static_cast<size_t>(page_width() + 7) / 8;
    for (int y = 0; y < page_height(); y++)
        for (int plane = 0; plane < PAGE_INKS; plane++) {
            const unsigned char *row = page_row(y, plane);
            for (size_t i = 0; i < row_bytes; i++)
                mix(row[i]);
        }
    pages.push_back(hash);
    return true;
}

struct job {
    bool receipt; /* escpos:, else escp: */
    escp_printer_class printer;
    std::string bytes;
};

std::vector<uint64_t> print(const job &j)
{
    pages.clear();
    if (j.receipt) {
        escpos_choose(ESCPOS_80MM);
        escpos_receipt_done = keep;
        escpos_reset();
        for (unsigned char byte : j.bytes)
            escpos_byte(byte);
        escpos_end();
    } else {
        escp_choose(j.printer, ESCP_LETTER);
        escp_page_done = keep;
        escp_reset();
        for (unsigned char byte : j.bytes)
            escp_byte(byte);
        escp_end();
    }
    return pages;
}

TEST(PrinterThreads, JobsSideBySideGiveThePagesEachGivesAlone)
{
    const std::string escp = ESCP_FIXTURES_DIR "/", escpos = ESCPOS_FIXTURES_DIR "/";
    const std::vector<job> jobs = {
        {false, ESCP_FX, file(escp + "fx-epson.prn")},
        {false, ESCP_LQ, file(escp + "lq-lq850.prn")},
        {false, ESCP_ESCP2, file(escp + "escp2-stcolor.prn")},
        {true, ESCP_FX, file(escpos + "receipt-printer-encoder.bin")},
        {true, ESCP_FX, file(escpos + "esc-pos-encoder.bin")},
    };
    std::vector<std::vector<uint64_t>> alone, together(jobs.size());
    for (const job &j : jobs) {
        ASSERT_FALSE(j.bytes.empty());
        alone.push_back(print(j));
        ASSERT_FALSE(alone.back().empty());
    }
    std::vector<std::thread> threads;
    for (size_t i = 0; i < jobs.size(); i++)
        threads.emplace_back([&, i] {
            for (int round = 0; round < 3; round++)
                together[i] = print(jobs[i]);
        });
    for (std::thread &t : threads)
        t.join();
    for (size_t i = 0; i < jobs.size(); i++)
        EXPECT_EQ(together[i], alone[i]) << "job " << i;
}

} // namespace

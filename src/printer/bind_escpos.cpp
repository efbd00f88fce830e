/* SPDX-License-Identifier: Apache-2.0 */
/*
 * escpos:DIR: a virtual ESC/POS receipt printer. Each receipt, as a cut or
 * the end of the run ends it, is drawn into DIR/page-0001.png,
 * page-0002.png, ...; escpos:JOB.pdf puts them into that one PDF file, a
 * page each.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include "../escpos/interpreter.h"
#include "../messages.h"
#include "binding.h"
#include "job_output.h"

/* ESCPRINT_ESCPOS_PAPER: 80 (mm, the default) or 58. */
static const char *choose_paper(void)
{
    static const char *const papers[] = {"80", "58"};
    int chosen = setting_choice("ESCPRINT_ESCPOS_PAPER", papers, 2);
    if (chosen < 0)
        return msg_escpos_bad_paper(getenv("ESCPRINT_ESCPOS_PAPER"));
    escpos_choose(static_cast<escpos_paper>(chosen));
    return nullptr;
}

static const char *escpos_setup(const char *argument)
{
    const char *reason = job_output_check("escpos", argument);
    if (reason == nullptr)
        reason = choose_paper();
    if (reason == nullptr)
        reason = job_output_open(argument);
    if (reason == nullptr)
        escpos_receipt_done = job_output_keep_page;
    return reason;
}

static uint8_t escpos_init(void)
{
    escpos_reset();
    return PRN_READY;
}

/* A byte that ends a receipt that cannot be written is the printer's I/O
 * error: reported where it happens, and again at the end with the reason. */
static uint8_t escpos_print(uint8_t character)
{
    return escpos_byte(character) ? PRN_READY : PRN_IO_ERROR;
}

/* The receipt in work is printed also when the run was cut short: it is
 * part of what the printer was given. */
static const char *escpos_finish(bool job_whole)
{
    escpos_end();
    return job_output_close(job_whole);
}

/* What the receipts do not show as the job asked: the interpreter's notes
 * (a receipt cut at the roll's bound, a refused bar code...), then the
 * commands it consumed without rendering them, by name. */
static const char *escpos_remark(int n)
{
    const std::vector<std::string> &notes = escpos_notes();
    if (n < static_cast<int>(notes.size()))
        return notes[static_cast<size_t>(n)].c_str();
    int unrendered = escpos_unrendered_commands();
    if (unrendered > 0 && n == static_cast<int>(notes.size()))
        return msg_escpos_unrendered(unrendered, escpos_unrendered_names().c_str());
    return nullptr;
}

static constexpr printer_binding escpos_slots(void)
{
    printer_binding binding = {};
    binding.scheme = "escpos";
    binding.usage = "escpos:DIR escpos:JOB.pdf";
    binding.setup = escpos_setup;
    binding.init = escpos_init;
    binding.print = escpos_print;
    binding.finish = escpos_finish;
    binding.remark = escpos_remark;
    return binding;
}

const printer_binding escpos_binding = escpos_slots();

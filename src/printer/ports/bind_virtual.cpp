/* SPDX-License-Identifier: Apache-2.0 */
/*
 * The virtual printers, one binding for every printer language:
 *
 * escp:DIR     an Epson dot-matrix or ESC/P2 printer (ESCPRINT_ESCP_PRINTER,
 *              on ESCPRINT_ESCP_PAPER): a page into DIR/page-0001.png,
 *              page-0002.png, ... when a form feed or the page length ends
 *              it, the last one at the end of the run;
 * escpos:DIR   an ESC/POS receipt printer (ESCPRINT_ESCPOS_PAPER): each
 *              receipt, as a cut or the end of the run ends it.
 *
 * escp:JOB.pdf and escpos:JOB.pdf put the pages into that one PDF file
 * instead. What becomes of the pages is job_output's; what draws them is
 * the language's interpreter.
 */
#include <cstdlib>
#include <cstring>

#include "../../languages/interpreter.h"
#include "../../messages.h"
#include "../../page/job_output.h"
#include "../binding.h"

static const interpreter *printer; /* the one that setup chose */

/* After job_output_check has taken argument and a printer is chosen. */
static const char *open_output(const char *argument)
{
    const char *reason = job_output_open(argument);
    if (reason == nullptr)
        printer->on_page(job_output_keep_page);
    return reason;
}

/* ESCPRINT_ESCP_PRINTER (fx, the default, lq, escp2 or an ESC/P2 model) and
 * ESCPRINT_ESCP_PAPER. */
static const char *escp_setup(const char *argument)
{
    static const char *const papers[] = {"letter", "a4", "legal"};
    const char *reason = job_output_check("escp", argument);
    if (reason != nullptr)
        return reason;
    const char *kind = getenv("ESCPRINT_ESCP_PRINTER");
    if (kind == nullptr || *kind == '\0')
        kind = "fx";
    printer = interpreter_choose(kind, nullptr);
    if (printer == nullptr || strcmp(printer->language, "escp") != 0)
        return msg_escp_bad_printer(kind);
    int paper = setting_choice("ESCPRINT_ESCP_PAPER", papers, 3);
    if (paper < 0)
        return msg_escp_bad_paper(getenv("ESCPRINT_ESCP_PAPER"));
    printer = interpreter_choose(kind, papers[paper]);
    return open_output(argument);
}

/* ESCPRINT_ESCPOS_PAPER: 80 (mm, the default) or 58. */
static const char *escpos_setup(const char *argument)
{
    static const char *const papers[] = {"80", "58"};
    static const char *const kinds[] = {"escpos", "escpos-58"};
    if (escpos_interpreter.choose == nullptr)
        return msg_escpos_not_built();
    const char *reason = job_output_check("escpos", argument);
    if (reason != nullptr)
        return reason;
    int paper = setting_choice("ESCPRINT_ESCPOS_PAPER", papers, 2);
    if (paper < 0)
        return msg_escpos_bad_paper(getenv("ESCPRINT_ESCPOS_PAPER"));
    printer = interpreter_choose(kinds[paper], nullptr);
    return open_output(argument);
}

static bool virtual_writes_into(const char *argument, const struct stat *file, const char *)
{
    return *argument != '\0' && job_output_writes_into(argument, file);
}

static uint8_t virtual_init(void)
{
    printer->reset();
    return PRN_READY;
}

/* A byte that ends a page that cannot be kept is the printer's I/O error:
 * reported where it happens, and again at the end with the reason. */
static uint8_t virtual_print(uint8_t character)
{
    return printer->byte(character) ? PRN_READY : PRN_IO_ERROR;
}

/* The page in work is printed also when the run was cut short: it is part
 * of what the printer was given. */
static const char *virtual_finish(bool job_whole)
{
    printer->end();
    return job_output_close(job_whole);
}

static const char *virtual_remark(int n)
{
    return printer->note(n);
}

static constexpr printer_binding virtual_slots(const char *scheme, const char *usage,
                                               const char *(*setup)(const char *))
{
    printer_binding binding = {};
    binding.scheme = scheme;
    binding.usage = usage;
    binding.setup = setup;
    binding.writes_into = virtual_writes_into;
    binding.init = virtual_init;
    binding.print = virtual_print;
    binding.finish = virtual_finish;
    binding.remark = virtual_remark;
    return binding;
}

const printer_binding escp_binding = virtual_slots("escp", "escp:DIR escp:JOB.pdf", escp_setup);
const printer_binding escpos_binding =
    virtual_slots("escpos", "escpos:DIR escpos:JOB.pdf", escpos_setup);

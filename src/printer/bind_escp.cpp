/* SPDX-License-Identifier: Apache-2.0 */
/*
 * escp:DIR: a virtual Epson dot-matrix printer. What it would print is drawn
 * page by page into DIR/page-0001.png, page-0002.png, ...: a page when a form
 * feed or the page length ends it, the last one at the end of the run.
 * escp:JOB.pdf puts the pages into that one PDF file instead. What becomes
 * of the pages is job_output's; this file is the printer language's side.
 */
#include <cstdlib>
#include <cstring>

#include "../escp/interpreter.h"
#include "../messages.h"
#include "binding.h"
#include "job_output.h"

/* ESCPRINT_ESCP_PRINTER and ESCPRINT_ESCP_PAPER. */
static const char *choose_printer(void)
{
    static const char *const classes[] = {"fx", "lq", "escp2"};
    static const char *const papers[] = {"letter", "a4", "legal"};
    int chosen_class = setting_choice("ESCPRINT_ESCP_PRINTER", classes, 3);
    const char *model = getenv("ESCPRINT_ESCP_PRINTER");
    bool is_model = chosen_class < 0 && model != nullptr && strncmp(model, "escp2-", 6) == 0;
    if (chosen_class < 0 && !is_model)
        return msg_escp_bad_printer(model);
    int chosen_paper = setting_choice("ESCPRINT_ESCP_PAPER", papers, 3);
    if (chosen_paper < 0)
        return msg_escp_bad_paper(getenv("ESCPRINT_ESCP_PAPER"));
    escp_choose(is_model ? ESCP_ESCP2 : static_cast<escp_printer_class>(chosen_class),
                static_cast<escp_paper>(chosen_paper));
    if (is_model && !escp_choose_model(model))
        return msg_escp_bad_printer(model);
    return nullptr;
}

static const char *escp_setup(const char *argument)
{
    const char *reason = job_output_check("escp", argument);
    if (reason == nullptr)
        reason = choose_printer();
    if (reason == nullptr)
        reason = job_output_open(argument);
    if (reason == nullptr)
        escp_page_done = job_output_keep_page;
    return reason;
}

static uint8_t escp_init(void)
{
    escp_reset();
    return PRN_READY;
}

/* A byte that ends a page that cannot be kept is the printer's I/O error:
 * reported where it happens, and again at the end with the reason. */
static uint8_t escp_print(uint8_t character)
{
    return escp_byte(character) ? PRN_READY : PRN_IO_ERROR;
}

/* The page in work is printed also when the run was cut short: it is part
 * of what the printer was given. */
static const char *escp_finish(bool job_whole)
{
    escp_end();
    return job_output_close(job_whole);
}

/* What the job asked for that the pages do not show: commands consumed
 * without being drawn, and a bar code that zint refused. */
static const char *escp_remark(int n)
{
    int unrendered = escp_unrendered_commands();
    if (unrendered > 0 && n-- == 0)
        return msg_escp_unrendered(unrendered);
    const char *refusal = escp_refusal();
    if (refusal != nullptr && n-- == 0)
        return msg_escp_refused(refusal);
    return nullptr;
}

static constexpr printer_binding escp_slots(void)
{
    printer_binding binding = {};
    binding.scheme = "escp";
    binding.usage = "escp:DIR escp:JOB.pdf";
    binding.setup = escp_setup;
    binding.init = escp_init;
    binding.print = escp_print;
    binding.finish = escp_finish;
    binding.remark = escp_remark;
    return binding;
}

const printer_binding escp_binding = escp_slots();

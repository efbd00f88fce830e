/* SPDX-License-Identifier: Apache-2.0 */
/* The ESC/POS interpreter behind the one interface of a virtual printer. */
#include <cstring>
#include <string>
#include <vector>

#include "../../messages.h"
#include "../interpreter.h"
#include "interpreter.h"

static thread_local bool narrow; /* the paper chosen for the next reset */

/* The paper is in the kind: escpos (80 mm) or escpos-58. */
static bool choose(const char *kind, const char *)
{
    bool is_58 = strcmp(kind, "escpos-58") == 0;
    if (!is_58 && strcmp(kind, "escpos") != 0)
        return false;
    narrow = is_58;
    escpos_choose(narrow ? ESCPOS_58MM : ESCPOS_80MM);
    return true;
}

/* Power on resets the back channel too: ready, automatic status back off. */
static void reset(void)
{
    escpos_reset();
    escpos_status_reset(narrow);
}

static void on_page(bool (*page_done)(void))
{
    escpos_receipt_done = page_done;
}

/* The interpreter's notes (a receipt cut at the roll's bound, a refused
 * bar code...), then the commands it consumed without rendering them, by
 * name. */
static const char *note(int n)
{
    const std::vector<std::string> &notes = escpos_notes();
    if (n < static_cast<int>(notes.size()))
        return notes[static_cast<size_t>(n)].c_str();
    int unrendered = escpos_unrendered_commands();
    if (unrendered > 0 && n == static_cast<int>(notes.size()))
        return msg_escpos_unrendered(unrendered, escpos_unrendered_names().c_str());
    return nullptr;
}

static constexpr interpreter escpos_slots(void)
{
    interpreter printer = {};
    printer.language = "escpos";
    printer.choose = choose;
    printer.reset = reset;
    printer.byte = escpos_byte;
    printer.end = escpos_end;
    printer.on_page = on_page;
    printer.on_answer = escpos_on_answer;
    printer.set_condition = escpos_set_condition;
    printer.note = note;
    return printer;
}

const interpreter escpos_interpreter = escpos_slots();

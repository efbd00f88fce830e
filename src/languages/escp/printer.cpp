/* SPDX-License-Identifier: Apache-2.0 */
/* The ESC/P interpreter behind the one interface of a virtual printer. */
#include <cstring>

#include "../../messages.h"
#include "../interpreter.h"
#include "interpreter.h"

// Paper is settled before kind is looked at, so an unknown paper answers false with nothing
// chosen.
static bool choose(const char *kind, const char *paper)
{
    // An index here is cast to escp_printer_class, and one of papers to escp_paper, so both orders
    // must follow those enums.
    static const char *const classes[] = {"fx", "lq", "escp2"};
    static const char *const papers[] = {"letter", "a4", "legal"};
    // No paper, or an empty one, takes index 0, letter, and skips the search; -1 means not found
    // yet, and "a4" ends at 1.
    int chosen_paper = paper == nullptr || *paper == '\0' ? 0 : -1;
    for (int i = 0; i < 3 && chosen_paper < 0; i++)
        if (strcmp(paper, papers[i]) == 0)
            chosen_paper = i;
    if (chosen_paper < 0)
        return false;
    for (int i = 0; i < 3; i++)
        if (strcmp(kind, classes[i]) == 0) {
            escp_choose(static_cast<escp_printer_class>(i), static_cast<escp_paper>(chosen_paper));
            return true;
        }
    if (strncmp(kind, "escp2-", 6) != 0)
        return false;
    // The class and paper are set before the model, which is looked up by the whole kind, prefix
    // included.
    escp_choose(ESCP_ESCP2, static_cast<escp_paper>(chosen_paper));
    return escp_choose_model(kind);
}

/* The job's first bytes, for the signature of another printer language. */
static thread_local uint8_t first_bytes[ESCP_SIGNATURE_BYTES];
static thread_local size_t first_count;

static void reset(void)
{
    // Old bytes may stay in the array, since note reads no further than this count.
    first_count = 0;
    escp_reset();
}

static bool byte(uint8_t b)
{
    if (first_count < ESCP_SIGNATURE_BYTES)
        first_bytes[first_count++] = b;
    return escp_byte(b);
}

static void on_page(bool (*page_done)(void))
{
    escp_page_done = page_done;
}

/* A job in another printer's language, then commands consumed without
 * being drawn, then a bar code that zint refused. */
static const char *note(int n)
{
    // n counts only the notes that apply, because each test decrements it last. With no other
    // language, 5 unrendered commands and a refusal, n 0 gives the unrendered note, 1 the refusal
    // and 2 nullptr.
    const char *language = escp_other_language(first_bytes, first_count);
    if (language != nullptr && n-- == 0)
        return msg_escp_other_language(language);
    int unrendered = escp_unrendered_commands();
    if (unrendered > 0 && n-- == 0)
        return msg_escp_unrendered(unrendered);
    const char *refusal = escp_refusal();
    if (refusal != nullptr && n-- == 0)
        return msg_escp_refused(refusal);
    return nullptr;
}

static constexpr interpreter escp_slots(void)
{
    interpreter printer = {};
    printer.language = "escp";
    printer.choose = choose;
    printer.reset = reset;
    printer.byte = byte;
    printer.end = escp_end;
    printer.on_page = on_page;
    printer.note = note;
    return printer;
}

const interpreter escp_interpreter = escp_slots();

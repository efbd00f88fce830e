/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_LANGUAGES_INTERPRETER_H
#define ESCPRINT_LANGUAGES_INTERPRETER_H

#include <cstddef>
#include <cstdint>

/* The printer's condition, as its status answers show it. */
enum printer_condition {
    CONDITION_READY,
    CONDITION_PAPER_NEAR_END,
    CONDITION_PAPER_OUT,
    CONDITION_COVER_OPEN,
};

/*
 * A virtual printer: the interpreter of one printer language, as the
 * virtual printers' binding of port 0 and the network printer drive it.
 * It draws on the page of page.h and hands each page over when it is done;
 * what becomes of the pages is the caller's. Each language fills its slots
 * by name, in a constexpr function of its own, as the bindings do.
 */
struct interpreter {
    const char *language = nullptr; /* "escp", "escpos": its binding's scheme */

    /* Chooses the printer of a kind for the next reset, as
     * interpreter_choose says; false, choosing nothing, for a kind or paper
     * of another language or none. nullptr in a build without the
     * language. */
    bool (*choose)(const char *kind, const char *paper) = nullptr;

    /* Power on: the default state and a fresh first page. */
    void (*reset)(void) = nullptr;

    /* Takes one byte. False when it ended a page that could not be kept. */
    bool (*byte)(uint8_t byte) = nullptr;

    /* The end of the job: prints what the line holds and hands over the
     * last page, if anything is on it. False when it could not be kept. */
    bool (*end)(void) = nullptr;

    /* Who takes each page when it is done; it answers false for a page it
     * could not keep. Set before reset. */
    void (*on_page)(bool (*page_done)(void)) = nullptr;

    /* Where the printer's answers go (status bytes, its identity), each as
     * the command that asks for it is carried out, in the data's order;
     * nullptr, the default, sends them nowhere, as on a port that only
     * writes. A printer that answers nothing (ESC/P) never calls it. Set
     * before reset; may be nullptr for such a printer. */
    void (*on_answer)(void (*answer)(const uint8_t *bytes, size_t count)) = nullptr;

    /* Sets the printer's condition (CONDITION_READY until then, and after
     * every reset's power on), which its status answers show; a printer
     * with automatic status back on answers the change. May be nullptr. */
    void (*set_condition)(printer_condition condition) = nullptr;

    /* After end: the nth (from 0) note on what the pages do not show as the
     * job asked (commands consumed without being drawn, a bar code refused),
     * in the words of a message, or nullptr past the last. */
    const char *(*note)(int n) = nullptr;
};

extern const interpreter escp_interpreter;   /* ESC/P and ESC/P2: escp/ */
extern const interpreter escpos_interpreter; /* ESC/POS: escpos/ */

/* The interpreter of a kind of printer, with that printer chosen for its
 * next reset: "escpos" (80 mm paper) or "escpos-58"; an Epson "fx", "lq",
 * "escp2" or ESC/P2 model "escp2-MODEL" on paper "letter" (nullptr or ""),
 * "a4" or "legal". nullptr, choosing nothing, where kind or paper names
 * none, or the language is not built. */
const interpreter *interpreter_choose(const char *kind, const char *paper);

#endif

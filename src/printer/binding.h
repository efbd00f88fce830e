/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_PRINTER_BINDING_H
#define ESCPRINT_PRINTER_BINDING_H

#include <cstddef>
#include <cstdint>

#include "file_offset.h"
#include "service.h"

struct stat;

/*
 * A binding is one way of reaching printer port 0 on a host without the
 * BIOS: ESCPRINT_LPT1="scheme:argument" picks it, once, when the port is
 * initialised. Each binding lives in a file of its own and answers every
 * call as the BIOS would, with a status byte; none of them prints. Each
 * fills its table slot by slot, by name (binding.finish = ...), in a
 * constexpr function of its own: two slots of the same type cannot change
 * places unseen.
 */
struct printer_binding {
    const char *scheme = nullptr; /* the text before the colon */
    const char *usage = nullptr;  /* its forms, for messages: "file:PATH" */

    /* Takes the text after the colon, once, before any other call. Returns
     * nullptr, or why the setting names no usable port: the run then ends
     * with status 1 before anything is sent. */
    const char *(*setup)(const char *argument) = nullptr;

    /* Whether file (as fstat gives it, opened under name) is one that the
     * binding of argument writes into, replaces or removes, so that reading
     * it would read back or destroy what the run makes. Called before setup
     * as well as after it; opens and changes nothing. May be nullptr: the
     * binding writes no file. */
    bool (*writes_into)(const char *argument, const struct stat *file, const char *name) = nullptr;

    /* Initialises the port (service function 1); gives the status. */
    uint8_t (*init)(void) = nullptr;

    /* Offers one byte (service function 0); gives the status. PRN_TIMEOUT
     * means the byte was not taken and may be offered again. */
    uint8_t (*print)(uint8_t character) = nullptr;

    /* Why the last time-out, in a few words, or nullptr; may be nullptr. */
    const char *(*waiting)(void) = nullptr;

    /* After init, or a call answered with PRN_IO_ERROR: nullptr, or why the
     * port could not be opened, in the system's words ("Permission
     * denied") and, where it helps, what to do about it, with *device set to
     * what could not be opened. After init that ends the run with status 1
     * before anything is sent; later, the port answers every byte with
     * PRN_IO_ERROR. May be nullptr. */
    const char *(*open_failure)(const char **device) = nullptr;

    /* What a binding whose system takes many bytes per call adds; a binding
     * that leaves them out gets one print call per byte. */

    /* Offers a run of bytes, as printer_service_run says (never with
     * PRN_NO_RUNS). */
    size_t (*print_run)(const uint8_t *bytes, size_t count, uint8_t *status) = nullptr;

    /* As printer_service_lost says, for the last call. */
    file_offset (*lost)(void) = nullptr;

    /* As printer_service_unacknowledged says. */
    file_offset (*unacknowledged)(void) = nullptr;

    /* The end of the job, after the last byte, called for as long as it
     * answers PRN_TIMEOUT: waits up to one service wait for the printer to
     * confirm that it has everything it was given. PRN_READY once it has
     * (or when the port cannot tell more than that it took every byte); a
     * fault status when it never will, with *trouble set to why, in the
     * words of a message. May be nullptr: the port has every byte once it
     * has taken it. */
    uint8_t (*end_job)(const char **trouble) = nullptr;

    /* After a call answered with a fault: nullptr, or why the port takes
     * nothing more of this run, in the words of a message (a CUPS job lost
     * with every byte it held). May be nullptr. */
    const char *(*gone)(void) = nullptr;

    /* When SIGINT or SIGTERM ends the run, in the signal handler: settles
     * what the port holds, as printer_service_interrupted says, and gives
     * what became of it in the words of a message, or nullptr. Only
     * async-signal-safe calls. May be nullptr. */
    const char *(*interrupted)(void) = nullptr;

    /* Once, after the first call answered with PRN_IO_ERROR: nullptr, or a
     * hint at a better setting ("port 631 speaks IPP: use cups:QUEUE"). */
    const char *(*advice)(void) = nullptr;

    /* At the end of the process, after end_job, or instead of it when the
     * run ends early: closes the port, without waiting for the printer.
     * job_whole is false when the run ended before the end of its script
     * (a file that could not be opened or read), so that the printer was
     * given only a part of the job. Returns nullptr, or why bytes the
     * printer was given may not have reached it, or what became of a job
     * cut short. May be nullptr when there is nothing to close. */
    const char *(*finish)(bool job_whole) = nullptr;

    /* After finish: the nth (from 0) remark on the job that the user should
     * read and that is no fault (a virtual printer's commands it did not
     * draw), in the words of a message, or nullptr past the last. Said once
     * each on standard error; the run's status is not changed. May be
     * nullptr: nothing to remark. */
    const char *(*remark)(int n) = nullptr;
};

/* What a printer that has taken a byte answers: not busy, selected. */
const uint8_t PRN_READY = PRN_NOT_BUSY | PRN_SELECTED;

extern const printer_binding file_binding;    /* ports/bind_file.cpp */
extern const printer_binding sim_binding;     /* ports/bind_sim.cpp */
extern const printer_binding parport_binding; /* ports/bind_parport.cpp */
extern const printer_binding lp_binding;      /* ports/bind_lp.cpp */
extern const printer_binding escp_binding;    /* ports/bind_virtual.cpp */
extern const printer_binding escpos_binding;  /* ports/bind_virtual.cpp */
extern const printer_binding tcp_binding;     /* network/bind_tcp.cpp */
extern const printer_binding cups_binding;    /* network/bind_cups.cpp */

/* Whether file (as fstat gives it, opened under name) is one that port 0
 * writes into, replaces or removes (a capture, a trace, a virtual printer's
 * PDF or pages). Reads ESCPRINT_LPT1 when it has not been read yet (a
 * setting that names no port ends the run with status 1), but sets nothing
 * up and opens nothing. In service_host.cpp. */
bool port0_writes_into(const struct stat *file, const char *name);

/* For a binding that has to wait inside a call it cannot leave (a library's
 * write that holds bytes already given): called at least once per service
 * wait while it waits, so that the status line and the wait lines go on as
 * for a time-out, with the binding's waiting words. In service_host.cpp. */
void service_holding(void);

/* For a binding's writes_into: whether file is the one at path or, while
 * nothing is there yet, was opened under that very name. */
bool is_file_at(const char *path, const struct stat *file, const char *name);

#endif

/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_PRINTER_BINDING_H
#define ESCPRINT_PRINTER_BINDING_H

#include <cstddef>
#include <cstdint>

#include "service.h"

/*
 * A binding is one way of reaching printer port 0 on a host without the
 * BIOS: ESCPRINT_LPT1="scheme:argument" picks it, once, when the port is
 * initialised. Each binding lives in a file of its own and answers every
 * call as the BIOS would, with a status byte; none of them prints.
 */
struct printer_binding {
    const char *scheme; /* the text before the colon */
    const char *usage;  /* the setting's form, for messages: "file:PATH" */

    /* Takes the text after the colon, once, before any other call. Returns
     * nullptr, or why the setting names no usable port: the run then ends
     * with status 1 before anything is sent. */
    const char *(*setup)(const char *argument);

    /* Initialises the port (service function 1); gives the status. */
    uint8_t (*init)(void);

    /* Offers one byte (service function 0); gives the status. PRN_TIMEOUT
     * means the byte was not taken and may be offered again. */
    uint8_t (*print)(uint8_t character);

    /* At the end of the process: lets the port take what it holds and
     * closes it. Returns nullptr, or why bytes the printer was given may not
     * have reached it. May be nullptr when there is nothing to finish. */
    const char *(*finish)(void);

    /* Why the last time-out, in a few words, or nullptr; may be nullptr. */
    const char *(*waiting)(void);

    /* After init, or a call answered with PRN_IO_ERROR: nullptr, or why the
     * port could not be opened, in the system's words ("Permission
     * denied"), with *device set to what could not be opened. The port then
     * answers every byte with PRN_IO_ERROR. May be nullptr. */
    const char *(*open_failure)(const char **device);

    /* What a binding whose system takes many bytes per call adds; a binding
     * that leaves them out gets one print call per byte. */

    /* Offers a run of bytes, as printer_service_run says (never with
     * PRN_NO_RUNS). */
    size_t (*print_run)(const uint8_t *bytes, size_t count, uint8_t *status) = nullptr;

    /* As printer_service_lost says, for the last call. */
    uint32_t (*lost)(void) = nullptr;

    /* At the end of the process, before finish, called for as long as it
     * answers PRN_TIMEOUT: waits up to one service wait for the printer to
     * take what the system still holds for it. PRN_READY once it has; a
     * fault status when it never will, with *not_taken how many bytes it
     * did not take (0 when unknown). */
    uint8_t (*drain)(uint32_t *not_taken) = nullptr;
};

/* What a printer that has taken a byte answers: not busy, selected. */
const uint8_t PRN_READY = PRN_NOT_BUSY | PRN_SELECTED;

extern const printer_binding file_binding;    /* bind_file.cpp */
extern const printer_binding sim_binding;     /* bind_sim.cpp */
extern const printer_binding parport_binding; /* bind_parport.cpp */
extern const printer_binding lp_binding;      /* bind_lp.cpp */
extern const printer_binding tcp_binding;     /* bind_tcp.cpp */
extern const printer_binding escp_binding;    /* bind_escp.cpp */

/* The file that port 0 writes into, for a binding that writes into the file
 * its argument names (file:, sim:), else nullptr. Reads ESCPRINT_LPT1 when
 * it has not been read yet (a setting that names no port ends the run with
 * status 1), but sets nothing up and opens nothing. In service_host.cpp. */
const char *port0_output(void);

#endif

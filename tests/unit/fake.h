/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_TESTS_FAKE_H
#define ESCPRINT_TESTS_FAKE_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

/* A printer service that records every call and answers from a list. */
struct service_call {
    uint8_t function;
    uint8_t character;
    uint16_t port;
    bool operator==(const service_call &other) const
    {
        return function == other.function && character == other.character && port == other.port;
    }
};
extern std::vector<service_call> service_calls;
extern std::deque<uint8_t> service_answers; /* then 0x90 when empty */

/* Runs: when service_runs is set, a run call answers its bytes from
 * service_answers one by one, recording each as a call of its own, and
 * stops at the first not taken or after service_run_limit bytes. */
extern bool service_runs;
extern size_t service_run_limit;
extern std::vector<size_t> run_offers; /* the count of every run call */
extern uint32_t service_lost;          /* what printer_service_lost says */

/* close_stream fails (EIO) at this call, counted from 1; 0 never. */
extern int failing_close;

#endif

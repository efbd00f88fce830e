#ifndef ESCPRINT_TESTS_FAKE_H
#define ESCPRINT_TESTS_FAKE_H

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

/* close_stream fails (EIO) at this call, counted from 1; 0 never. */
extern int failing_close;

#endif

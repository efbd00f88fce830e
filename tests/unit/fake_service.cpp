#include "fake.h"
#include "platform.h"
#include "printer/service.h"

std::vector<service_call> service_calls;
std::deque<uint8_t> service_answers;

uint8_t printer_service(uint8_t function, uint8_t character, uint16_t port)
{
    service_calls.push_back({function, character, port});
    if (service_answers.empty())
        return 0x90;
    uint8_t status = service_answers.front();
    service_answers.pop_front();
    return status;
}

const char *printer_service_waiting(void)
{
    return nullptr;
}

/* The port is no file here. */
bool reads_printer_output(FILE *, const char *)
{
    return false;
}

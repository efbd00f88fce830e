/* SPDX-License-Identifier: Apache-2.0 */
#include "wait.h"

#include <cerrno>
#include <ctime>

int64_t now_ms(void)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int ms_until(int64_t deadline)
{
    int64_t left = deadline - now_ms();
    return left > 0 ? static_cast<int>(left) : 0;
}

int service_ms_left(int64_t *deadline)
{
    if (*deadline == 0) {
        *deadline = now_ms() + SERVICE_WAIT_MS;
        return SERVICE_WAIT_MS;
    }
    return ms_until(*deadline);
}

void sleep_us(long microseconds)
{
    timespec left = {microseconds / 1000000, (microseconds % 1000000) * 1000};
    while (nanosleep(&left, &left) != 0 && errno == EINTR)
        continue;
}

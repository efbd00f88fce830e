/* SPDX-License-Identifier: Apache-2.0 */
#include <cstdint>

/*
 * The 64-bit divisions that GCC's i386 code calls instead of dividing in
 * line (the host's libgcc, which has them, is 32-bit protected-mode code).
 * Nothing in the program divides 64-bit numbers today; these are here so
 * that code which does still links, and the linker drops them otherwise.
 * Division by zero gives an all-ones quotient instead of a trap.
 */

extern "C" {
uint64_t __udivdi3(uint64_t dividend, uint64_t divisor);
uint64_t __umoddi3(uint64_t dividend, uint64_t divisor);
int64_t __divdi3(int64_t dividend, int64_t divisor);
int64_t __moddi3(int64_t dividend, int64_t divisor);
}

/* Shift and subtract, a bit at a time: the numbers are rare and small. */
static uint64_t divide(uint64_t dividend, uint64_t divisor, uint64_t *remainder)
{
    uint64_t quotient = 0;
    uint64_t rest = 0;

    if (divisor == 0) {
        *remainder = dividend;
        return ~static_cast<uint64_t>(0);
    }
    for (int bit = 63; bit >= 0; bit--) {
        rest = rest << 1 | (dividend >> bit & 1);
        if (rest >= divisor) {
            rest -= divisor;
            quotient |= static_cast<uint64_t>(1) << bit;
        }
    }
    *remainder = rest;
    return quotient;
}

static uint64_t magnitude(int64_t value)
{
    return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

uint64_t __udivdi3(uint64_t dividend, uint64_t divisor)
{
    uint64_t remainder;
    return divide(dividend, divisor, &remainder);
}

uint64_t __umoddi3(uint64_t dividend, uint64_t divisor)
{
    uint64_t remainder;
    divide(dividend, divisor, &remainder);
    return remainder;
}

/* The quotient rounds toward zero; the remainder takes the dividend's sign. */
int64_t __divdi3(int64_t dividend, int64_t divisor)
{
    uint64_t remainder;
    uint64_t quotient = divide(magnitude(dividend), magnitude(divisor), &remainder);
    return static_cast<int64_t>((dividend < 0) != (divisor < 0) ? 0 - quotient : quotient);
}

int64_t __moddi3(int64_t dividend, int64_t divisor)
{
    uint64_t remainder;
    divide(magnitude(dividend), magnitude(divisor), &remainder);
    return static_cast<int64_t>(dividend < 0 ? 0 - remainder : remainder);
}

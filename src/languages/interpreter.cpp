/* SPDX-License-Identifier: Apache-2.0 */
#include "interpreter.h"

// Offers kind and paper to each built language in turn; the first whose choose accepts them wins,
// ESC/P before ESC/POS.
const interpreter *interpreter_choose(const char *kind, const char *paper)
{
    static const interpreter *const languages[] = {&escp_interpreter, &escpos_interpreter};
    for (const interpreter *language : languages)
        if (language->choose != nullptr && language->choose(kind, paper))
            return language;
    return nullptr;
}

/* SPDX-License-Identifier: Apache-2.0 */
#include "run_state.h"

const char *script_name;
char script_line[256];
bool inserting;
uint32_t insert_count;

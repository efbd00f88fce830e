/* SPDX-License-Identifier: Apache-2.0 */
#include "platform.h"
#include "script_run.h"

int main(int argc, char **argv)
{
    guard_standard_streams();
    script_run(argc, argv);
}

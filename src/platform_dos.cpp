/*
 * The platform on MS-DOS: a run always has its standard handles. Built
 * only by the DOS build, in place of platform_host.cpp.
 */
#include "platform.h"

void guard_standard_streams(void) {}

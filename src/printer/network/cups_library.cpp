/* SPDX-License-Identifier: Apache-2.0 */
#include "cups_library.h"

#include <cstdio>
#include <dlfcn.h>

// Opens libcups at run time and fills one shared table of function pointers, through which the
// rest of the program calls it. The loader looks up each name in turn and stops at the first one
// absent, returning the reason as text. The pointers are null until then, so a successful load
// must come before any call through the table.
cups_library cups;

/* The library's soname, as its runtime package installs it. */
static const char LIBCUPS[] = "libcups.so.2";

// Function is deduced from the table member, so the cast gives the pointer that member's declared
// type.
template <typename Function> static bool find(void *library, const char *name, Function *function)
{
    *function = reinterpret_cast<Function>(dlsym(library, name));
    return *function != nullptr;
}

const char *cups_library_load(void)
{
    static bool loaded;
    // Static because callers get a pointer to it; a later failure overwrites the text.
    static char reason[512];

    if (loaded)
        return nullptr;
    // RTLD_NOW makes unresolved symbols fail here, not at a call in mid-job.
    void *library = dlopen(LIBCUPS, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        snprintf(reason, sizeof reason, "cannot load %s (Debian: apt-get install libcups2): %s",
                 LIBCUPS, dlerror());
        return reason;
    }
// FIND(ippPort) looks up "ippPort" and stores it in cups.ippPort; its return leaves
// cups_library_load itself.
#define FIND(name)                                                                                 \
    if (!find(library, #name, &cups.name)) {                                                       \
        snprintf(reason, sizeof reason, "%s has no %s", LIBCUPS, #name);                           \
        return reason;                                                                             \
    }
    FIND(cupsAddOption)
    FIND(cupsCancelJob2)
    FIND(cupsCreateJob)
    FIND(cupsDoRequest)
    FIND(cupsEncryption)
    FIND(cupsFinishDocument)
    FIND(cupsFreeDests)
    FIND(cupsFreeOptions)
    FIND(cupsGetNamedDest)
    FIND(cupsGetOption)
    FIND(cupsLastError)
    FIND(cupsLastErrorString)
    FIND(cupsParseOptions)
    FIND(cupsRemoveOption)
    FIND(cupsServer)
    FIND(cupsStartDocument)
    FIND(cupsWriteRequestData)
    FIND(httpAddrFreeList)
    FIND(httpAddrGetList)
    FIND(httpAddrLength)
    FIND(httpAssembleURIf)
    FIND(httpClose)
    FIND(httpConnect2)
    FIND(httpError)
    FIND(httpGetFd)
    FIND(httpSetTimeout)
    FIND(ippAddInteger)
    FIND(ippAddString)
    FIND(ippAddStrings)
    FIND(ippDelete)
    FIND(ippFindAttribute)
    FIND(ippGetBoolean)
    FIND(ippGetCount)
    FIND(ippGetInteger)
    FIND(ippGetString)
    FIND(ippNewRequest)
    FIND(ippPort)
#undef FIND
    loaded = true;
    return nullptr;
}

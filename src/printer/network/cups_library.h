/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_PRINTER_CUPS_LIBRARY_H
#define ESCPRINT_PRINTER_CUPS_LIBRARY_H

#include <cups/cups.h>

/*
 * libcups, loaded when a run is bound to cups: and not before: linked into
 * the program, it and the 30-odd libraries it pulls in cost every run,
 * whatever its port, milliseconds of start-up and megabytes of memory.
 * Each member is libcups's function of the same name.
 */
struct cups_library {
    decltype(&::cupsAddOption) cupsAddOption;
    decltype(&::cupsCancelJob2) cupsCancelJob2;
    decltype(&::cupsCreateJob) cupsCreateJob;
    decltype(&::cupsDoRequest) cupsDoRequest;
    decltype(&::cupsEncryption) cupsEncryption;
    decltype(&::cupsFinishDocument) cupsFinishDocument;
    decltype(&::cupsFreeDests) cupsFreeDests;
    decltype(&::cupsFreeOptions) cupsFreeOptions;
    decltype(&::cupsGetNamedDest) cupsGetNamedDest;
    decltype(&::cupsGetOption) cupsGetOption;
    decltype(&::cupsLastError) cupsLastError;
    decltype(&::cupsLastErrorString) cupsLastErrorString;
    decltype(&::cupsParseOptions) cupsParseOptions;
    decltype(&::cupsRemoveOption) cupsRemoveOption;
    decltype(&::cupsServer) cupsServer;
    decltype(&::cupsStartDocument) cupsStartDocument;
    decltype(&::cupsWriteRequestData) cupsWriteRequestData;
    decltype(&::httpAddrFreeList) httpAddrFreeList;
    decltype(&::httpAddrGetList) httpAddrGetList;
    decltype(&::httpAddrLength) httpAddrLength;
    decltype(&::httpAssembleURIf) httpAssembleURIf;
    decltype(&::httpClose) httpClose;
    decltype(&::httpConnect2) httpConnect2;
    decltype(&::httpError) httpError;
    decltype(&::httpGetFd) httpGetFd;
    decltype(&::httpSetTimeout) httpSetTimeout;
    decltype(&::ippAddInteger) ippAddInteger;
    decltype(&::ippAddString) ippAddString;
    decltype(&::ippAddStrings) ippAddStrings;
    decltype(&::ippDelete) ippDelete;
    decltype(&::ippFindAttribute) ippFindAttribute;
    decltype(&::ippGetBoolean) ippGetBoolean;
    decltype(&::ippGetCount) ippGetCount;
    decltype(&::ippGetInteger) ippGetInteger;
    decltype(&::ippGetString) ippGetString;
    decltype(&::ippNewRequest) ippNewRequest;
    decltype(&::ippPort) ippPort;
};

/* The library's functions, once cups_library_load has succeeded. */
extern cups_library cups;

/* Loads libcups and finds its functions, once. Returns nullptr, or why it
 * cannot be used, in the words of a message (the library is not
 * installed, or lacks a function). */
const char *cups_library_load(void);

#endif

/* SPDX-License-Identifier: Apache-2.0 */
/*
 * cups:QUEUE: a CUPS queue, through libcups and the server that CUPS_SERVER
 * or the user's client.conf names, as for lp. One raw job per run, titled
 * with the script's name; the bytes are streamed into it as the run offers
 * them. What CUPS says of the queue and the job becomes the status bits
 * (status_from_cups), and the end of the run waits until the job is done.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "../../messages.h"
#include "../../run_state.h"
#include "../binding.h"
#include "cups_library.h"
#include "../port_status.h"
#include "../wait.h"

/* How often the queue and the job are asked about while bytes flow: the
 * question costs a round trip to the server. */
const int LOOK_EVERY_MS = 1000;

/* How long a connect to the server may take: within one service wait. */
const int CONNECT_MS = 1000;

static char queue[256];
static char queue_uri[512];
static http_t *asking;   /* questions about the queue and the job */
static http_t *job_line; /* the job's document, while it is open */
static int job_id;       /* 0 between jobs */
static int64_t next_look_ms;
static int job_state;       /* as last seen, IPP_JSTATE_* */
static int queue_state;     /* as last seen, IPP_PSTATE_* */
static bool paper_out_told; /* this spell of media-empty has been reported */

static char state_message[256]; /* CUPS's printer-state-message */
static const char *wait_reason; /* the last time-out's, for cups_waiting */
static int connect_error;       /* 0, or why the server could not be reached */

static http_t *connect_server(void)
{
    http_t *http = cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC,
                                     cups.cupsEncryption(), 1, CONNECT_MS, nullptr);
    connect_error = http == nullptr ? (errno != 0 ? errno : EIO) : 0;
    return http;
}

/* Asks the server, connecting when needed. Returns the answer (to be
 * deleted), or nullptr with the connection dropped when the server cannot
 * be reached or did not answer. */
static ipp_t *ask(ipp_t *request)
{
    if (asking == nullptr)
        asking = connect_server();
    if (asking == nullptr) {
        cups.ippDelete(request);
        return nullptr;
    }
    ipp_t *answer = cups.cupsDoRequest(asking, request, "/");
    if (answer == nullptr && cups.cupsLastError() >= IPP_STATUS_ERROR_INTERNAL) {
        cups.httpClose(asking);
        asking = nullptr;
    }
    return answer;
}

struct queue_view {
    bool found;
    bool refused; /* CUPS would not say: cups.cupsLastErrorString() says why */
    int state;    /* printer-state */
    bool accepting;
    bool media_empty;
};

/* What CUPS says of the queue; false when the server cannot be reached. */
static bool look_at_queue(queue_view *view)
{
    static const char *const wanted[] = {"printer-state", "printer-state-message",
                                         "printer-state-reasons", "printer-is-accepting-jobs"};
    ipp_t *request = cups.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, queue_uri);
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                       sizeof wanted / sizeof wanted[0], nullptr, wanted);
    ipp_t *answer = ask(request);
    *view = {};
    if (answer == nullptr && asking == nullptr)
        return false;
    view->found = cups.cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND;
    view->refused = view->found && cups.cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE;
    if (answer == nullptr || view->refused) {
        cups.ippDelete(answer);
        return true;
    }
    ipp_attribute_t *attribute = cups.ippFindAttribute(answer, "printer-state", IPP_TAG_ENUM);
    view->state = attribute != nullptr ? cups.ippGetInteger(attribute, 0) : IPP_PSTATE_IDLE;
    attribute = cups.ippFindAttribute(answer, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    view->accepting = attribute == nullptr || cups.ippGetBoolean(attribute, 0);
    attribute = cups.ippFindAttribute(answer, "printer-state-reasons", IPP_TAG_KEYWORD);
    for (int i = 0; attribute != nullptr && i < cups.ippGetCount(attribute); i++) {
        const char *reason = cups.ippGetString(attribute, i, nullptr);
        if (reason != nullptr && strncmp(reason, "media-empty", strlen("media-empty")) == 0)
            view->media_empty = true;
    }
    attribute = cups.ippFindAttribute(answer, "printer-state-message", IPP_TAG_TEXT);
    snprintf(state_message, sizeof state_message, "%s",
             attribute != nullptr ? cups.ippGetString(attribute, 0, nullptr) : "");
    cups.ippDelete(answer);
    return true;
}

/* The job's state (IPP_JSTATE_*), 0 when the server cannot be reached. */
static int look_at_job(void)
{
    static const char *const wanted[] = {"job-state", "job-state-reasons",
                                         "job-printer-state-message"};
    ipp_t *request = cups.ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, queue_uri);
    cups.ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_id);
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                       sizeof wanted / sizeof wanted[0], nullptr, wanted);
    ipp_t *answer = ask(request);
    if (answer == nullptr)
        return asking == nullptr ? 0 : IPP_JSTATE_ABORTED; /* CUPS forgot it */
    ipp_attribute_t *attribute = cups.ippFindAttribute(answer, "job-state", IPP_TAG_ENUM);
    int state = attribute != nullptr ? cups.ippGetInteger(attribute, 0) : IPP_JSTATE_PENDING;
    /* A job whose document is still coming in is held by CUPS itself
     * ("job-incoming"): that is this run sending, no hold. */
    attribute = cups.ippFindAttribute(answer, "job-state-reasons", IPP_TAG_KEYWORD);
    for (int i = 0;
         state == IPP_JSTATE_HELD && attribute != nullptr && i < cups.ippGetCount(attribute); i++)
        if (strcmp(cups.ippGetString(attribute, i, nullptr), "job-incoming") == 0)
            state = IPP_JSTATE_PENDING;
    attribute = cups.ippFindAttribute(answer, "job-printer-state-message", IPP_TAG_TEXT);
    if (attribute != nullptr && cups.ippGetString(attribute, 0, nullptr)[0] != '\0')
        snprintf(state_message, sizeof state_message, "%s",
                 cups.ippGetString(attribute, 0, nullptr));
    cups.ippDelete(answer);
    return state;
}

/* A queue that does not exist or takes no jobs never comes right by
 * waiting; a server that cannot be reached yet may come later. */
static const char *cups_setup(const char *argument)
{
    if (*argument == '\0')
        return "no queue after 'cups:'";
    const char *unloaded = cups_library_load();
    if (unloaded != nullptr)
        return unloaded;
    if (strlen(argument) >= sizeof queue || strchr(argument, '/') != nullptr)
        return msg_cups_bad_queue(argument);
    snprintf(queue, sizeof queue, "%s", argument);
    cups.httpAssembleURIf(HTTP_URI_CODING_ALL, queue_uri, sizeof queue_uri, "ipp", nullptr,
                          "localhost", cups.ippPort(), "/printers/%s", queue);
    queue_view view;
    if (!look_at_queue(&view))
        return nullptr;
    if (!view.found)
        return msg_cups_no_queue(queue, cups.cupsServer());
    if (view.refused)
        return msg_cups_refused(queue, cups.cupsLastErrorString());
    if (!view.accepting)
        return msg_cups_not_accepting(queue, state_message);
    return nullptr;
}

static uint8_t cups_init(void)
{
    return PRN_READY;
}

static void end_job_line(void)
{
    if (job_line != nullptr)
        cups.httpClose(job_line);
    job_line = nullptr;
}

/* Creates the job and opens its one document. False when the server cannot
 * be reached; a job CUPS refuses is dropped and tried again. */
static bool start_job(void)
{
    job_line = connect_server();
    if (job_line == nullptr)
        return false;
    const char *title = script_name != nullptr ? script_name : "escprint";
    job_id = cups.cupsCreateJob(job_line, queue, title, 0, nullptr);
    if (job_id > 0 && cups.cupsStartDocument(job_line, queue, job_id, title, CUPS_FORMAT_RAW, 1) ==
                          HTTP_STATUS_CONTINUE) {
        paper_out_told = false;
        next_look_ms = 0;
        return true;
    }
    end_job_line();
    job_id = 0;
    return false;
}

/* Sleeps out the rest of one service wait and answers with a time-out. */
static size_t hold(int64_t *deadline, const char *why, uint8_t *status)
{
    wait_reason = why;
    int left = service_ms_left(deadline);
    sleep_us(left * 1000L);
    *status = PRN_TIMEOUT;
    return 0;
}

/* What CUPS says now, at most once a second while the queue takes bytes:
 * PRN_READY to go on, else the status for the next byte. */
static uint8_t look_now(void)
{
    queue_view view;
    int64_t now = now_ms();

    if (now < next_look_ms)
        return PRN_READY;
    next_look_ms = now + LOOK_EVERY_MS;
    if (!look_at_queue(&view))
        return PRN_TIMEOUT;
    job_state = look_at_job();
    queue_state = view.state;
    uint8_t status = status_from_cups(view.state, view.media_empty, job_state);
    if (!(status & PRN_OUT_OF_PAPER))
        paper_out_told = false;
    return status;
}

/* The bytes go to CUPS as they come; it spools them. A stopped queue or a
 * held job holds the run; paper out is reported once for the byte that
 * meets it, which CUPS still has, so nothing is lost; an aborted or
 * cancelled job answers its byte with an I/O error, and the next byte
 * starts a new job. */
static size_t cups_print_run(const uint8_t *bytes, size_t count, uint8_t *status)
{
    int64_t deadline = 0;

    wait_reason = nullptr;
    service_ms_left(&deadline);
    if (job_line == nullptr && !start_job())
        return hold(&deadline, "not connected", status);
    uint8_t seen = look_now();
    if (seen & PRN_TIMEOUT)
        return hold(&deadline,
                    asking == nullptr              ? "not connected"
                    : job_state == IPP_JSTATE_HELD ? "held"
                                                   : "stopped",
                    status);
    if (seen & PRN_IO_ERROR) {
        end_job_line();
        job_id = 0;
        *status = seen;
        return 0;
    }
    if (cups.cupsWriteRequestData(job_line, reinterpret_cast<const char *>(bytes), count) !=
        HTTP_STATUS_CONTINUE) {
        end_job_line();
        job_id = 0;
        *status = PRN_IO_ERROR;
        return 0;
    }
    *status = PRN_READY;
    if ((seen & PRN_OUT_OF_PAPER) && !paper_out_told) {
        paper_out_told = true;
        *status = seen;
        return count - 1;
    }
    return count;
}

static uint8_t cups_print(uint8_t character)
{
    uint8_t status;
    (void)cups_print_run(&character, 1, &status);
    return status;
}

/* The document is closed, then the job is watched until CUPS says it is
 * completed, held like any wait while the queue is stopped or the job is
 * held or still printing. */
static uint8_t cups_end_job(const char **trouble)
{
    int64_t deadline = now_ms() + SERVICE_WAIT_MS;

    if (job_id == 0)
        return PRN_READY;
    if (job_line != nullptr) {
        ipp_status_t finished = cups.cupsFinishDocument(job_line, queue);
        end_job_line();
        if (finished > IPP_STATUS_OK_EVENTS_COMPLETE) {
            *trouble = msg_cups_job_failed(queue, job_id, cups.cupsLastErrorString());
            return PRN_IO_ERROR;
        }
    }
    for (;;) {
        int state = look_at_job();
        if (state == IPP_JSTATE_COMPLETED) {
            job_id = 0;
            return PRN_READY;
        }
        if (state == IPP_JSTATE_ABORTED || state == IPP_JSTATE_CANCELED) {
            *trouble = msg_cups_job_failed(queue, job_id,
                                           state == IPP_JSTATE_ABORTED ? "aborted" : "cancelled");
            return PRN_IO_ERROR;
        }
        queue_view view;
        if (state == 0 || !look_at_queue(&view))
            wait_reason = "not connected";
        else if (view.state == IPP_PSTATE_STOPPED)
            wait_reason = "stopped";
        else if (view.media_empty)
            wait_reason = "out of paper";
        else
            wait_reason = state == IPP_JSTATE_HELD ? "held" : "printing";
        int left = ms_until(deadline);
        if (left == 0)
            return PRN_TIMEOUT;
        sleep_us((left < 250 ? left : 250) * 1000L);
    }
}

/* The run ends early: the job gets what it was sent, and is not waited
 * for. */
static const char *cups_finish(bool /* job_whole: the same either way */)
{
    if (job_line != nullptr)
        (void)cups.cupsFinishDocument(job_line, queue);
    end_job_line();
    if (asking != nullptr)
        cups.httpClose(asking);
    asking = nullptr;
    return nullptr;
}

static const char *cups_waiting(void)
{
    if (wait_reason == nullptr)
        return nullptr;
    if (strcmp(wait_reason, "not connected") == 0)
        return msg_cups_not_connected(cups.cupsServer(), connect_error);
    return msg_cups_waiting(queue, job_id, wait_reason, state_message);
}

static constexpr printer_binding cups_slots(void)
{
    printer_binding binding = {};
    binding.scheme = "cups";
    binding.usage = "cups:QUEUE";
    binding.setup = cups_setup;
    binding.init = cups_init;
    binding.print = cups_print;
    binding.waiting = cups_waiting;
    binding.print_run = cups_print_run;
    binding.end_job = cups_end_job;
    binding.finish = cups_finish;
    return binding;
}

const printer_binding cups_binding = cups_slots();

/* SPDX-License-Identifier: Apache-2.0 */
/*
 * cups:QUEUE (cups: alone for the default destination): a CUPS queue,
 * through libcups and the server that CUPS_SERVER or the user's client.conf
 * names, with the destination's defaults and lpoptions, as for lp, and the
 * options of ESCPRINT_CUPS_OPTIONS. One raw job per run, titled with the
 * script's name unless job-name is given; the bytes are streamed into it
 * as the run offers them.
 * What CUPS says of the queue and the job becomes the status bits
 * (status_from_cups), and the end of the run waits until the job is done.
 * Every call to CUPS is bounded: a server that does not answer holds the
 * run, as an absent tcp: printer does. A job that CUPS loses takes all the
 * run had sent with it, and the run ends there.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>

#include "../../messages.h"
#include "../../run_state.h"
#include "../binding.h"
#include "../port_status.h"
#include "../wait.h"
#include "cups_library.h"
#include "cups_server.h"
#include "cups_watch.h"

/* How often the queue and the job are asked about while bytes flow: the
 * question costs a round trip to the server. */
const int LOOK_EVERY_MS = 1000;

/* The end of the run looks at the job at once, then ever less often, up to
 * this: a small job is done within milliseconds. */
const int LOOK_AT_END_MAX_MS = 250;

/* How long the watch tries to cancel a job, and the run waits for it. */
const int CANCEL_TRIES_MS = 8000;
const int CANCEL_WAIT_MS = CANCEL_TRIES_MS + 2 * CUPS_CONNECT_MS + 1000;

static char wanted[256];  /* the argument's queue, "" for the default */
static char instance[64]; /* its lpoptions instance, after a slash */
static char queue[256];   /* the destination's name, once known */
static char queue_uri[512];
static bool destination_known;
static int option_count;
static cups_option_t *options;
static char title[256];

static http_t *asking;   /* questions about the queue and the job */
static http_t *job_line; /* the job's document, while it is open */
static int job_id;       /* 0 between jobs */
static bool streaming;   /* the document is open: its bytes are never given up */
static file_offset job_bytes;
static const char *lost_why; /* the job is lost, with every byte of it */
static int64_t next_look_ms;
static int job_state; /* as last seen, IPP_JSTATE_* */
static bool paper_out_told;

static char state_message[256]; /* CUPS's printer-state-message */
static const char *wait_reason; /* the last time-out's, for cups_waiting */

/* What the signal handler picks from, made while the job is started: as
 * long as the messages' own texts, which name the queue (up to 127
 * characters in CUPS) as often as twice. */
static char said_cancelled[512], said_not_cancelled[512], said_handed_over[512];

/* The document's bytes, once written, cannot be taken back: a server that
 * is late with them holds the run. */
static bool holds_bytes(http_t *http)
{
    if (http != job_line || !streaming)
        return false;
    wait_reason = "not connected";
    return true;
}

static ipp_t *ask(ipp_t *request)
{
    return cups_server_ask(&asking, request);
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
    static const char *const attributes[] = {"printer-state", "printer-state-message",
                                             "printer-state-reasons", "printer-is-accepting-jobs"};
    ipp_t *request = cups.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, queue_uri);
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                       sizeof attributes / sizeof attributes[0], nullptr, attributes);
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

struct job_view {
    int state;     /* IPP_JSTATE_*, 0 when the server cannot be reached */
    bool incoming; /* CUPS waits for the rest of its document */
};

static job_view look_at_job(void)
{
    static const char *const attributes[] = {"job-state", "job-state-reasons",
                                             "job-printer-state-message"};
    ipp_t *request = cups.ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, queue_uri);
    cups.ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_id);
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                       sizeof attributes / sizeof attributes[0], nullptr, attributes);
    ipp_t *answer = ask(request);
    if (answer == nullptr)
        return {asking == nullptr ? 0 : IPP_JSTATE_ABORTED, false}; /* or CUPS forgot it */
    job_view view = {IPP_JSTATE_PENDING, false};
    ipp_attribute_t *attribute = cups.ippFindAttribute(answer, "job-state", IPP_TAG_ENUM);
    if (attribute != nullptr)
        view.state = cups.ippGetInteger(attribute, 0);
    attribute = cups.ippFindAttribute(answer, "job-state-reasons", IPP_TAG_KEYWORD);
    for (int i = 0; attribute != nullptr && i < cups.ippGetCount(attribute); i++)
        if (strcmp(cups.ippGetString(attribute, i, nullptr), "job-incoming") == 0)
            view.incoming = true;
    attribute = cups.ippFindAttribute(answer, "job-printer-state-message", IPP_TAG_TEXT);
    if (attribute != nullptr && cups.ippGetString(attribute, 0, nullptr)[0] != '\0')
        snprintf(state_message, sizeof state_message, "%s",
                 cups.ippGetString(attribute, 0, nullptr));
    cups.ippDelete(answer);
    return view;
}

/* The destination as lp finds it (lpoptions' default and options
 * included), then ESCPRINT_CUPS_OPTIONS over its options, in lp's -o form;
 * job-name, when given, is the title. False with *refusal nullptr when the
 * server cannot be asked yet. */
static bool find_destination(const char **refusal)
{
    *refusal = nullptr;
    /* libcups asks on a connection of its own, not bounded, when this one
     * fails it: the server must have answered a question first. */
    ipp_t *answer = ask(cups.ippNewRequest(IPP_OP_CUPS_GET_DEFAULT));
    cups.ippDelete(answer);
    if (asking == nullptr)
        return false;
    cups_dest_t *dest = cups.cupsGetNamedDest(asking, wanted[0] != '\0' ? wanted : nullptr,
                                              instance[0] != '\0' ? instance : nullptr);
    if (dest == nullptr) {
        if (cups.cupsLastError() >= IPP_STATUS_ERROR_INTERNAL) {
            cups_server_failed(&asking);
            return false;
        }
        *refusal = wanted[0] != '\0' ? msg_cups_no_queue(wanted, cups_server_words)
                                     : msg_cups_no_default(cups_server_words);
        return false;
    }
    snprintf(queue, sizeof queue, "%s", dest->name);
    for (int i = 0; i < dest->num_options; i++)
        option_count = cups.cupsAddOption(dest->options[i].name, dest->options[i].value,
                                          option_count, &options);
    cups.cupsFreeDests(1, dest);
    const char *set = getenv("ESCPRINT_CUPS_OPTIONS");
    if (set != nullptr)
        option_count = cups.cupsParseOptions(set, option_count, &options);
    const char *name = cups.cupsGetOption("job-name", option_count, options);
    snprintf(title, sizeof title, "%s",
             name != nullptr          ? name
             : script_name != nullptr ? script_name
                                      : "escprint");
    option_count = cups.cupsRemoveOption("job-name", option_count, &options);
    cups.httpAssembleURIf(HTTP_URI_CODING_ALL, queue_uri, sizeof queue_uri, "ipp", nullptr,
                          "localhost", cups.ippPort(), "/printers/%s", queue);
    destination_known = true;
    return true;
}

/* A queue that does not exist or takes no jobs never comes right by
 * waiting; a server that cannot be reached yet may come later. */
static const char *cups_setup(const char *argument)
{
    const char *unloaded = cups_library_load();
    if (unloaded != nullptr)
        return unloaded;
    const char *slash = strchr(argument, '/');
    size_t length = slash != nullptr ? static_cast<size_t>(slash - argument) : strlen(argument);
    if (length >= sizeof wanted || (slash != nullptr && (strlen(slash + 1) >= sizeof instance ||
                                                         strchr(slash + 1, '/') != nullptr)))
        return msg_cups_bad_queue(argument);
    snprintf(wanted, sizeof wanted, "%.*s", static_cast<int>(length), argument);
    snprintf(instance, sizeof instance, "%s", slash != nullptr ? slash + 1 : "");
    cups_server_start(holds_bytes);
    const char *refusal;
    if (!find_destination(&refusal))
        return refusal;
    queue_view view;
    if (!look_at_queue(&view))
        return nullptr;
    if (!view.found)
        return msg_cups_no_queue(queue, cups_server_words);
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

/* Cancels the job, trying for a few seconds while the server is away (it
 * may be restarting: that is how the job was lost). True once CUPS has
 * cancelled it, or has no such job left to cancel. */
static bool cancel_job(void)
{
    int64_t deadline = now_ms() + CANCEL_TRIES_MS;

    for (;;) {
        http_t *http = cups_server_connect();
        if (http != nullptr) {
            ipp_status_t status = cups.cupsCancelJob2(http, queue, job_id, 0);
            cups.httpClose(http);
            if (status == IPP_STATUS_OK || status == IPP_STATUS_ERROR_NOT_FOUND ||
                status == IPP_STATUS_ERROR_NOT_POSSIBLE)
                return true;
        }
        if (ms_until(deadline) == 0)
            return false;
        sleep_us(200000);
    }
}

/* Creates the job and opens its one document. False when the server cannot
 * be reached or does not answer; a job that CUPS refuses (an option it does
 * not take, a user it does not let print) is lost_why. */
static bool start_job(void)
{
    job_line = cups_server_connect();
    if (job_line == nullptr)
        return false;
    job_id = cups.cupsCreateJob(job_line, queue, title, option_count, options);
    if (job_id <= 0) {
        ipp_status_t status = cups.cupsLastError();
        if (status >= IPP_STATUS_ERROR_BAD_REQUEST && status < IPP_STATUS_ERROR_INTERNAL)
            lost_why = msg_cups_job_refused(queue, cups.cupsLastErrorString());
        else
            cups_server_trouble = "not answering";
        cups_server_drop(&job_line);
        job_id = 0;
        return false;
    }
    if (cups.cupsStartDocument(job_line, queue, job_id, title, CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE) {
        cups_server_trouble = "not answering";
        cups_server_drop(&job_line);
        if (asking == nullptr)
            asking = cups_server_connect();
        if (asking != nullptr)
            (void)cups.cupsCancelJob2(asking, queue, job_id, 0);
        job_id = 0;
        return false;
    }
    streaming = true;
    job_bytes = 0;
    paper_out_told = false;
    next_look_ms = 0;
    snprintf(said_cancelled, sizeof said_cancelled, "%s", msg_cups_cancelled(queue, job_id));
    snprintf(said_not_cancelled, sizeof said_not_cancelled, "%s",
             msg_cups_not_cancelled(queue, job_id));
    snprintf(said_handed_over, sizeof said_handed_over, "%s", msg_cups_handed_over(queue, job_id));
    cups_watch_start(cancel_job);
    return true;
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

/* The job and every byte sent in it are lost: the byte that met it gets
 * an I/O error, and the run ends there (cups_gone). */
static size_t lose(const char *why, uint8_t *status)
{
    lost_why = msg_cups_job_lost(queue, job_id, why, job_bytes);
    streaming = false;
    cups_server_drop(&job_line);
    *status = PRN_IO_ERROR | PRN_SELECTED | PRN_NOT_BUSY;
    return 0;
}

/* CUPS says nothing on the document's connection until it is closed: any
 * word, or its end, means that CUPS broke it off (it restarted, it was
 * killed, it failed the request). */
static bool document_broken(void)
{
    pollfd line = {cups.httpGetFd(job_line), POLLIN, 0};
    return poll(&line, 1, 0) != 0;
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
    job_view job = look_at_job();
    if (job.state == 0)
        return PRN_TIMEOUT;
    /* A job whose document is still coming in is held by CUPS itself
     * ("job-incoming"): that is this run sending, no hold. */
    job_state = job.state == IPP_JSTATE_HELD && job.incoming ? IPP_JSTATE_PENDING : job.state;
    uint8_t status = status_from_cups(view.state, view.media_empty, job_state);
    if (!(status & PRN_OUT_OF_PAPER))
        paper_out_told = false;
    return status;
}

/* The bytes go to CUPS as they come; it spools them. A stopped queue or a
 * held job holds the run; paper out is reported once for the byte that
 * meets it, which CUPS still has, so nothing is lost; a job that CUPS
 * aborts or cancels, or whose document breaks off (CUPS restarted, or
 * killed), is lost with every byte it had. */
static size_t cups_print_run(const uint8_t *bytes, size_t count, uint8_t *status)
{
    int64_t deadline = 0;
    const char *refusal = nullptr;

    wait_reason = nullptr;
    service_ms_left(&deadline);
    if (lost_why != nullptr) {
        *status = PRN_IO_ERROR;
        return 0;
    }
    if (!destination_known && !find_destination(&refusal)) {
        if (refusal == nullptr)
            return hold(&deadline, "not connected", status);
        lost_why = refusal;
        *status = PRN_IO_ERROR;
        return 0;
    }
    if (job_line == nullptr && !start_job()) {
        if (lost_why != nullptr) {
            *status = PRN_IO_ERROR;
            return 0;
        }
        return hold(&deadline, "not connected", status);
    }
    if (document_broken())
        return lose("broken off", status);
    uint8_t seen = look_now();
    if (seen & PRN_TIMEOUT)
        return hold(&deadline,
                    asking == nullptr              ? "not connected"
                    : job_state == IPP_JSTATE_HELD ? "held"
                                                   : "stopped",
                    status);
    if (seen & PRN_IO_ERROR)
        return lose(job_state == IPP_JSTATE_CANCELED ? "cancelled" : "aborted", status);
    if (cups.cupsWriteRequestData(job_line, reinterpret_cast<const char *>(bytes), count) !=
        HTTP_STATUS_CONTINUE)
        return lose("broken off", status);
    job_bytes += count;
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

static file_offset cups_lost(void)
{
    return lost_why != nullptr ? job_bytes : 0;
}

static const char *cups_gone(void)
{
    return lost_why;
}

/* Closes the document. False when CUPS may not have it whole: the answer
 * did not come, and the job, asked after, is not one with its document. */
static bool finish_document(void)
{
    ipp_status_t finished = cups.cupsFinishDocument(job_line, queue);
    streaming = false;
    cups_server_drop(&job_line);
    if (finished <= IPP_STATUS_OK_EVENTS_COMPLETE)
        return true;
    job_view job = look_at_job();
    return job.state != 0 && !job.incoming && job.state != IPP_JSTATE_ABORTED &&
           job.state != IPP_JSTATE_CANCELED;
}

/* The document is closed, then the job is watched until CUPS says it is
 * completed, held like any wait while the queue is stopped or the job is
 * held or still printing. A job that CUPS aborts or cancels, or holds
 * without its document (it restarted), is lost. */
static uint8_t cups_end_job(const char **trouble)
{
    static int pause_ms = 1;
    int64_t deadline = now_ms() + SERVICE_WAIT_MS;

    if (job_id == 0)
        return PRN_READY;
    if (job_line != nullptr) {
        if (!finish_document()) {
            *trouble = msg_cups_job_lost(queue, job_id, "broken off", job_bytes);
            return PRN_IO_ERROR;
        }
        /* CUPS has every byte: the job is its own now. */
        cups_watch_release();
    }
    for (;;) {
        job_view job = look_at_job();
        if (job.state == IPP_JSTATE_COMPLETED) {
            job_id = 0;
            return PRN_READY;
        }
        if (job.incoming)
            (void)cancel_job(); /* CUPS would keep it held for good */
        if (job.state == IPP_JSTATE_ABORTED || job.state == IPP_JSTATE_CANCELED || job.incoming) {
            *trouble = msg_cups_job_lost(queue, job_id,
                                         job.incoming ? "held without its document"
                                         : job.state == IPP_JSTATE_ABORTED ? "aborted"
                                                                           : "cancelled",
                                         job_bytes);
            return PRN_IO_ERROR;
        }
        queue_view view;
        if (job.state == 0 || !look_at_queue(&view))
            wait_reason = "not connected";
        else if (view.state == IPP_PSTATE_STOPPED)
            wait_reason = "stopped";
        else if (view.media_empty)
            wait_reason = "out of paper";
        else
            wait_reason = job.state == IPP_JSTATE_HELD ? "held" : "printing";
        int left = ms_until(deadline);
        if (left == 0)
            return PRN_TIMEOUT;
        sleep_us((left < pause_ms ? left : pause_ms) * 1000L);
        pause_ms = pause_ms * 2 < LOOK_AT_END_MAX_MS ? pause_ms * 2 : LOOK_AT_END_MAX_MS;
    }
}

/* The run ends early: the job gets what it was sent, and is not waited
 * for. A job that was lost is cancelled, so that CUPS does not keep it
 * waiting for its document. */
static const char *cups_finish(bool job_whole)
{
    const char *said = nullptr;

    if (job_line != nullptr && streaming && finish_document()) {
        cups_watch_release();
        if (!job_whole)
            said = msg_cups_cut_short(queue, job_id, job_bytes);
    }
    cups_server_drop(&job_line);
    if (!cups_watch_cancel(CANCEL_WAIT_MS) && lost_why != nullptr && job_id > 0)
        said = msg_cups_not_cancelled(queue, job_id);
    cups_watch_release();
    cups_server_drop(&asking);
    return said;
}

/* In the signal handler: a job still streaming in is cancelled, through
 * the watch; one that CUPS has whole stays with it. */
static const char *cups_interrupted(void)
{
    if (job_id == 0 || lost_why != nullptr)
        return nullptr;
    if (!streaming)
        return said_handed_over;
    return cups_watch_cancel(CANCEL_WAIT_MS) ? said_cancelled : said_not_cancelled;
}

static const char *cups_waiting(void)
{
    if (wait_reason == nullptr)
        return nullptr;
    if (strcmp(wait_reason, "not connected") == 0)
        return msg_cups_not_connected(cups_server_words, cups_server_trouble);
    return msg_cups_waiting(queue, job_id, wait_reason, state_message);
}

static constexpr printer_binding cups_slots(void)
{
    printer_binding binding = {};
    binding.scheme = "cups";
    binding.usage = "cups:[QUEUE]";
    binding.setup = cups_setup;
    binding.init = cups_init;
    binding.print = cups_print;
    binding.waiting = cups_waiting;
    binding.print_run = cups_print_run;
    binding.lost = cups_lost;
    binding.end_job = cups_end_job;
    binding.gone = cups_gone;
    binding.interrupted = cups_interrupted;
    binding.finish = cups_finish;
    return binding;
}

const printer_binding cups_binding = cups_slots();

/* SPDX-License-Identifier: Apache-2.0 */
#include "cups_watch.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

static pid_t watch = -1;
static int orders = -1;  /* the run writes: CANCEL; closing it releases or, at death, cancels */
static int answers = -1; /* the watch writes whether CUPS cancelled */

const char CANCEL = 'c', RELEASE = 'r', CANCELLED = 'y', NOT_CANCELLED = 'n';

/* In the watch: waits for the run's order or its end. */
[[noreturn]] static void keep_watch(int from_run, int to_run, bool (*cancel)(void),
                                    const sigset_t *mask)
{
    /* A terminal's ^C reaches the whole process group: the watch lives on
     * until the run has said what it wants, or is gone. */
    signal(SIGINT, SIG_IGN);
    signal(SIGTERM, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    sigprocmask(SIG_SETMASK, mask, nullptr);
    /* Nothing of the run's stays open here: a connection to CUPS that the
     * run closes must close, and a pipe the run writes must see its end. */
    for (int fd = 3; fd < 1024; fd++)
        if (fd != from_run && fd != to_run)
            close(fd);
    char order = 0;
    ssize_t got;
    while ((got = read(from_run, &order, 1)) < 0 && errno == EINTR)
        continue;
    if (got == 1 && order == RELEASE)
        _exit(0);
    char answer = cancel() ? CANCELLED : NOT_CANCELLED;
    (void)!write(to_run, &answer, 1);
    _exit(0);
}

void cups_watch_start(bool (*cancel)(void))
{
    int to_watch[2], from_watch[2];

    if (watch > 0)
        return;
    if (pipe2(to_watch, O_CLOEXEC) != 0)
        return;
    if (pipe2(from_watch, O_CLOEXEC) != 0) {
        close(to_watch[0]);
        close(to_watch[1]);
        return;
    }
    /* Until the watch ignores them, the run's own handlers would answer a
     * ^C there as if it were the run. */
    sigset_t stopping, before;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGINT);
    sigaddset(&stopping, SIGTERM);
    sigaddset(&stopping, SIGHUP);
    sigprocmask(SIG_BLOCK, &stopping, &before);
    pid_t pid = fork();
    if (pid == 0) {
        close(to_watch[1]);
        close(from_watch[0]);
        keep_watch(to_watch[0], from_watch[1], cancel, &before);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    close(to_watch[0]);
    close(from_watch[1]);
    if (pid < 0) {
        close(to_watch[1]);
        close(from_watch[0]);
        return;
    }
    watch = pid;
    orders = to_watch[1];
    answers = from_watch[0];
}

void cups_watch_release(void)
{
    if (watch <= 0)
        return;
    (void)!write(orders, &RELEASE, 1);
    close(orders);
    close(answers);
    while (waitpid(watch, nullptr, 0) < 0 && errno == EINTR)
        continue;
    watch = -1;
}

bool cups_watch_cancel(int ms)
{
    char answer = 0;

    if (watch <= 0 || write(orders, &CANCEL, 1) != 1)
        return false;
    pollfd answered = {answers, POLLIN, 0};
    if (poll(&answered, 1, ms) != 1 || read(answers, &answer, 1) != 1)
        return false;
    return answer == CANCELLED;
}

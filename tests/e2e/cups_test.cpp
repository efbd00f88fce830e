/* SPDX-License-Identifier: Apache-2.0 */
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <poll.h>
#include <random>
#include <regex>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "cupsd.h"
#include "loopback.h"
#include "run.h"

/* cups:QUEUE against a CUPS server of the test's own, whose raw queue
 * "sink" sends each job to a loopback printer played by the test. */
namespace {

using namespace std::chrono_literals;

std::string random_bytes(size_t size)
{
    std::mt19937 generator(5);
    std::string bytes(size, '\0');
    for (char &byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

/* Until the condition holds, for at most 15 s. */
bool eventually(const std::function<bool()> &condition)
{
    for (int tries = 0; tries < 150; tries++) {
        if (condition())
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return condition();
}

class Cups : public Run {
  protected:
    void SetUp() override
    {
        Run::SetUp();
        ASSERT_TRUE(start_cupsd(&server, dir))
            << "cupsd did not start; its log: " << read("cups/log/error_log");
        listener = listen_loopback();
        ASSERT_GE(listener, 0);
        printer = std::thread([this] { play_printer(); });
        ASSERT_EQ(cups_command(server, "lpadmin -p sink -E -v socket://127.0.0.1:" +
                                           std::to_string(port_of(listener)) +
                                           " -m raw -o printer-error-policy=abort-job"),
                  0);
    }

    void TearDown() override
    {
        stop_cupsd(&server);
        stopping = true;
        if (printer.joinable())
            printer.join();
        close(listener);
        Run::TearDown();
    }

    /* Each connection's bytes; the first reset_after bytes only, then a
     * reset, while reset_after is set. */
    void play_printer()
    {
        while (!stopping) {
            pollfd waiting = {listener, POLLIN, 0};
            if (poll(&waiting, 1, 100) != 1)
                continue;
            int connection = accept(listener, nullptr, nullptr);
            size_t limit = reset_after.load();
            std::string got = receive(connection, limit);
            if (limit != SIZE_MAX) {
                linger abort = {1, 0};
                setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            }
            close(connection);
            std::lock_guard<std::mutex> lock(mutex);
            jobs.push_back(got);
        }
    }

    std::vector<std::string> printed()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return jobs;
    }

    /* Installs the shell script body as the backend name, and a raw queue
     * of the same name on it. CUPS hands a raw job to the backend as a file
     * named by its sixth argument; its title is the third, its copies the
     * fourth. */
    void add_queue(const std::string &name, const std::string &body)
    {
        const std::string backend = backend_folder(server) + "/" + name;
        write(name, "#!/bin/sh\n[ $# -eq 0 ] && { echo 'direct " + name + " \"Unknown\" \"" + name +
                        "\"'; exit 0; }\n" + body);
        ASSERT_EQ(rename(path(name).c_str(), backend.c_str()), 0);
        ASSERT_EQ(chmod(backend.c_str(), 0755), 0);
        ASSERT_EQ(cups_command(server, "lpadmin -p " + name + " -E -v " + name + ":/ -m raw"), 0);
    }

    std::map<std::string, std::string> queue(const std::string &name = "sink") const
    {
        return {{"ESCPRINT_LPT1", "cups:" + name}, {"CUPS_SERVER", server.socket}};
    }

    private_cupsd server;
    int listener = -1;
    std::thread printer;
    std::atomic<bool> stopping{false};
    std::atomic<size_t> reset_after{SIZE_MAX};
    std::mutex mutex;
    std::vector<std::string> jobs;
};

TEST_F(Cups, LetterArrivesIdentical)
{
    const std::string data = random_bytes(300000);
    write("script", "@\n-data\nE\n");
    write("data", data);
    run_result result = run({"script"}, queue());
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "@\n-data\nE\n");
    std::vector<std::string> got = printed();
    ASSERT_EQ(got.size(), 1u) << "the run ends once CUPS has completed the job";
    EXPECT_TRUE(got[0] == "\x1b@" + data +
                              "\x1b"
                              "E")
        << got[0].size() << " bytes";
}

TEST_F(Cups, ExampleLetterArrivesIdentical)
{
    const std::string top = EXAMPLES_DIR "/..";
    EXPECT_EQ(shell("cd '" + top + "' && CUPS_SERVER='" + server.socket +
                    "' ESCPRINT_LPT1=cups:sink escprint examples/letter.prn > '" + dir + "/out'"),
              0);
    std::ifstream expected(top + "/examples/letter.prn.out", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(expected)), std::istreambuf_iterator<char>());
    std::vector<std::string> got = printed();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0] == bytes) << got[0].size() << " bytes of " << bytes.size();
}

/* A run that ends early closes the job with what it was sent, and says
 * so: the printer gets that part, as a file: capture keeps it. */
TEST_F(Cups, RunCutShortPrintsWhatItSentAndSaysSo)
{
    write("script", "@\n-missing\n");
    run_result result = run({"script"}, queue());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out,
              "@\n-missing\nescprint: cannot open 'missing': No such file or directory\n"
              "escprint: cups:sink: the run ended before its end: CUPS job sink-1 "
              "prints the 2 bytes sent in it\n");
    EXPECT_TRUE(eventually([this] { return !printed().empty(); }));
    EXPECT_EQ(printed(), std::vector<std::string>{"\x1b@"});
}

TEST_F(Cups, MissingQueueEndsTheRunBeforeAnythingIsSent)
{
    write("script", "@\n");
    run_result result = run({"script"}, queue("nosuch"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "escprint: ESCPRINT_LPT1='cups:nosuch': no CUPS queue 'nosuch' on the "
                          "server " +
                              server.socket + "\n");
    EXPECT_EQ(cups_command(server, "sh -c 'lpstat -W all -o | grep -q .'"), 1) << "no job";

    /* cups: alone, where no default destination is set. */
    std::map<std::string, std::string> env = queue();
    env["ESCPRINT_LPT1"] = "cups:";
    env["HOME"] = dir;
    env["CUPS_SERVERROOT"] = server.dir;
    env["LPDEST"] = unset;
    env["PRINTER"] = unset;
    result = run({"script"}, env);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "escprint: ESCPRINT_LPT1='cups:': no default CUPS destination on the "
                          "server " +
                              server.socket +
                              " (name a queue, cups:QUEUE, or set one with lpoptions -d QUEUE)\n");
}

TEST_F(Cups, QueueThatRejectsJobsEndsTheRunBeforeAnythingIsSent)
{
    ASSERT_EQ(cups_command(server, "cupsreject sink"), 0);
    write("script", "@\n");
    run_result result = run({"script"}, queue());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out.rfind("escprint: ESCPRINT_LPT1='cups:sink': the CUPS queue 'sink' does "
                               "not accept jobs",
                               0),
              0u)
        << result.out;
}

TEST_F(Cups, DisabledQueueHoldsTheRunUntilItIsEnabled)
{
    const std::string data = random_bytes(100000);
    write("script", "-data\n");
    write("data", data);
    ASSERT_EQ(cups_command(server, "cupsdisable -r 'for the test' sink"), 0);
    pid_t pid = start({"script"}, queue());
    EXPECT_TRUE(eventually([this] { return !read(".stderr").empty(); }));
    std::string noted = read(".stderr");
    EXPECT_NE(noted.find("escprint: waiting for printer (job sink-"), std::string::npos) << noted;
    EXPECT_NE(noted.find(" stopped: for the test) "), std::string::npos) << noted;
    EXPECT_TRUE(printed().empty());
    ASSERT_EQ(cups_command(server, "cupsenable sink"), 0);
    run_result result = wait(pid);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "-data\n");
    std::vector<std::string> got = printed();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0] == data) << got[0].size() << " bytes";
}

/* The wait line names the server, as a host and port or a socket, and the
 * reason of the connect itself. */
TEST_F(Cups, ServerThatCannotBeReachedHoldsTheRunAndSaysWhy)
{
    write("script", "@\n");
    const struct {
        std::string server, says;
    } cases[] = {
        {dir + "/no-such.sock", dir + "/no-such.sock: No such file or directory"},
        {"127.0.0.1:1", "127.0.0.1 port 1: refused"},
    };
    for (const auto &c : cases) {
        std::map<std::string, std::string> env = queue();
        env["CUPS_SERVER"] = c.server;
        pid_t pid = start({"script"}, env);
        EXPECT_TRUE(eventually([this] { return !read(".stderr").empty(); }));
        kill(pid, SIGTERM);
        run_result result = wait(pid);
        EXPECT_EQ(result.status, 128 + SIGTERM);
        EXPECT_EQ(result.out, "@\n");
        EXPECT_EQ(result.err.rfind("escprint: waiting for printer (not connected: CUPS server " +
                                       c.says + ") 5 s\n",
                                   0),
                  0u)
            << result.err;
    }
}

/* A queue "paper" whose printer is out of paper for the first 7 s of each
 * job (longer than a wait takes to be noted), then prints it into the
 * folder printed/, one file per job. */
class CupsPaperOut : public Cups {
  protected:
    void SetUp() override
    {
        Cups::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(mkdir(path("printed").c_str(), 0777), 0);
        ASSERT_EQ(chmod(path("printed").c_str(), 0777), 0);
        add_queue("paper", "echo 'STATE: +media-empty-error' >&2\n"
                           "echo 'INFO: load paper' >&2\n"
                           "sleep 7\n"
                           "cat ${6:+\"$6\"} > '" +
                               path("printed") +
                               "'/job-$1\n"
                               "echo 'STATE: -media-empty-error' >&2\n");
    }
};

/* Out of paper while CUPS prints this job: the end of the run is held,
 * and the wait says why; once the paper is in, the run ends well. */
TEST_F(CupsPaperOut, WhilePrintingTheJobHoldsTheEndAndSaysSo)
{
    write("script", "@\n");
    run_result result = run({"script"}, queue("paper"));
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.err.find("escprint: waiting for printer (job paper-"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find(" out of paper: load paper) "), std::string::npos) << result.err;
    EXPECT_EQ(read("printed/job-1"), "\x1b@");
}

/* Out of paper while an earlier job prints and this one streams in: one
 * fault report, at the first byte, and CUPS has every byte all the same. */
TEST_F(CupsPaperOut, WhileTheJobStreamsInIsOneFaultAndLosesNothing)
{
    write("first", "first job");
    ASSERT_EQ(cups_command(server, "lp -d paper -o raw '" + path("first") + "'"), 0);
    /* Until CUPS says the printer is out of paper. */
    for (int tries = 0;
         tries < 50 &&
         cups_command(server, "sh -c \"lpstat -l -p paper | grep -q 'load paper'\"") != 0;
         tries++)
        std::this_thread::sleep_for(100ms);
    const std::string data = random_bytes(100000);
    write("script", "@\n-data\n");
    write("data", data);
    run_result result = run({"script"}, queue("paper"));
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "@\n"
                          "escprint: printer fault\n"
                          "  byte 0x1B (27)\n"
                          "  status 0xB0 (out of paper, selected, not busy)\n"
                          "-data\n");
    EXPECT_EQ(read("printed/job-1"), "first job");
    EXPECT_TRUE(read("printed/job-2") == "\x1b@" + data) << "nothing is lost";
}

TEST_F(Cups, PrinterThatResetsMidJobIsReported)
{
    /* Larger than the buffers between CUPS's socket back end and the
     * printer: the back end is still writing when the reset comes, and so
     * fails the job, which the abort-job policy then aborts. */
    reset_after = 1000;
    write("script", "-data\n");
    write("data", random_bytes(16 << 20));
    run_result result = run({"script"}, queue());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "-data\nescprint: cups:sink: CUPS job sink-1 aborted: the 16777216 bytes "
                          "sent in it, every byte of the run from its first, are lost; nothing "
                          "more is sent\n");
}

/* The destination's defaults, lpoptions among them, reach the job as lp
 * gives them, then ESCPRINT_CUPS_OPTIONS in lp's -o form; job-name is the
 * title, else the script's name. cups: alone is the default destination.
 * The queue "rec" writes each job's title and copies, and the job. */
TEST_F(Cups, DestinationDefaultsAndOptionsReachTheJob)
{
    ASSERT_EQ(mkdir(path("printed").c_str(), 0777), 0);
    ASSERT_EQ(chmod(path("printed").c_str(), 0777), 0);
    add_queue("rec", "echo \"$3|$4\" > '" + path("printed") + "'/args-$1\ncat ${6:+\"$6\"} > '" +
                         path("printed") + "'/job-$1\n");
    ASSERT_EQ(mkdir(path(".cups").c_str(), 0755), 0);
    write(".cups/lpoptions", "Dest rec copies=3\n");
    ASSERT_EQ(cups_command(server, "lpadmin -d rec"), 0);
    write("script", "@\n");
    const struct {
        const char *lpt1;
        const char *options; /* nullptr: unset */
        const char *args;
    } cases[] = {
        {"cups:rec", nullptr, "script|3"},
        {"cups:rec", "copies=2 job-name=Invoice", "Invoice|2"},
        {"cups:", "job-name='A title'", "A title|3"},
    };
    int job = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lpt1);
        std::map<std::string, std::string> env = queue();
        env["ESCPRINT_LPT1"] = c.lpt1;
        env["HOME"] = dir;
        env["CUPS_SERVERROOT"] = server.dir; /* no lpoptions of the machine's */
        env["ESCPRINT_CUPS_OPTIONS"] = c.options != nullptr ? c.options : unset;
        run_result result = run({"script"}, env);
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        job++;
        EXPECT_EQ(read("printed/args-" + std::to_string(job)), std::string(c.args) + "\n");
        EXPECT_EQ(read("printed/job-" + std::to_string(job)), "\x1b@");
    }

    /* An option that CUPS refuses ends the run before anything is sent. */
    std::map<std::string, std::string> env = queue("rec");
    env["ESCPRINT_CUPS_OPTIONS"] = "copies=100000";
    run_result result = run({"script"}, env);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out.rfind("@\nescprint: printer fault\n  byte 0x1B (27)\n  status 0x08 (I/O "
                               "error)\nescprint: cups:rec: CUPS refused the job for the queue "
                               "'rec': ",
                               0),
              0u)
        << result.out;
    EXPECT_FALSE(exists("printed/job-4"));
}

/* A run that inserts the FIFO "data", fed by the test while CUPS is made to
 * fail under it. */
class CupsTrouble : public Cups {
  protected:
    void SetUp() override
    {
        Cups::SetUp();
        if (HasFatalFailure())
            return;
        /* The program may end while the test still feeds it. */
        signal(SIGPIPE, SIG_IGN);
        ASSERT_EQ(mkfifo(path("data").c_str(), 0644), 0);
        write("script", "@\n-data\nE\n");
    }

    /* Starts the run and gives the FIFO's writing end, once it has begun to
     * read the file. */
    int start_feeding(pid_t *pid, const std::string &name = "sink")
    {
        *pid = start({"script"}, queue(name));
        return open(path("data").c_str(), O_WRONLY | O_CLOEXEC);
    }

    static void feed(int fifo, const std::string &bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t put = ::write(fifo, bytes.data() + done, bytes.size() - done);
            if (put <= 0)
                return;
            done += static_cast<size_t>(put);
        }
    }

    /* CUPS has the job, and is taking its bytes. */
    bool job_incoming(const std::string &job = "sink-1") const
    {
        return cups_command(server,
                            "sh -c 'lpstat -W not-completed -o | grep -q \"^" + job + " \"'") == 0;
    }

    bool no_job_left() const
    {
        return cups_command(server, "sh -c 'lpstat -W not-completed -o | grep -q .'") == 1;
    }

    /* The run has ended, though it is not waited for yet. */
    static bool ended(pid_t pid)
    {
        siginfo_t info = {};
        return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == pid;
    }

    /* CUPS loses the job (trouble) while it streams in: every byte sent in
     * it is lost. The report says so, from the run's first byte; nothing
     * more is sent, as a job of its own would start in the middle of the
     * file; the run ends with status 1, and no job is left waiting for its
     * document. */
    void lose_job_midway(const std::function<void()> &trouble, const std::string &why,
                         bool held = false, const std::string &after = "")
    {
        pid_t pid;
        int fifo = start_feeding(&pid);
        ASSERT_GE(fifo, 0);
        feed(fifo, random_bytes(196608));
        EXPECT_TRUE(eventually([this] { return job_incoming(); }));
        trouble();
        /* More than a look's second of bytes: one of them meets the loss. */
        for (int i = 0; i < 30 && !ended(pid); i++) {
            feed(fifo, random_bytes(65536));
            std::this_thread::sleep_for(100ms);
        }
        close(fifo);
        run_result result = wait(pid);
        EXPECT_EQ(result.status, 1) << result.out << result.err;
        std::smatch got;
        ASSERT_TRUE(std::regex_match(
            result.out, got,
            std::regex("@\n-data\nescprint: printer fault\n"
                       "  at offset ([0-9]+) \\(0x[0-9A-F]{8}\\) of the inserted file\n"
                       "  byte 0x[0-9A-F]{2} \\([0-9]+\\)\n"
                       "  status 0x98 \\(I/O error, selected, not busy\\)\n"
                       "  the printer never acknowledged the ([0-9]+) bytes sent before it\n"
                       "escprint: cups:sink: CUPS job sink-1 " +
                       why +
                       ": the ([0-9]+) bytes sent in it, every byte of the run from its "
                       "first, are lost; nothing more is sent\n" +
                       after)))
            << result.out;
        EXPECT_EQ(std::stoull(got[2]), std::stoull(got[1]) + 2) << "ESC @, then the file";
        EXPECT_EQ(got[2], got[3]);
        /* A restart does not answer for a while: the wait is shown. */
        if (!held) {
            EXPECT_EQ(result.err, "");
        }
        EXPECT_TRUE(printed().empty());
        if (server.pid <= 0 || waitpid(server.pid, nullptr, WNOHANG) != 0) {
            server.pid = -1;
            ASSERT_TRUE(start_cupsd(&server, dir));
        }
        EXPECT_TRUE(eventually([this] { return no_job_left(); }))
            << "the job lost is not held for good: "
            << command_output("CUPS_SERVER=" + server.socket + " lpstat -W all -l -o");
    }
};

TEST_F(CupsTrouble, JobCancelledMidInsertionIsReportedWhole)
{
    lose_job_midway([this] { EXPECT_EQ(cups_command(server, "cancel -a"), 0); }, "cancelled");
}

TEST_F(CupsTrouble, CupsdKilledMidInsertionIsReportedWhole)
{
    /* Nobody is left to cancel the job: the run says so. */
    lose_job_midway([this] { kill(server.pid, SIGKILL); }, "broken off", false,
                    "escprint: cups:sink: CUPS job sink-1 not cancelled: CUPS did not answer "
                    "\\(cancel sink-1 does it\\)\n");
}

TEST_F(CupsTrouble, CupsdRestartedMidInsertionIsReportedWhole)
{
    lose_job_midway([this] { kill(server.pid, SIGHUP); }, "broken off", true);
}

/* A stopped cupsd holds the run with the wait line, and the job goes on
 * whole once it is continued. */
TEST_F(CupsTrouble, StoppedServerHoldsTheRunUntilItGoesOn)
{
    const std::string first = random_bytes(1 << 20), second = random_bytes(8 << 20);
    pid_t pid;
    int fifo = start_feeding(&pid);
    ASSERT_GE(fifo, 0);
    feed(fifo, first);
    EXPECT_TRUE(eventually([this] { return job_incoming(); }));
    kill(server.pid, SIGSTOP);
    std::thread feeder([&] {
        feed(fifo, second);
        close(fifo);
    });
    bool noted =
        eventually([this] { return read(".stderr").find("waiting") != std::string::npos; });
    kill(server.pid, SIGCONT);
    feeder.join();
    EXPECT_TRUE(noted);
    run_result result = wait(pid);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "@\n-data\nE\n");
    EXPECT_EQ(result.err.rfind("escprint: waiting for printer (not connected: CUPS server " +
                                   server.socket + ": not answering) 5 s\n",
                               0),
              0u)
        << result.err;
    std::vector<std::string> got = printed();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0] == "\x1b@" + first + second +
                              "\x1b"
                              "E")
        << got[0].size() << " bytes";
}

/* SIGINT in the middle of the file cancels the job, and says so: no job is
 * left in CUPS waiting for the rest of its document. The words are whole
 * for a queue of a long name too (CUPS takes up to 127 characters). */
TEST_F(CupsTrouble, InterruptCancelsTheJobAndSaysSo)
{
    const std::string long_name(120, 'q');
    ASSERT_EQ(cups_command(server, "lpadmin -p " + long_name + " -E -v socket://127.0.0.1:" +
                                       std::to_string(port_of(listener)) + " -m raw"),
              0);
    int job = 0;
    for (const std::string &name : {std::string("sink"), long_name}) {
        SCOPED_TRACE(name);
        const std::string id = name + "-" + std::to_string(++job);
        pid_t pid;
        int fifo = start_feeding(&pid, name);
        ASSERT_GE(fifo, 0);
        feed(fifo, random_bytes(131072));
        EXPECT_TRUE(eventually([&] { return job_incoming(id); }));
        /* Both blocks of the FIFO sent: the run waits for the next. */
        std::this_thread::sleep_for(500ms);
        kill(pid, SIGINT);
        run_result result = wait(pid);
        close(fifo);
        EXPECT_EQ(result.status, 128 + SIGINT);
        EXPECT_EQ(result.out, "@\n-data\nescprint: interrupted at offset 131072 of 'data': the "
                              "bytes before it were taken\nescprint: cups:" +
                                  name + ": CUPS job " + id +
                                  " cancelled: nothing of the run prints\n");
        EXPECT_TRUE(no_job_left());
    }
    EXPECT_TRUE(printed().empty());
}

/* A run killed outright, which can say nothing, leaves no job waiting for
 * its document either: its watch cancels it. */
TEST_F(CupsTrouble, KilledRunLeavesNoJobBehind)
{
    pid_t pid;
    int fifo = start_feeding(&pid);
    ASSERT_GE(fifo, 0);
    feed(fifo, random_bytes(131072));
    EXPECT_TRUE(eventually([this] { return job_incoming(); }));
    kill(pid, SIGKILL);
    EXPECT_EQ(wait(pid).status, 128 + SIGKILL);
    close(fifo);
    EXPECT_TRUE(eventually([this] { return no_job_left(); }));
    EXPECT_TRUE(printed().empty());
}

/* A server that takes the connection and never answers: the echo comes at
 * once, and the run holds with the wait line. */
TEST_F(Cups, ServerThatNeverAnswersHoldsTheRunAndSaysSo)
{
    int silent = listen_loopback();
    ASSERT_GE(silent, 0);
    const std::string port = std::to_string(port_of(silent));
    write("script", "@\n");
    std::map<std::string, std::string> env = queue();
    const std::string address = "127.0.0.1:" + port;
    env["CUPS_SERVER"] = address;
    pid_t pid = start({"script"}, env);
    EXPECT_TRUE(eventually([this] { return read(".stdout") == "@\n"; }));
    EXPECT_TRUE(eventually([this] { return !read(".stderr").empty(); }));
    kill(pid, SIGTERM);
    run_result result = wait(pid);
    close(silent);
    EXPECT_EQ(result.status, 128 + SIGTERM);
    EXPECT_EQ(result.out, "@\n");
    EXPECT_TRUE(std::regex_match(result.err,
                                 std::regex("escprint: waiting for printer \\(not connected: CUPS "
                                            "server 127\\.0\\.0\\.1 port " +
                                            port + ": not answering\\) [5-9] s\n")))
        << result.err;
}

} // namespace

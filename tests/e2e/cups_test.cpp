/* SPDX-License-Identifier: Apache-2.0 */
#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <mutex>
#include <poll.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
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

TEST_F(Cups, MissingQueueEndsTheRunBeforeAnythingIsSent)
{
    write("script", "@\n");
    run_result result = run({"script"}, queue("nosuch"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "escprint: ESCPRINT_LPT1='cups:nosuch': no CUPS queue 'nosuch' on the "
                          "server " +
                              server.socket + "\n");
    EXPECT_EQ(cups_command(server, "sh -c 'lpstat -W all -o | grep -q .'"), 1) << "no job";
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
    for (int tries = 0; tries < 150 && read(".stderr").empty(); tries++)
        std::this_thread::sleep_for(100ms);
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

TEST_F(Cups, ServerThatCannotBeReachedHoldsTheRun)
{
    write("script", "@\n");
    std::map<std::string, std::string> env = queue();
    env["CUPS_SERVER"] = dir + "/no-such.sock";
    pid_t pid = start({"script"}, env);
    for (int tries = 0; tries < 150 && read(".stderr").empty(); tries++)
        std::this_thread::sleep_for(100ms);
    kill(pid, SIGTERM);
    run_result result = wait(pid);
    EXPECT_EQ(result.status, 128 + SIGTERM);
    EXPECT_EQ(result.err.rfind("escprint: waiting for printer (not connected: CUPS server " + dir +
                                   "/no-such.sock: ",
                               0),
              0u)
        << result.err;
}

/* A queue "paper" whose printer is out of paper for the first 7 s of each
 * job (longer than a wait takes to be noted), then prints it into the
 * folder printed/, one file per job. CUPS hands a raw job to the backend
 * as a file named by its sixth argument. */
class CupsPaperOut : public Cups {
  protected:
    void SetUp() override
    {
        Cups::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(mkdir(path("printed").c_str(), 0777), 0);
        ASSERT_EQ(chmod(path("printed").c_str(), 0777), 0);
        const std::string backend = backend_folder(server) + "/paperout";
        write("paperout",
              "#!/bin/sh\n"
              "[ $# -eq 0 ] && { echo 'direct paperout \"Unknown\" \"paper out\"'; exit 0; }\n"
              "echo 'STATE: +media-empty-error' >&2\n"
              "echo 'INFO: load paper' >&2\n"
              "sleep 7\n"
              "cat ${6:+\"$6\"} > '" +
                  path("printed") +
                  "'/job-$1\n"
                  "echo 'STATE: -media-empty-error' >&2\n");
        ASSERT_EQ(rename(path("paperout").c_str(), backend.c_str()), 0);
        ASSERT_EQ(chmod(backend.c_str(), 0755), 0);
        ASSERT_EQ(cups_command(server, "lpadmin -p paper -E -v paperout:/ -m raw"), 0);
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
    EXPECT_EQ(result.out.rfind("-data\nescprint: cups:sink: CUPS job sink-", 0), 0u) << result.out;
    EXPECT_NE(result.out.find(" aborted\n"), std::string::npos) << result.out;
}

} // namespace

/* SPDX-License-Identifier: Apache-2.0 */
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <poll.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "loopback.h"
#include "run.h"

/* escprint, which offers an inserted file in runs, against escprint_per_byte,
 * which offers every byte alone: under the same faults the printer must get
 * the same bytes and standard output must say the same. */
namespace {

using namespace std::chrono_literals;

const char *const programs[] = {ESCPRINT_BINARY, PER_BYTE_BINARY};

/* The most that the kernel queues for one TCP sender (tcp_wmem's maximum),
 * 4 MiB where it cannot be read. */
size_t most_queued(void)
{
    std::ifstream limits("/proc/sys/net/ipv4/tcp_wmem");
    size_t least = 0, standard = 0, most = 4 << 20;
    limits >> least >> standard >> most;
    return most;
}

std::string random_bytes(size_t size)
{
    std::mt19937 generator(11);
    std::string bytes(size, '\0');
    for (char &byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

size_t count_of(const std::string &text, const std::string &part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        count++;
    return count;
}

class Runs : public Run {
  protected:
    /* Runs "sh wrap.sh PROGRAM script" in the test's directory. */
    run_result run_wrapped(const char *program, const std::string &wrap)
    {
        write("wrap.sh", wrap);
        std::string command = "cd '" + dir + "' && env -u ESCPRINT_LPT1 sh wrap.sh '" + program +
                              "' script >.stdout 2>.stderr";
        int status = system(command.c_str());
        run_result result;
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        result.out = read(".stdout");
        result.err = read(".stderr");
        return result;
    }
};

/* A printer that fails part of the way, or from the first byte: each is a
 * capture file that stops taking bytes. */
TEST_F(Runs, FileFaultsAreAnsweredAsPerByte)
{
    const struct {
        const char *name;
        size_t size;
        const char *wrap; /* ends with the capture in "captured" */
    } cases[] = {
        {"a full disk", 5, "ESCPRINT_LPT1=file:/dev/full \"$@\"\n"},
        /* 100 blocks of 512 bytes: a short write at the limit, then EFBIG
         * (and SIGXFSZ, which must not end the run). */
        {"a short write at a file size limit", 51300,
         "ulimit -f 100\nESCPRINT_LPT1=file:captured \"$@\"\n"},
        /* A file system of 64 KiB: a short write, then ENOSPC. */
        {"a small filesystem", 66000,
         "unshare -rm true 2>/dev/null || exit 77\n"
         "exec unshare -rm sh -c 'mkdir -p small && mount -t tmpfs -o size=64k tmpfs small || "
         "exit 77; ESCPRINT_LPT1=file:small/captured \"$@\"; status=$?; cp small/captured . && "
         "exit $status' sh \"$@\"\n"},
    };
    const std::string data = random_bytes(66000);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write("script", "@\n-data\nE\n");
        write("data", data.substr(0, c.size));
        run_result results[2];
        std::string captured[2];
        for (int i = 0; i < 2; i++) {
            results[i] = run_wrapped(programs[i], c.wrap);
            captured[i] = read("captured");
            unlink(path("captured").c_str());
        }
        if (results[0].status == 77)
            continue; /* no namespaces to mount a file system in */
        EXPECT_EQ(results[0].status, 0) << results[0].err << results[0].out;
        EXPECT_GT(count_of(results[0].out, "printer fault"), 0u) << "the case has faults";
        EXPECT_EQ(results[0].status, results[1].status);
        EXPECT_TRUE(results[0].out == results[1].out) << results[0].out.substr(0, 2000);
        EXPECT_TRUE(captured[0] == captured[1])
            << captured[0].size() << " bytes in runs, " << captured[1].size() << " per byte";
        std::string sent = "\x1b@" + data.substr(0, c.size) + "\x1b" + "E";
        EXPECT_EQ(sent.compare(0, captured[0].size(), captured[0]), 0)
            << "what arrived is the start of what was sent";
    }
}

std::map<std::string, std::string> port0_at(int listener)
{
    return {{"ESCPRINT_LPT1", "tcp:127.0.0.1:" + std::to_string(port_of(listener))}};
}

/* A run of escprint or escprint_per_byte, as Run::start does it. */
pid_t start_program(const std::string &dir, const char *program, const std::string &port)
{
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0 || freopen(".stdout", "w", stdout) == nullptr)
            _exit(127);
        setenv("ESCPRINT_LPT1", port.c_str(), 1);
        execl(program, program, "script", static_cast<char *>(nullptr));
        _exit(127);
    }
    return pid;
}

/* The printer breaks the connection mid-file, reading only its first 1000
 * bytes. The report names the byte that met the break and the bytes before
 * it that the printer never acknowledged; the next connection gets every
 * byte after it; nothing comes twice. */
TEST_F(Runs, BrokenConnectionIsReportedWithWhatWasNeverAcknowledged)
{
    write("script", "-data\n");
    for (const char *program : programs) {
        SCOPED_TRACE(program);
        /* More than the kernel can hold for the printer, so that the break
         * comes mid-file: a run program hands it 1 MiB in an instant. */
        const std::string data = random_bytes(program == programs[0] ? most_queued() * 2 : 1 << 20);
        write("data", data);
        int listener = listen_loopback(0, 4096);
        ASSERT_GE(listener, 0);
        std::string first, second;
        std::thread printer([&] {
            first = accept_and_receive(listener, 1000);
            pollfd next = {listener, POLLIN, 0};
            if (poll(&next, 1, 60000) == 1) /* else the run never came back */
                second = accept_and_receive(listener);
        });
        pid_t pid = start_program(dir, program, port0_at(listener)["ESCPRINT_LPT1"]);
        run_result result = wait(pid);
        printer.join();
        close(listener);

        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(count_of(result.out, "printer fault"), 1u) << result.out;
        const std::string at = "at offset ";
        size_t offset = std::stoul(result.out.substr(result.out.find(at) + at.size()));
        const std::string lost = "the printer never acknowledged the ";
        size_t lost_at = result.out.find(lost);
        ASSERT_NE(lost_at, std::string::npos) << result.out;
        size_t unacknowledged = std::stoul(result.out.substr(lost_at + lost.size()));
        EXPECT_NE(result.out.find("bytes before it, from offset " +
                                  std::to_string(offset - unacknowledged) + " "),
                  std::string::npos)
            << result.out;
        /* The printer's window was full: bytes were on their way. Those it
         * read but had not yet acknowledged when it reset count too. */
        EXPECT_GT(unacknowledged, 0u);
        EXPECT_LE(unacknowledged, offset);
        EXPECT_TRUE(data.compare(0, first.size(), first) == 0);
        EXPECT_TRUE(second.size() == data.size() - offset - 1 &&
                    data.compare(offset + 1, std::string::npos, second) == 0)
            << second.size() << " bytes after the one at " << offset;
    }
}

/* A printer that stops reading near the end (out of paper) and reads on
 * after longer than any fixed linger: the run waits until it has
 * acknowledged every byte, then ends with status 0. */
TEST_F(Runs, EndOfRunWaitsUntilThePrinterHasEveryByte)
{
    const std::string data = random_bytes(300000);
    write("script", "-data\n");
    write("data", data);
    for (const char *program : programs) {
        SCOPED_TRACE(program);
        int listener = listen_loopback(0, 4096);
        ASSERT_GE(listener, 0);
        pid_t pid = start_program(dir, program, port0_at(listener)["ESCPRINT_LPT1"]);
        int connection = accept(listener, nullptr, nullptr);
        std::this_thread::sleep_for(6s);
        EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the run still waits for the printer";
        std::string received = receive(connection);
        close(connection);
        close(listener);
        run_result result = wait(pid);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "-data\n");
        EXPECT_TRUE(received == data) << received.size() << " bytes";
    }
}

/* A printer that stops reading near the end and then resets the connection:
 * the run says how many bytes it did not take and ends with status 1. */
TEST_F(Runs, EndOfRunReportsWhatABrokenConnectionNeverTook)
{
    const std::string data = random_bytes(300000);
    write("script", "-data\n");
    write("data", data);
    const std::string port = "127.0.0.1:";
    for (const char *program : programs) {
        SCOPED_TRACE(program);
        int listener = listen_loopback(0, 4096);
        ASSERT_GE(listener, 0);
        std::string setting = port0_at(listener)["ESCPRINT_LPT1"];
        pid_t pid = start_program(dir, program, setting);
        int connection = accept(listener, nullptr, nullptr);
        std::string received = receive(connection, 1000);
        std::this_thread::sleep_for(2s);
        close(connection); /* with bytes unread: a reset */
        close(listener);
        run_result result = wait(pid);
        EXPECT_EQ(result.status, 1);
        const std::string message =
            "-data\nescprint: " + setting + ": the printer did not take the last ";
        ASSERT_EQ(result.out.rfind(message, 0), 0u) << result.out;
        size_t not_taken = std::stoul(result.out.substr(message.size()));
        EXPECT_GT(not_taken, 0u);
        EXPECT_LE(not_taken, data.size() - received.size());
    }
}

} // namespace

/* SPDX-License-Identifier: Apache-2.0 */
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <poll.h>
#include <random>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "loopback.h"
#include "run.h"

/* A network printer on loopback, played by the test. */
namespace {

using namespace std::chrono_literals;

/* The setting that sends port 0 to the listener. */
std::map<std::string, std::string> port0_at(int listener)
{
    return {{"ESCPRINT_LPT1", "tcp:127.0.0.1:" + std::to_string(port_of(listener))}};
}

/* The fields of /proc/PID/stat after the command's name: state first. */
std::vector<std::string> stat_fields(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::vector<std::string> fields;
    for (std::string field; rest >> field;)
        fields.push_back(field);
    return fields;
}

/* User and system CPU time of a process so far, in clock ticks. */
long cpu_ticks(pid_t pid)
{
    std::vector<std::string> fields = stat_fields(pid);
    return std::stol(fields.at(11)) + std::stol(fields.at(12));
}

std::string random_bytes(size_t size)
{
    std::mt19937 generator(7);
    std::string bytes(size, '\0');
    for (char &byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

using Tcp = Run;

TEST_F(Tcp, PrinterGetsEveryByteInOrder)
{
    const std::string data = random_bytes(100000);
    write("script", "@\n-data\nE\n");
    write("data", data);
    int listener = listen_loopback();
    ASSERT_GE(listener, 0);
    std::string received;
    std::thread printer([&] { received = accept_and_receive(listener); });
    run_result result = run({"script"}, port0_at(listener));
    printer.join();
    close(listener);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "@\n-data\nE\n");
    EXPECT_TRUE(received == "\x1b@" + data +
                                "\x1b"
                                "E")
        << "received " << received.size() << " bytes";
}

TEST_F(Tcp, PrinterThatStopsReadingHoldsTheRunAsleep)
{
    const std::string data = random_bytes(3 << 20);
    write("script", "-data\n");
    write("data", data);
    int listener = listen_loopback(0, 4096);
    ASSERT_GE(listener, 0);
    pid_t pid = start({"script"}, port0_at(listener));
    int connection = accept(listener, nullptr, nullptr);

    /* Not reading: once the buffers between are full the program's CPU time
     * stops growing. Then it must stay asleep for the whole hold. */
    long before = cpu_ticks(pid);
    for (int tries = 0; tries < 300; tries++) {
        std::this_thread::sleep_for(200ms);
        long now = cpu_ticks(pid);
        if (now == before)
            break;
        before = now;
    }
    const auto hold = 3s;
    std::this_thread::sleep_for(hold);
    long spent = cpu_ticks(pid) - before;
    EXPECT_NE(stat_fields(pid).at(0), "Z") << "the run is held, not finished";
    std::string received = receive(connection);
    close(connection);
    close(listener);
    run_result result = wait(pid);

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "-data\n") << "a hold is no fault";
    EXPECT_TRUE(received == data) << "received " << received.size() << " bytes";
    /* A sender that spun would spend all of the hold's ticks. Now and then
     * the receiving kernel makes room in its queue and takes in a few more
     * segments without being read, which the program then really sends. */
    long hold_ticks = 3 * sysconf(_SC_CLK_TCK);
    EXPECT_LT(spent, hold_ticks / 6) << "CPU ticks over a hold of " << hold_ticks;
}

TEST_F(Tcp, PrinterThatClosesMidFileIsOneFaultThenANewConnection)
{
    const std::string data = random_bytes(4 << 20);
    write("script", "-data\n");
    write("data", data);
    int listener = listen_loopback(0, 4096);
    ASSERT_GE(listener, 0);
    std::string first, second;
    std::thread printer([&] {
        first = accept_and_receive(listener, 1000); /* the rest unread: a reset */
        second = accept_and_receive(listener);
    });
    run_result result = run({"script"}, port0_at(listener));
    printer.join();
    close(listener);

    EXPECT_EQ(result.status, 0) << "no death by SIGPIPE";
    const std::string report = "escprint: printer fault\n  at offset ";
    size_t at = result.out.find(report);
    ASSERT_NE(at, std::string::npos) << result.out;
    EXPECT_EQ(result.out.find(report, at + 1), std::string::npos) << "one fault only";
    size_t offset = std::stoul(result.out.substr(at + report.size()));
    EXPECT_NE(result.out.find("status 0x08 (I/O error)"), std::string::npos);
    EXPECT_TRUE(data.compare(0, first.size(), first) == 0) << "the first connection got the start";
    EXPECT_LE(first.size(), offset);
    EXPECT_TRUE(data.compare(offset + 1, std::string::npos, second) == 0 &&
                second.size() == data.size() - offset - 1)
        << "the second connection got the rest after the byte at " << offset
        << ", nothing twice: " << second.size() << " bytes";
}

TEST_F(Tcp, PrinterThatListensLateGetsEveryByte)
{
    int probe = listen_loopback();
    ASSERT_GE(probe, 0);
    int port = port_of(probe);
    close(probe);
    write("script", "@\nE\n");
    std::string received;
    std::thread printer([&] {
        std::this_thread::sleep_for(2s);
        int listener = listen_loopback(port);
        ASSERT_GE(listener, 0);
        received = accept_and_receive(listener);
        close(listener);
    });
    auto begun = std::chrono::steady_clock::now();
    run_result result =
        run({"script"}, {{"ESCPRINT_LPT1", "tcp:localhost:" + std::to_string(port)}});
    printer.join();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "@\nE\n");
    EXPECT_EQ(received, "\x1b@\x1b"
                        "E");
    EXPECT_GE(std::chrono::steady_clock::now() - begun, 2s);
}

TEST_F(Tcp, AddressesInShortNumericFormsReachThePrinter)
{
    write("script", "E\n");
    for (const char *host : {"127.1", "2130706433", "0x7f.0.0.1"}) {
        int listener = listen_loopback();
        ASSERT_GE(listener, 0);
        std::string received;
        std::thread printer([&] { received = accept_and_receive(listener); });
        run_result result =
            run({"script"}, {{"ESCPRINT_LPT1", "tcp:" + std::string(host) + ":" +
                                                   std::to_string(port_of(listener))}});
        printer.join();
        close(listener);
        EXPECT_EQ(result.status, 0) << host << ": " << result.out;
        EXPECT_EQ(received, "\x1b"
                            "E")
            << host;
    }
}

/* The program runs with name lookups of the test's own: the hosts file,
 * then a name server that never answers (and no name service cache). The name is unknown at first,
 * and the run must hold, not fail, since a name server may answer later. */
TEST_F(Tcp, NameServerThatDoesNotAnswerHoldsTheRunUntilTheNameResolves)
{
    if (system("unshare -m true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs a mount namespace of its own (unshare -m, as root)";
    write("script", "E\n");
    write("hosts", "127.0.0.1 localhost\n");
    write("nsswitch.conf", "hosts: files dns\n");
    write("resolv.conf", "nameserver 127.0.0.9\noptions timeout:1 attempts:1\n");
    int listener = listen_loopback();
    ASSERT_GE(listener, 0);
    std::string command = "cd '" + dir +
                          "' && unshare -m sh -c '{ [ ! -d /run/nscd ] || mount -t tmpfs none "
                          "/run/nscd; } && mount --bind hosts /etc/hosts && "
                          "mount --bind nsswitch.conf /etc/nsswitch.conf && "
                          "mount --bind resolv.conf /etc/resolv.conf && "
                          "ESCPRINT_LPT1=tcp:printer.test:" +
                          std::to_string(port_of(listener)) +
                          " exec \"$0\" script' '" ESCPRINT_BINARY "' >out 2>err";
    std::atomic<int> status{-1};
    std::thread runner([&] { status = system(command.c_str()); });

    pollfd connection = {listener, POLLIN, 0};
    EXPECT_EQ(poll(&connection, 1, 3000), 0) << "nothing to connect to yet";
    EXPECT_EQ(status, -1) << "the run holds: " << read("out");
    /* Rewritten in place: the program's /etc/hosts is this file. */
    std::ofstream(path("hosts")) << "127.0.0.1 localhost printer.test\n";
    std::string received = accept_and_receive(listener);
    runner.join();
    close(listener);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << read("err");
    EXPECT_EQ(read("out"), "E\n");
    EXPECT_EQ(received, "\x1b"
                        "E");
}

} // namespace

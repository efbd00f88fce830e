/* SPDX-License-Identifier: Apache-2.0 */
#include <chrono>
#include <csignal>
#include <map>
#include <random>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "loopback.h"
#include "run.h"

/* Network printers that behave as real ones do: they talk back, hold the
 * job's end, reset; each a loopback listener with a printer's link. */
namespace {

using namespace std::chrono_literals;

std::map<std::string, std::string> port0_at(int listener)
{
    return {{"ESCPRINT_LPT1", "tcp:127.0.0.1:" + std::to_string(port_of(listener))}};
}

std::string random_bytes(size_t size)
{
    std::mt19937 generator(11);
    std::string bytes(size, '\0');
    for (char &byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

/* Accepts one connection whose reads and writes give up after 30 s, so
 * that a stalled test ends. */
int accept_printer(int listener)
{
    int connection = accept(listener, nullptr, nullptr);
    timeval limit = {30, 0};
    setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    return connection;
}

/* The bytes the printer's side holds: read, plus queued unread. */
size_t queued(int connection)
{
    int unread = 0;
    ioctl(connection, FIONREAD, &unread);
    return static_cast<size_t>(unread);
}

using TcpPrinter = Run;

/* It answers with a blocking send while it reads, as a printer with
 * automatic status back does: a sender that never reads would fill its own
 * receive queue, the printer would block, and both would stand still. */
TEST_F(TcpPrinter, PrinterThatTalksWhileItReadsGetsTheWholeJob)
{
    const std::string data = random_bytes(4 << 20);
    write("script", "-data\n");
    write("data", data);
    const struct {
        size_t every, says;
    } printers[] = {{64, 8}, {4096, 128}};
    for (const auto &printer_kind : printers) {
        SCOPED_TRACE(std::to_string(printer_kind.says) + " per " +
                     std::to_string(printer_kind.every));
        int listener = listen_like_a_printer(8192);
        ASSERT_GE(listener, 0);
        std::string received;
        bool stalled = false;
        std::thread printer([&] {
            int connection = accept_printer(listener);
            const std::string status(printer_kind.says, '\x14');
            char buffer[4096];
            size_t since = 0;
            for (;;) {
                ssize_t got =
                    ::read(connection, buffer, std::min(sizeof buffer, printer_kind.every));
                if (got <= 0) {
                    stalled = got < 0;
                    break;
                }
                received.append(buffer, static_cast<size_t>(got));
                since += static_cast<size_t>(got);
                if (since >= printer_kind.every) {
                    since = 0;
                    if (send(connection, status.data(), status.size(), MSG_NOSIGNAL) < 0) {
                        stalled = true;
                        break;
                    }
                }
            }
            close(connection);
        });
        run_result result = run({"script"}, port0_at(listener));
        printer.join();
        close(listener);
        EXPECT_FALSE(stalled) << "the printer could not talk or read for 30 s";
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_TRUE(received == data) << received.size() << " bytes received";
    }
}

/* The end of the job is the printer's close, not its kernel's
 * acknowledgment: what happens after the last byte decides the status. */
TEST_F(TcpPrinter, EndOfJobIsThePrintersClose)
{
    const std::string data = random_bytes(20000);
    write("script", "-data\n");
    write("data", data);
    const struct {
        const char *name;
        size_t reads;
        std::chrono::milliseconds hold;
        bool reset;
        int status;
        const char *message;
    } cases[] = {
        {"reads all, closes after 2 s", SIZE_MAX, 2000ms, false, 0, ""},
        {"reads 3000, holds 8 s, resets", 3000, 8000ms, true, 1,
         ": the printer broke the connection before it closed it: it may not have taken the "
         "20000 bytes sent on the connection, though its system had acknowledged every one\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int listener = listen_like_a_printer(65536);
        ASSERT_GE(listener, 0);
        std::string setting = port0_at(listener)["ESCPRINT_LPT1"];
        std::string received;
        std::thread printer([&] {
            int connection = accept_printer(listener);
            received = receive(connection, c.reads == SIZE_MAX ? data.size() : c.reads);
            std::this_thread::sleep_for(c.hold);
            if (c.reset) {
                linger abort = {1, 0};
                setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            } else {
                receive(connection); /* the job's end */
            }
            close(connection);
        });
        auto begun = std::chrono::steady_clock::now();
        run_result result = run({"script"}, {{"ESCPRINT_LPT1", setting}});
        printer.join();
        close(listener);
        EXPECT_GE(std::chrono::steady_clock::now() - begun, c.hold);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out,
                  "-data\n" + (c.status == 0 ? "" : "escprint: " + setting + c.message));
    }
}

/* The report names, to the byte, the first offset the printer does not
 * hold: what it read plus what its kernel queued when it reset. */
TEST_F(TcpPrinter, ResetReportsTheFirstByteThePrinterDoesNotHold)
{
    const std::string data = random_bytes(2 << 20);
    write("script", "-data\n");
    write("data", data);
    int listener = listen_like_a_printer(16384);
    ASSERT_GE(listener, 0);
    size_t held = 0;
    std::string second;
    std::thread printer([&] {
        int connection = accept_printer(listener);
        held = receive(connection, 1000).size();
        std::this_thread::sleep_for(500ms); /* what is on its way arrives */
        held += queued(connection);
        close(connection); /* unread bytes: a reset */
        second = accept_and_receive(listener);
    });
    run_result result = run({"script"}, port0_at(listener));
    printer.join();
    close(listener);
    EXPECT_EQ(result.status, 0) << result.out;
    const std::string from = " bytes before it, from offset ";
    size_t at = result.out.find(from);
    ASSERT_NE(at, std::string::npos) << result.out;
    EXPECT_EQ(std::stoul(result.out.substr(at + from.size())), held) << result.out;
    const std::string position = "  at offset ";
    size_t failed = std::stoul(result.out.substr(result.out.find(position) + position.size()));
    EXPECT_TRUE(second.size() == data.size() - failed - 1 &&
                data.compare(failed + 1, std::string::npos, second) == 0)
        << "the second connection has the rest after the failed byte";
}

/* Interrupted while the printer does not read: where the run was, and
 * from which offset the printer has not acknowledged. */
TEST_F(TcpPrinter, InterruptInAFileSaysWhereTheRunWas)
{
    const std::string data = random_bytes(4 << 20);
    write("script", "-data\n");
    write("data", data);
    int listener = listen_like_a_printer(16384);
    ASSERT_GE(listener, 0);
    pid_t pid = start({"script"}, port0_at(listener));
    int connection = accept_printer(listener);
    std::this_thread::sleep_for(1500ms); /* the buffers between fill */
    size_t held = queued(connection);
    kill(pid, SIGTERM);
    run_result result = wait(pid);
    close(connection);
    close(listener);
    EXPECT_EQ(result.status, 128 + SIGTERM);
    const std::string head = "-data\nescprint: interrupted at offset ";
    ASSERT_EQ(result.out.rfind(head, 0), 0u) << result.out;
    size_t offset = std::stoul(result.out.substr(head.size()));
    std::string rest = "escprint: interrupted at offset " + std::to_string(offset) +
                       " of 'data': the bytes before it were taken\n"
                       "  the printer had not acknowledged the " +
                       std::to_string(offset - held) + " bytes before it, from offset " +
                       std::to_string(held) + " on\n";
    EXPECT_EQ(result.out, "-data\n" + rest);
}

/* An unbracketed IPv6 address is all host; when it cannot be reached the
 * wait line shows the form with a port. */
TEST_F(TcpPrinter, WaitLineNamesTheAddressTheReasonAndTheBracketedForm)
{
    write("script", "@\n");
    pid_t pid = start({"script"}, {{"ESCPRINT_LPT1", "tcp:::1:9100"}});
    for (int tries = 0; tries < 100 && read(".stderr").empty(); tries++)
        std::this_thread::sleep_for(100ms);
    kill(pid, SIGTERM);
    run_result result = wait(pid);
    EXPECT_EQ(result.status, 128 + SIGTERM);
    EXPECT_EQ(
        result.err.rfind("escprint: waiting for printer (not connected: ::1:9100 port 9100: ", 0),
        0u)
        << result.err;
    EXPECT_NE(result.err.find("; for a port write tcp:[::1]:9100) "), std::string::npos)
        << result.err;
}

/* An IPP port answers a raw job as a web server: the user is pointed at
 * cups:. */
TEST_F(TcpPrinter, WebServerOnThePortPointsAtCups)
{
    write("script", "@\n-data\n");
    write("data", random_bytes(200000));
    int listener = listen_like_a_printer(65536);
    ASSERT_GE(listener, 0);
    std::thread printer([&] {
        int connection = accept_printer(listener);
        receive(connection, 100);
        const char answer[] = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";
        (void)!send(connection, answer, sizeof answer - 1, MSG_NOSIGNAL);
        std::this_thread::sleep_for(200ms);
        close(connection);
        close(listener);
    });
    pid_t pid = start({"script"}, port0_at(listener));
    for (int tries = 0; tries < 100 && read(".stderr").find("cups:") == std::string::npos; tries++)
        std::this_thread::sleep_for(100ms);
    kill(pid, SIGTERM);
    run_result result = wait(pid);
    printer.join();
    EXPECT_NE(result.err.find("answers as a web or IPP server, not a raw printer port: for a "
                              "CUPS queue use cups:QUEUE"),
              std::string::npos)
        << result.err;
}

} // namespace

namespace {

/* What the run has said is out of the process before it waits: the echo
 * of an insertion line whose file blocks on opening, and a fault report
 * followed by a printer that stays away. */
TEST_F(TcpPrinter, WhatTheRunSaidIsOutBeforeItWaits)
{
    write("script", "@\n-fifo\n");
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
    pid_t pid = start({"script"}, {{"ESCPRINT_LPT1", "file:/dev/null"}});
    for (int tries = 0; tries < 50 && read(".stdout") != "@\n-fifo\n"; tries++)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(read(".stdout"), "@\n-fifo\n") << "the echo is out while the open waits";
    kill(pid, SIGTERM);
    wait(pid);

    write("script", "-data\n");
    write("data", random_bytes(1 << 20));
    int listener = listen_like_a_printer(16384);
    ASSERT_GE(listener, 0);
    pid = start({"script"}, port0_at(listener));
    int connection = accept_printer(listener);
    close(listener); /* then switched off */
    receive(connection, 1000);
    close(connection);
    for (int tries = 0; tries < 50 && read(".stdout").find("status") == std::string::npos; tries++)
        std::this_thread::sleep_for(100ms);
    EXPECT_NE(read(".stdout").find("escprint: printer fault\n  at offset "), std::string::npos)
        << read(".stdout");
    kill(pid, SIGTERM);
    run_result result = wait(pid);
    EXPECT_EQ(result.status, 128 + SIGTERM);
}

} // namespace

/* SPDX-License-Identifier: Apache-2.0 */
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "loopback.h"
#include "run.h"

/* The status line, seen as a user sees it: escprint runs in a terminal of
 * tmux, and the screen is read back with capture-pane. Then what stands in
 * for it where standard error is no terminal. */
namespace {

using namespace std::chrono_literals;

/* The screen's text, trailing blanks and empty lines dropped. */
std::string screen_text(const std::string &text)
{
    std::string screen, line;
    for (char c : text + "\n") {
        if (c != '\n') {
            line += c;
            continue;
        }
        line.erase(line.find_last_not_of(' ') + 1);
        screen += line + "\n";
        line.clear();
    }
    screen.erase(screen.find_last_not_of('\n') + 1);
    return screen;
}

int free_port(void)
{
    int fd = listen_loopback();
    int port = port_of(fd);
    close(fd);
    return port;
}

class Terminal : public Run {
  protected:
    void SetUp() override
    {
        if (system("command -v tmux >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "tmux is not installed (Debian: apt-get install tmux)";
        Run::SetUp();
        tmux = "tmux -L escprint-test-" + std::to_string(getpid()) + " ";
    }
    void TearDown() override
    {
        if (tmux.empty())
            return;
        if (system((tmux + "kill-server >/dev/null 2>&1").c_str()) != 0)
            ADD_FAILURE() << "tmux kill-server";
        Run::TearDown();
    }
    std::string screen()
    {
        return screen_text(command_output(tmux + "capture-pane -p -t run"));
    }
    /* Reads the screen until it holds text, for up to limit. */
    bool screen_shows(const std::string &text, std::chrono::seconds limit)
    {
        for (auto end = std::chrono::steady_clock::now() + limit;
             std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(100ms))
            if (screen().find(text) != std::string::npos)
                return true;
        return false;
    }
    /* Starts the shell command in a terminal 100 columns wide, then keeps
     * the terminal open showing the exit status. */
    void start_in_terminal(const std::string &command)
    {
        write("run.sh", command + "\necho \"exit $?\"\nsleep 600\n");
        ASSERT_EQ(system((tmux + "new-session -d -s run -x 100 -y 20 'cd " + dir + " && sh run.sh'")
                             .c_str()),
                  0);
    }
    std::string tmux;
};

TEST_F(Terminal, WaitingLineAppearsAndTheScreenEndsAsStandardOutput)
{
    write("script", "@\n-data\nE\n");
    write("data", std::string(3000, 'x'));
    int port = free_port();
    start_in_terminal("ESCPRINT_LPT1=tcp:127.0.0.1:" + std::to_string(port) +
                      " '" ESCPRINT_BINARY "' script");

    /* Nobody listens: the first byte waits, and the line says so. */
    ASSERT_TRUE(screen_shows("waiting for printer (not connected)", 20s)) << screen();
    EXPECT_EQ(screen().rfind("@\n", 0), 0u) << "the echo stays above the status line";

    int listener = listen_loopback(port);
    ASSERT_GE(listener, 0);
    std::string received;
    std::thread printer([&] { received = accept_and_receive(listener); });
    EXPECT_TRUE(screen_shows("exit 0", 30s)) << screen();
    printer.join();
    close(listener);
    EXPECT_EQ(screen(), "@\n-data\nE\nexit 0");
    EXPECT_EQ(received.size(), 3004u);
}

TEST_F(Terminal, EndOfRunShowsThePrinterItWaitsFor)
{
    /* The whole file fits in the system's buffers at once; the printer,
     * reading nothing, has not acknowledged it when the script ends. */
    write("script", "-data\n");
    write("data", std::string(10000, 'x'));
    int listener = listen_loopback(0, 4096);
    ASSERT_GE(listener, 0);
    start_in_terminal("ESCPRINT_LPT1=tcp:127.0.0.1:" + std::to_string(port_of(listener)) +
                      " '" ESCPRINT_BINARY "' script");
    int connection = accept(listener, nullptr, nullptr);
    EXPECT_TRUE(screen_shows("waiting for printer (not reading)", 20s)) << screen();
    EXPECT_EQ(screen().find("exit"), std::string::npos) << "the run has not ended";
    std::string received = receive(connection);
    close(connection);
    close(listener);
    EXPECT_TRUE(screen_shows("exit 0", 20s)) << screen();
    EXPECT_EQ(screen(), "-data\nexit 0");
    EXPECT_EQ(received.size(), 10000u);
}

TEST_F(Terminal, RunsCountTheBytesTheyTook)
{
    /* The printer stops reading part of the way: the line counts the bytes
     * the runs got into the system, neither none nor all. */
    const size_t size = 3000000;
    write("script", "-data\n");
    write("data", std::string(size, 'x'));
    int listener = listen_loopback(0, 4096);
    ASSERT_GE(listener, 0);
    start_in_terminal("ESCPRINT_LPT1=tcp:127.0.0.1:" + std::to_string(port_of(listener)) +
                      " '" ESCPRINT_BINARY "' script");
    int connection = accept(listener, nullptr, nullptr);
    ASSERT_TRUE(screen_shows("waiting for printer (not reading)", 20s)) << screen();
    std::string line = screen();
    const std::string counted = "data: ";
    size_t at = line.find(counted);
    ASSERT_NE(at, std::string::npos) << line;
    size_t sent = std::stoul(line.substr(at + counted.size()));
    EXPECT_GT(sent, 10000u) << "a count of runs, not of bytes: " << line;
    EXPECT_LT(sent, size) << line;
    EXPECT_NE(line.find(" of 3000000 bytes ("), std::string::npos) << line;
    std::string received = receive(connection);
    close(connection);
    close(listener);
    EXPECT_TRUE(screen_shows("exit 0", 20s)) << screen();
    EXPECT_EQ(received.size(), size);
}

TEST_F(Terminal, ProgressOfAnInsertedFileIsShownWhileItGoes)
{
    /* A printer that keeps every byte waiting a while: each is answered
     * with time-outs first, and the simulated printer never sleeps, so the
     * run takes long enough to be seen. */
    write("script", "-data\n");
    write("data", std::string(400, 'x'));
    start_in_terminal(
        "ESCPRINT_LPT1=sim:trace ESCPRINT_SIM_STATUS=144,0x01*4000000 '" ESCPRINT_BINARY
        "' script");
    ASSERT_TRUE(screen_shows("data: 0 of 400 bytes (0%)", 20s)) << screen();
    EXPECT_TRUE(screen_shows("exit 0", 60s)) << screen();
    EXPECT_EQ(screen(), "-data\nexit 0");
}

TEST_F(Terminal, InterruptTakesTheLineOffAndEndsAsTheSignal)
{
    const struct {
        int signal_number;
        const char *end;
    } cases[] = {{SIGINT, "exit 130"}, {SIGTERM, "exit 143"}};
    write("script", "@\n");
    for (const auto &c : cases) {
        if (&c != cases) {
            ASSERT_EQ(system((tmux + "kill-session -t run").c_str()), 0);
        }
        unlink(path("pid").c_str());
        start_in_terminal("sh -c 'echo $$ > pid; exec env ESCPRINT_LPT1=tcp:127.0.0.1:" +
                          std::to_string(free_port()) + " \"$0\" script' '" ESCPRINT_BINARY "'");
        ASSERT_TRUE(screen_shows("waiting for printer (not connected)", 20s)) << screen();
        pid_t pid = std::stoi(read("pid"));
        ASSERT_EQ(kill(pid, c.signal_number), 0);
        EXPECT_TRUE(screen_shows(c.end, 20s)) << screen();
        /* The shell may add a line of its own ("Terminated"). */
        std::string text = screen();
        EXPECT_EQ(text.find("waiting"), std::string::npos) << text;
        EXPECT_EQ(text.rfind("@\n", 0), 0u) << text;
    }
}

/* Standard error is a file here, as it is for a run from cron or a service. */
using OffTerminal = Run;

TEST_F(OffTerminal, LongWaitIsNotedOnceAndItsEndToo)
{
    write("script", "@\nE\n");
    int port = free_port();
    auto begun = std::chrono::steady_clock::now();
    pid_t pid = start({"script"}, {{"ESCPRINT_LPT1", "tcp:127.0.0.1:" + std::to_string(port)}});
    auto end = begun + 30s;
    while (read(".stderr").empty() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(100ms);
    auto listening = std::chrono::steady_clock::now();
    int listener = listen_loopback(port);
    ASSERT_GE(listener, 0);
    std::string received = accept_and_receive(listener);
    close(listener);
    run_result result = wait(pid);

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "@\nE\n");
    EXPECT_EQ(received, "\x1b@\x1b"
                        "E");
    std::smatch lines;
    ASSERT_TRUE(std::regex_match(result.err, lines,
                                 std::regex("escprint: waiting for printer \\(not connected\\) "
                                            "([0-9]+) s\n"
                                            "escprint: printer answering again after "
                                            "([0-9]+)\\.([0-9]) s\n")))
        << result.err;
    EXPECT_GE(std::stoi(lines[1]), 5);
    /* The wait counts from the port's first call, not from the first
     * time-out, a service wait or two later. */
    long waited_ms = std::stol(lines[2]) * 1000 + std::stol(lines[3]) * 100;
    long before_listening_ms = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(listening - begun).count());
    EXPECT_GE(waited_ms, before_listening_ms - 1000);
}

TEST_F(Terminal, FifoWithoutAReaderIsWaitedForAsNotConnected)
{
    write("script", "@\n");
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
    start_in_terminal("ESCPRINT_LPT1=file:fifo '" ESCPRINT_BINARY "' script");
    ASSERT_TRUE(screen_shows("waiting for printer (not connected)", 20s)) << screen();
    EXPECT_EQ(screen().rfind("@\n", 0), 0u) << "the echo stays above the status line";
    std::ifstream fifo(path("fifo"), std::ios::binary);
    std::string received((std::istreambuf_iterator<char>(fifo)), std::istreambuf_iterator<char>());
    EXPECT_EQ(received, "\x1b@");
    EXPECT_TRUE(screen_shows("exit 0", 30s)) << screen();
    EXPECT_EQ(screen(), "@\nexit 0");
}

} // namespace

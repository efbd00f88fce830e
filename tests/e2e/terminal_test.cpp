#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "loopback.h"
#include "run.h"

/* The status line, seen as a user sees it: escprint runs in a terminal of
 * tmux, and the screen is read back with capture-pane. */
namespace {

using namespace std::chrono_literals;

std::string command_output(const std::string &command)
{
    std::string output;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    pclose(pipe);
    return output;
}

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

/* SPDX-License-Identifier: Apache-2.0 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <regex>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "cupsd.h"
#include "loopback.h"
#include "run.h"

/* escprint-printer, run as a user runs it, on loopback ports of its own
 * choosing, which its first lines on standard error give. */
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

const std::string fixtures = ESCPOS_FIXTURES_DIR;
const std::string examples = EXAMPLES_DIR;

std::string random_bytes(size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char &byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

/* A connection to a loopback port, reads bounded by timeout. */
int connect_to(int port, int timeout_s = 20)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval bound = {timeout_s, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool send_all(int fd, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

/* A job as a raw-socket sender sends it: the bytes, its side closed, and
 * then what the printer answers until it closes. */
std::string send_job(int port, const std::string &bytes)
{
    int fd = connect_to(port);
    if (fd < 0)
        return "(no connection)";
    send_all(fd, bytes);
    shutdown(fd, SHUT_WR);
    std::string answers = receive(fd);
    close(fd);
    return answers;
}

/* n bytes of answers, or what came before the bound. */
std::string read_answers(int fd, size_t n)
{
    return receive(fd, n);
}

struct http_answer {
    int status = 0;
    std::string type, body;
};

/* One request, on a connection of its own. */
http_answer http(int port, const std::string &method, const std::string &target,
                 const std::string &body = "", const std::string &host = "127.0.0.1")
{
    http_answer answer;
    int fd = connect_to(port, 10);
    if (fd < 0)
        return answer;
    send_all(fd, method + " " + target + " HTTP/1.1\r\nHost: " + host +
                     "\r\nConnection: close\r\n" +
                     "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    std::string reply = receive(fd);
    close(fd);
    size_t head = reply.find("\r\n\r\n");
    if (reply.compare(0, 9, "HTTP/1.1 ") != 0 || head == std::string::npos)
        return answer;
    answer.status = atoi(reply.c_str() + 9);
    std::smatch type;
    std::string header = reply.substr(0, head);
    if (std::regex_search(header, type, std::regex("Content-Type: ([^\r]*)", std::regex::icase)))
        answer.type = type[1];
    answer.body = reply.substr(head + 4);
    return answer;
}

class NetworkPrinter : public Run {
  protected:
    void TearDown() override
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        Run::TearDown();
    }

    /* Starts escprint-printer on the printers (NAME=KIND@127.0.0.1:0 ...),
     * its jobs in jobs/, its web page on a port of its own; true once every
     * one listens. */
    bool start_printers(const std::vector<std::string> &printers,
                        const std::vector<std::string> &options = {},
                        const std::map<std::string, std::string> &env = {})
    {
        std::vector<std::string> args = {"--jobs", "jobs", "--web", "127.0.0.1:0"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), printers.begin(), printers.end());
        pid = start_printer_program(args, env);
        std::regex listening(R"(escprint-printer: (\S+) \(\S+\) listening on 127\.0\.0\.1:(\d+))");
        std::regex web(R"(web page on http://127\.0\.0\.1:(\d+)/)");
        for (int tries = 0; tries < 200; tries++) {
            std::string err = read("printer.err");
            ports.clear();
            for (std::sregex_iterator at(err.begin(), err.end(), listening), end; at != end; ++at)
                ports[(*at)[1]] = std::stoi((*at)[2]);
            std::smatch found;
            if (ports.size() == printers.size() && std::regex_search(err, found, web)) {
                web_port = std::stoi(found[1]);
                return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    /* escprint-printer, its standard error into printer.err, apart from
     * the escprint runs of the test. */
    pid_t start_printer_program(const std::vector<std::string> &args,
                                const std::map<std::string, std::string> &env = {})
    {
        unlink(path("printer.err").c_str()); /* an earlier run's lines are not this one's */
        std::vector<std::string> line = {"-c", "exec \"$0\" \"$@\" 2>printer.err", PRINTER_BINARY};
        line.insert(line.end(), args.begin(), args.end());
        return start(line, env, "/bin/sh");
    }

    /* SIGTERM, and the exit status within a bound (-1 past it). */
    int stop_printers()
    {
        kill(pid, SIGTERM);
        for (int tries = 0; tries < 300; tries++) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(50ms);
        }
        return -1;
    }

    /* A run that is refused: its exit status and standard error. */
    run_result refused(const std::vector<std::string> &args)
    {
        pid = start_printer_program(args);
        int status = stop_printers_within(10s);
        if (status < 0) /* it ran: the test fails, and the next case runs */
            stop_printers();
        return {status, "", read("printer.err")};
    }

    int stop_printers_within(std::chrono::seconds bound)
    {
        auto end = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }

    std::string job_path(const std::string &printer, int number, const std::string &file) const
    {
        char name[16];
        snprintf(name, sizeof name, "%06d", number);
        return "jobs/" + printer + "/" + name + "/" + file;
    }

    std::string job_file(const std::string &printer, int number, const std::string &file) const
    {
        return read(job_path(printer, number, file));
    }

    /* The state field of a job's job.json. */
    std::string job_state(const std::string &printer, int number) const
    {
        std::smatch found;
        std::string json = job_file(printer, number, "job.json");
        return std::regex_search(json, found, std::regex(R"re("state":"([^"]*)")re"))
                   ? found[1].str()
                   : "";
    }

    /* Waits until the job's state is no longer receiving. */
    std::string job_ended(const std::string &printer, int number) const
    {
        for (int tries = 0; tries < 300; tries++) {
            std::string state = job_state(printer, number);
            if (!state.empty() && state != "receiving")
                return state;
            std::this_thread::sleep_for(50ms);
        }
        return "(still receiving)";
    }

    /* job.pdf comes after the job's close: waits for job.json to say it
     * was made, and gives what it says. */
    std::string pdf_made(const std::string &printer, int number) const
    {
        std::smatch found;
        for (int tries = 0; tries < 300; tries++) {
            std::string json = job_file(printer, number, "job.json");
            if (std::regex_search(json, found, std::regex(R"re("pdf":"([^"]*)")re")) &&
                found[1] != "pending")
                return found[1];
            std::this_thread::sleep_for(20ms);
        }
        return "(still pending)";
    }

    int set_state(const std::string &printer, const std::string &state)
    {
        return http(web_port, "PUT", "/api/printers/" + printer + "/state", state).status;
    }

    /* What escprint's own binding draws of the bytes: the pages in folder. */
    void draw_with_escprint(const std::string &binding, const std::string &bytes,
                            const std::map<std::string, std::string> &env = {})
    {
        write("job.in", bytes);
        write("script", "-job.in\n");
        std::map<std::string, std::string> settings = env;
        settings["ESCPRINT_LPT1"] = binding;
        ASSERT_EQ(run({"script"}, settings).status, 0);
    }

    pid_t pid = -1;
    std::map<std::string, int> ports;
    int web_port = 0;
};

/* The pages of a job sent over a socket are those that escprint's escpos:
 * and escp: draw of the same bytes, byte for byte; job.bin is the bytes. */
TEST_F(NetworkPrinter, PagesAsEscprintDrawsThem)
{
    ASSERT_TRUE(start_printers({"receipt=escpos@127.0.0.1:0", "narrow=escpos-58@127.0.0.1:0",
                                "dots=fx@127.0.0.1:0", "inkjet=escp2@127.0.0.1:0"}));
    struct job_case {
        std::string printer, file, binding, kind;
    } cases[] = {
        {"receipt", fixtures + "/esc-pos-encoder.bin", "escpos:ref", ""},
        {"receipt", fixtures + "/node-thermal-printer.bin", "escpos:ref", ""},
        {"receipt", fixtures + "/receipt-printer-encoder.bin", "escpos:ref", ""},
        {"narrow", fixtures + "/esc-pos-encoder.bin", "escpos:ref", "58"},
        {"dots", examples + "/letter.prn", "escp:ref", "fx"},
        {"inkjet", examples + "/letter.prn", "escp:ref", "escp2"},
    };
    std::map<std::string, int> numbers;
    for (const job_case &c : cases) {
        SCOPED_TRACE(c.printer + " " + c.file);
        std::string bytes = file_bytes(c.file);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(send_job(ports[c.printer], bytes), "");
        int number = ++numbers[c.printer];
        EXPECT_EQ(job_state(c.printer, number), "complete");
        EXPECT_EQ(job_file(c.printer, number, "job.bin"), bytes);
        std::map<std::string, std::string> env;
        if (c.binding == "escpos:ref")
            env["ESCPRINT_ESCPOS_PAPER"] = c.kind == "58" ? "58" : "80";
        else
            env["ESCPRINT_ESCP_PRINTER"] = c.kind;
        shell("rm -rf ref");
        draw_with_escprint(c.binding, bytes, env);
        std::set<std::string> pages = files_in(path("ref"));
        ASSERT_FALSE(pages.empty());
        size_t page_count = pages.size();
        for (const std::string &page : pages)
            EXPECT_TRUE(job_file(c.printer, number, page) == read("ref/" + page))
                << page << " differs";
        EXPECT_EQ(pdf_made(c.printer, number), "made");
        pages.insert({"job.bin", "job.json", "job.pdf"});
        EXPECT_EQ(files_in(path(job_path(c.printer, number, ""))), pages);
        EXPECT_EQ(command_output("pdfinfo '" + path(job_path(c.printer, number, "job.pdf")) +
                                 "' | sed -n 's/^Pages: *//p'"),
                  std::to_string(page_count) + "\n");
        std::string json = job_file(c.printer, number, "job.json");
        EXPECT_NE(json.find("\"pages\":" + std::to_string(page_count) + ","), std::string::npos)
            << json;
        EXPECT_NE(json.find("\"bytes\":" + std::to_string(bytes.size()) + ","), std::string::npos);
    }
    EXPECT_EQ(stop_printers(), 0);
    /* One line a job, with its printer, number, peer, size, pages and state. */
    EXPECT_TRUE(std::regex_search(
        read("printer.err"),
        std::regex(R"(receipt job 000003 from 127\.0\.0\.1:\d+: \d+ bytes, \d+ pages?, complete)")))
        << read("printer.err");
}

/* Every status query over the socket, answered as it arrives and before the
 * job ends, in each state that the API sets. */
TEST_F(NetworkPrinter, StatusAnswersInEachState)
{
    ASSERT_TRUE(start_printers({"receipt=escpos@127.0.0.1:0", "epson=lq@127.0.0.1:0"}));
    const std::string queries =
        "\x10\x04\x01\x10\x04\x02\x10\x04\x03\x10\x04\x04\x1dr\x01\x1d\x61\x0f"s;
    struct state_case {
        const char *state;
        std::string answers;
    } cases[] = {
        {"ready", "\x12\x12\x12\x12\x00\x10\x00\x00\x00"s},
        {"paper-near-end", "\x12\x12\x12\x1e\x03\x10\x00\x03\x00"s},
        {"paper-out", "\x1a\x32\x12\x7e\x0f\x18\x00\x0f\x00"s},
        {"cover-open", "\x1a\x16\x12\x12\x00\x38\x00\x00\x00"s},
    };
    for (const state_case &c : cases) {
        SCOPED_TRACE(c.state);
        ASSERT_EQ(set_state("receipt", c.state), 200);
        int fd = connect_to(ports["receipt"]);
        ASSERT_TRUE(send_all(fd, queries));
        EXPECT_EQ(read_answers(fd, c.answers.size()), c.answers); /* the job still open */
        /* Automatic status back follows the state while the job is open. */
        ASSERT_EQ(set_state("receipt", "ready"), 200);
        if (std::string(c.state) != "ready") {
            EXPECT_EQ(read_answers(fd, 4), "\x10\x00\x00\x00"s);
        }
        close(fd);
    }
    int fd = connect_to(ports["receipt"]);
    ASSERT_TRUE(send_all(fd, "\x1dIB\x1dIC"s));
    EXPECT_EQ(read_answers(fd, 18), "_escprint\x00_escpos\x00"s);
    close(fd);
    /* An ESC/P printer answers nothing on a raw socket. */
    EXPECT_EQ(send_job(ports["epson"], queries), "");
}

/* Off-line, the printer takes what fits in its buffer and no more: the
 * sender stalls, its queries still answered, until the printer is ready;
 * then every byte arrives. */
TEST_F(NetworkPrinter, PaperOutStallsTheSender)
{
    ASSERT_TRUE(start_printers({"receipt=escpos@127.0.0.1:0"}));
    ASSERT_EQ(set_state("receipt", "paper-out"), 200);
    std::string bytes = "\x10\x04\x04"s + random_bytes(4 << 20, 3);
    int fd = connect_to(ports["receipt"]);
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        send_all(fd, bytes);
        shutdown(fd, SHUT_WR);
        sent = true;
    });
    EXPECT_EQ(read_answers(fd, 1), "\x7e");
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(sent);
    struct stat st = {};
    ASSERT_EQ(stat(path(job_path("receipt", 1, "job.bin")).c_str(), &st), 0);
    EXPECT_LE(st.st_size, 4096);
    ASSERT_EQ(set_state("receipt", "ready"), 200);
    sender.join();
    receive(fd);
    close(fd);
    EXPECT_EQ(job_ended("receipt", 1), "complete");
    EXPECT_TRUE(job_file("receipt", 1, "job.bin") == bytes);

    /* A sender that gives up on the stalled printer and resets: the job is
     * marked at once, not when the printer is ready again. */
    ASSERT_EQ(set_state("receipt", "cover-open"), 200);
    fd = connect_to(ports["receipt"]);
    std::thread stalled([&] { send_all(fd, bytes); });
    std::this_thread::sleep_for(300ms);
    linger abort = {1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    shutdown(fd, SHUT_RDWR); /* ends the sender's send */
    stalled.join();
    close(fd);
    EXPECT_EQ(job_ended("receipt", 2), "reset");
}

/* escprint's tcp: prints examples/receipt.pos into it, byte for byte; in
 * paper-out it says that it waits, and ends once the printer is ready. */
TEST_F(NetworkPrinter, EscprintTcpPrintsIntoIt)
{
    ASSERT_TRUE(start_printers({"receipt=escpos@127.0.0.1:0"}));
    std::map<std::string, std::string> tcp = {
        {"ESCPRINT_LPT1", "tcp:127.0.0.1:" + std::to_string(ports["receipt"])}};
    /* The script names its files from the top of the tree. */
    ASSERT_EQ(shell("cp -r '" + examples + "' examples"), 0);
    ASSERT_EQ(run({"examples/receipt.pos"}, {{"ESCPRINT_LPT1", "file:expected.bin"}}).status, 0);
    ASSERT_EQ(run({"examples/receipt.pos"}, tcp).status, 0);
    EXPECT_TRUE(job_file("receipt", 1, "job.bin") == read("expected.bin"));
    EXPECT_EQ(job_state("receipt", 1), "complete");

    ASSERT_EQ(set_state("receipt", "paper-out"), 200);
    pid_t escprint = start({"examples/receipt.pos"}, tcp);
    bool waited = false;
    for (int tries = 0; tries < 300 && !waited; tries++) {
        std::this_thread::sleep_for(50ms);
        waited = read(".stderr").find("waiting for printer") != std::string::npos;
    }
    EXPECT_TRUE(waited) << read(".stderr");
    ASSERT_EQ(set_state("receipt", "ready"), 200);
    EXPECT_EQ(wait(escprint).status, 0);
    EXPECT_TRUE(job_file("receipt", 2, "job.bin") == read("expected.bin"));
}

/* Fifty senders at once wait their turns, and each job arrives whole. */
TEST_F(NetworkPrinter, FiftySendersEachWhole)
{
    ASSERT_TRUE(start_printers({"receipt=escpos@127.0.0.1:0"}));
    std::string receipt = file_bytes(fixtures + "/esc-pos-encoder.bin");
    std::vector<std::string> sent(50);
    std::vector<std::thread> senders;
    for (size_t i = 0; i < sent.size(); i++) {
        sent[i] = "sender " + std::to_string(i) + "\n" + random_bytes(30000 + i * 100, i) + receipt;
        senders.emplace_back([&, i] { send_job(ports["receipt"], sent[i]); });
    }
    for (std::thread &sender : senders)
        sender.join();
    std::set<std::string> expected(sent.begin(), sent.end()), got;
    for (int number = 1; number <= 50; number++) {
        EXPECT_EQ(job_state("receipt", number), "complete");
        got.insert(job_file("receipt", number, "job.bin"));
    }
    EXPECT_TRUE(got == expected);
    EXPECT_FALSE(exists(job_path("receipt", 51, "job.json")));
}

/* A sender that sends nothing holds its own printer only, until the idle
 * bound ends its connection, which makes no job. */
TEST_F(NetworkPrinter, SilentSenderHoldsOnlyItsPrinter)
{
    ASSERT_TRUE(start_printers({"a=escpos@127.0.0.1:0", "b=escpos@127.0.0.1:0"}, {"--idle", "1"}));
    int silent = connect_to(ports["a"]);
    ASSERT_GE(silent, 0);
    auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(send_job(ports["b"], "to b\n"), "");
    EXPECT_LT(std::chrono::steady_clock::now() - began, 900ms); /* b was not held */
    EXPECT_EQ(send_job(ports["a"], "to a\n"), "");              /* waits for a's bound */
    EXPECT_GE(std::chrono::steady_clock::now() - began, 900ms);
    EXPECT_EQ(receive(silent), "");
    close(silent);
    EXPECT_EQ(job_file("a", 1, "job.bin"), "to a\n");
    EXPECT_FALSE(exists("jobs/a/000002"));
    /* A sender that goes silent mid-job: the job ends, kept and marked. */
    int quiet = connect_to(ports["b"]);
    send_all(quiet, "half a job");
    EXPECT_EQ(receive(quiet), "");
    close(quiet);
    EXPECT_EQ(job_ended("b", 2), "idle");
    EXPECT_EQ(job_file("b", 2, "job.bin"), "half a job");
}

/* What goes wrong on the way is kept and said, and the printer goes on. */
TEST_F(NetworkPrinter, BadJobsAreKeptAndMarked)
{
    ASSERT_TRUE(start_printers({"receipt=escpos@127.0.0.1:0", "epson=fx@127.0.0.1:0"},
                               {"--job-limit", "1"}));
    std::string noise = random_bytes(16000, 7); /* a form feed in 256: many pages */
    EXPECT_EQ(send_job(ports["epson"], noise), "");
    EXPECT_EQ(job_state("epson", 1), "complete");
    EXPECT_TRUE(job_file("epson", 1, "job.bin") == noise);
    std::string receipt_noise = random_bytes(300000, 6);
    send_job(ports["receipt"], receipt_noise);
    EXPECT_EQ(job_state("receipt", 1), "complete");
    EXPECT_TRUE(job_file("receipt", 1, "job.bin") == receipt_noise);

    /* Past the size bound: cut there, kept, marked. */
    std::string huge = random_bytes(3 << 20, 8);
    int fd = connect_to(ports["receipt"]);
    std::thread sender([&] { send_all(fd, huge); });
    receive(fd);
    sender.join();
    close(fd);
    EXPECT_EQ(job_ended("receipt", 2), "cut");
    EXPECT_TRUE(job_file("receipt", 2, "job.bin") == huge.substr(0, 1 << 20));

    /* A sender that resets the connection mid-job. */
    fd = connect_to(ports["receipt"]);
    send_all(fd, "before the reset\n");
    std::this_thread::sleep_for(200ms);
    linger abort = {1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    close(fd);
    EXPECT_EQ(job_ended("receipt", 3), "reset");
    EXPECT_EQ(job_file("receipt", 3, "job.bin"), "before the reset\n");

    EXPECT_EQ(send_job(ports["receipt"], "after\n"), "");
    EXPECT_EQ(job_state("receipt", 4), "complete");
}

/* A full disk: job.bin holds what fitted, the job is marked, the printer
 * takes the next job. */
TEST_F(NetworkPrinter, FullDisk)
{
    rlimit before{}, small{};
    getrlimit(RLIMIT_FSIZE, &before);
    small = before;
    small.rlim_cur = 200000;
    signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    bool started = start_printers({"receipt=escpos@127.0.0.1:0"});
    setrlimit(RLIMIT_FSIZE, &before);
    ASSERT_TRUE(started);
    std::string bytes = random_bytes(500000, 9);
    send_job(ports["receipt"], bytes);
    EXPECT_EQ(job_ended("receipt", 1), "disk-full");
    EXPECT_TRUE(job_file("receipt", 1, "job.bin") == bytes.substr(0, 200000));
    EXPECT_EQ(send_job(ports["receipt"], "next\n"), "");
    EXPECT_EQ(job_state("receipt", 2), "complete");
}

/* SIGTERM ends a job in progress where it is, marked and kept, and exits
 * 0; the next run numbers on. */
TEST_F(NetworkPrinter, SigtermMarksTheJobAndNumbersGoOn)
{
    ASSERT_TRUE(start_printers({"receipt=escpos@127.0.0.1:0"}, {"--keep", "2"}));
    EXPECT_EQ(send_job(ports["receipt"], "one\n"), "");
    EXPECT_EQ(send_job(ports["receipt"], "two\n"), "");
    int fd = connect_to(ports["receipt"]);
    send_all(fd, "three, cut short\n");
    for (int tries = 0; tries < 100 && job_file("receipt", 3, "job.bin").empty(); tries++)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(stop_printers(), 0);
    EXPECT_EQ(receive(fd), "");
    close(fd);
    EXPECT_EQ(job_state("receipt", 3), "interrupted");
    EXPECT_EQ(job_file("receipt", 3, "job.bin"), "three, cut short\n");
    EXPECT_EQ(files_in(path("jobs/receipt")), (std::set<std::string>{"000002", "000003"}));

    ASSERT_TRUE(start_printers({"receipt=escpos@127.0.0.1:0"}, {"--keep", "2"}));
    EXPECT_EQ(send_job(ports["receipt"], "four\n"), "");
    EXPECT_EQ(job_file("receipt", 4, "job.bin"), "four\n");
    EXPECT_EQ(files_in(path("jobs/receipt")), (std::set<std::string>{"000003", "000004"}));
}

/* A job in progress shows in the API as receiving; one that a killed run
 * left is marked unfinished by the next run, its bytes kept. */
TEST_F(NetworkPrinter, JobsInProgressAndLeftUnfinished)
{
    ASSERT_TRUE(start_printers({"receipt=escpos@127.0.0.1:0"}));
    int fd = connect_to(ports["receipt"]);
    send_all(fd, "partial");
    std::string jobs;
    for (int tries = 0; tries < 100 && jobs.find("receiving") == std::string::npos; tries++) {
        std::this_thread::sleep_for(20ms);
        jobs = http(web_port, "GET", "/api/printers/receipt/jobs").body;
    }
    EXPECT_TRUE(std::regex_search(
        jobs, std::regex(R"(^\[\{"printer":"receipt",.*"bytes":7,.*"state":"receiving",)")))
        << jobs;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(fd);
    ASSERT_TRUE(start_printers({"receipt=escpos@127.0.0.1:0"}));
    EXPECT_EQ(job_state("receipt", 1), "unfinished");
    EXPECT_EQ(job_file("receipt", 1, "job.bin"), "partial");
    EXPECT_EQ(send_job(ports["receipt"], "next\n"), "");
    EXPECT_EQ(job_state("receipt", 2), "complete");
}

/* The API's answers, and its refusals: no path reaches outside the jobs. */
TEST_F(NetworkPrinter, ApiAnswersAndRefusals)
{
    ASSERT_TRUE(start_printers({"receipt=escpos@127.0.0.1:0", "epson=lq@127.0.0.1:0"}));
    http_answer printers = http(web_port, "GET", "/api/printers");
    EXPECT_EQ(printers.status, 200);
    EXPECT_EQ(printers.type, "application/json");
    EXPECT_TRUE(std::regex_search(
        printers.body,
        std::regex(
            R"(\{"generation":\d+,"printers":\[\{"name":"receipt","kind":"escpos","address":"127\.0\.0\.1:\d+","state":"ready"\},\{"name":"epson","kind":"lq",)")))
        << printers.body;
    std::string generation = printers.body.substr(0, printers.body.find(','));

    std::string receipt = file_bytes(fixtures + "/esc-pos-encoder.bin");
    send_job(ports["receipt"], "first\n");
    send_job(ports["receipt"], receipt);
    EXPECT_NE(http(web_port, "GET", "/api/printers").body.substr(0, generation.size()), generation);
    http_answer jobs = http(web_port, "GET", "/api/printers/receipt/jobs");
    EXPECT_EQ(jobs.status, 200);
    EXPECT_TRUE(std::regex_search(
        jobs.body,
        std::regex(
            R"(^\[\{"printer":"receipt","kind":"escpos","number":2,.*\},\{"printer":"receipt","kind":"escpos","number":1,.*\}\]\n$)")))
        << jobs.body;
    EXPECT_EQ(http(web_port, "GET", "/api/printers/epson/jobs").body, "[]\n");
    EXPECT_EQ(http(web_port, "PUT", "/api/printers/receipt/state", "cover-open\n").status, 200);
    EXPECT_NE(http(web_port, "GET", "/api/printers").body.find("\"state\":\"cover-open\""),
              std::string::npos);

    ASSERT_EQ(pdf_made("receipt", 2), "made");
    struct file_case {
        std::string target;
        int status;
        std::string type;
    } files[] = {
        {"/jobs/receipt/000002/job.bin", 200, "application/octet-stream"},
        {"/jobs/receipt/000002/job.json", 200, "application/json"},
        {"/jobs/receipt/000002/job.pdf", 200, "application/pdf"},
        {"/jobs/receipt/000002/page-0001.png", 200, "image/png"},
        {"/", 200, "text/html; charset=utf-8"},
        {"/jobs/receipt/000002/page-0009.png", 404, ""},
        {"/jobs/receipt/000009/job.bin", 404, ""},
        {"/jobs/receipt/2/job.bin", 404, ""},
        {"/jobs/nobody/000002/job.bin", 404, ""},
        {"/jobs/receipt/000002/../000001/job.bin", 404, ""},
        {"/jobs/receipt/000002/..%2F000001%2Fjob.bin", 404, ""},
        {"/jobs/receipt/000002/%2e%2e", 404, ""},
        {"/jobs/..%2F..%2Fetc/000002/job.bin", 404, ""},
        {"/jobs/receipt/000002/notes.txt", 404, ""},
        {"/api/printers/nobody/jobs", 404, ""},
        {"/api/nothing", 404, ""},
    };
    ASSERT_EQ(symlink("/etc/passwd", path(job_path("receipt", 2, "page-0009.png")).c_str()), 0);
    for (const file_case &c : files) {
        SCOPED_TRACE(c.target);
        http_answer answer = http(web_port, "GET", c.target);
        EXPECT_EQ(answer.status, c.status);
        if (c.status == 200) {
            EXPECT_EQ(answer.type, c.type);
        }
        EXPECT_EQ(answer.body.find("root:"), std::string::npos);
    }
    EXPECT_TRUE(http(web_port, "GET", "/jobs/receipt/000002/job.bin").body == receipt);
    EXPECT_EQ(http(web_port, "PUT", "/api/printers/receipt/state", "on-fire").status, 400);
    EXPECT_EQ(http(web_port, "PUT", "/api/printers/nobody/state", "ready").status, 404);

    /* On loopback it answers only what is addressed to loopback: a page of
     * another site that rebinds its name to 127.0.0.1 gets nothing. */
    for (const char *host : {"localhost:8080", "[::1]:9180", "127.0.0.2", "print.localhost"})
        EXPECT_EQ(http(web_port, "GET", "/api/printers", "", host).status, 200) << host;
    for (const char *host : {"rebind.example:9180", "127.0.0.1.rebind.example", ""}) {
        EXPECT_EQ(http(web_port, "GET", "/api/printers", "", host).status, 403) << host;
        EXPECT_EQ(http(web_port, "PUT", "/api/printers/receipt/state", "ready", host).status, 403)
            << host;
    }
}

/* What cannot be used is refused at the start, named, with exit 1. */
TEST_F(NetworkPrinter, RefusedAtStart)
{
    int taken = listen_loopback();
    std::string taken_port = std::to_string(port_of(taken));
    write("a-file", "");
    /* A file where a printer's jobs' folder goes, searchable as a folder. */
    ASSERT_EQ(mkdir(path("jobs").c_str(), 0755), 0);
    write("jobs/x", "");
    ASSERT_EQ(chmod(path("jobs/x").c_str(), 0755), 0);
    struct refusal {
        std::vector<std::string> args;
        std::string named;
    } cases[] = {
        {{"r=escpos@127.0.0.1:" + taken_port}, "cannot listen on 127.0.0.1:" + taken_port},
        {{"r=escpos@127.0.0.1:0", "--web", "127.0.0.1:" + taken_port},
         "--web 127.0.0.1:" + taken_port},
        {{"r=dotmatrix@127.0.0.1:0"}, "kind 'dotmatrix'"},
        {{"--jobs", "a-file/jobs", "r=escpos@127.0.0.1:0"}, "a-file/jobs"},
        {{"x=escpos@127.0.0.1:0"}, "jobs/x"},
        {{"bad/name=escpos@127.0.0.1:0"}, "bad/name"},
        {{"r=escpos@::1:9100"}, "'::1:9100'"},
        {{"r=escpos@127.0.0.1:70000"}, "127.0.0.1:70000"},
        {{"r=escpos"}, "'r=escpos'"},
        {{"r=escpos@127.0.0.1:0", "r=fx@127.0.0.1:0"}, "two printers are named 'r'"},
        {{"--idle", "0"}, "--idle '0'"},
        {{"--colour", "red"}, "--colour"},
        {{"--jobs"}, "--jobs needs a value"},
        {{"--jobs="}, "--jobs needs a value"},
        {{"--web", ""}, "--web needs a value"},
    };
    for (const refusal &c : cases) {
        SCOPED_TRACE(c.named);
        std::vector<std::string> args = {"--web", "127.0.0.1:0", "--jobs", "jobs"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        run_result result = refused(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find(c.named), std::string::npos) << result.err;
    }
    close(taken);
}

/* A CUPS queue with device socket://127.0.0.1:PORT prints into it: lp -o
 * raw arrives whole in a job folder. */
TEST_F(NetworkPrinter, CupsSocketQueue)
{
    ASSERT_TRUE(start_printers({"receipt=escpos@127.0.0.1:0"}));
    private_cupsd server;
    ASSERT_TRUE(start_cupsd(&server, dir)) << read("cups/log/error_log");
    std::string receipt = file_bytes(fixtures + "/receipt-printer-encoder.bin");
    write("receipt.bin", receipt);
    EXPECT_EQ(cups_command(server, "lpadmin -p pos -E -v socket://127.0.0.1:" +
                                       std::to_string(ports["receipt"]) + " -m raw"),
              0);
    EXPECT_EQ(cups_command(server, "lp -d pos -o raw '" + path("receipt.bin") + "' >/dev/null"), 0);
    EXPECT_EQ(job_ended("receipt", 1), "complete");
    EXPECT_TRUE(job_file("receipt", 1, "job.bin") == receipt);
    stop_cupsd(&server);
}

} // namespace

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "run.h"

namespace {

using Start = Run;

TEST_F(Start, WrongArgumentCountTouchesNothing)
{
    write("script", "E\n");
    for (const auto &args : {std::vector<std::string>{}, {"script", "script"}}) {
        run_result result = run(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "usage: escprint script\n");
        EXPECT_FALSE(exists("trace"));
    }
}

TEST_F(Start, ScriptThatCannotBeReadTouchesNoPrinter)
{
    ASSERT_EQ(mkdir(path("dir").c_str(), 0755), 0);
    write("lpt1.prn", "kept");
    const struct {
        const char *script;
        const char *message;
    } cases[] = {
        {"missing.prn", "escprint: cannot open script 'missing.prn': No such file or directory\n"},
        {"dir", "escprint: cannot read script 'dir': Is a directory\n"},
    };
    for (const auto &c : cases) {
        run_result result = run({c.script}, {{"ESCPRINT_LPT1", unset}});
        EXPECT_EQ(result.status, 1) << c.script;
        EXPECT_EQ(result.out, c.message);
        EXPECT_EQ(read("lpt1.prn"), "kept") << c.script;
    }
}

/* Writing into the script would truncate it, or read back the trace as
 * script lines without end. */
TEST_F(Start, ScriptThatIsThePortsFileIsRefusedBeforeItIsWritten)
{
    const struct {
        const char *lpt1;
        const char *script;
    } cases[] = {
        {"file:s.prn", "s.prn"},    {"file:./s.prn", "s.prn"},  {unset, "lpt1.prn"},
        {"sim:s.prn", "s.prn"},     {"file:link.prn", "s.prn"}, {"sim:hard.prn", "s.prn"},
        {"file:s.prn", "link.prn"},
    };
    for (const auto &c : cases) {
        write("s.prn", "E\n");
        write("lpt1.prn", "E\n");
        ASSERT_EQ(symlink("s.prn", path("link.prn").c_str()), 0);
        ASSERT_EQ(link(path("s.prn").c_str(), path("hard.prn").c_str()), 0);
        run_result result = run({c.script}, {{"ESCPRINT_LPT1", c.lpt1}});
        EXPECT_EQ(result.status, 1) << c.lpt1 << " " << c.script;
        EXPECT_EQ(result.out, "escprint: cannot read script '" + std::string(c.script) +
                                  "': input file is output file\n");
        EXPECT_EQ(read(c.script), "E\n") << c.lpt1 << " " << c.script;
        unlink(path("link.prn").c_str());
        unlink(path("hard.prn").c_str());
    }

    /* Not only a regular file: a FIFO would carry the trace back. */
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
    std::thread writer([this] { write("fifo", "E\n"); });
    run_result result = run({"fifo"}, {{"ESCPRINT_LPT1", "sim:fifo"}});
    writer.join();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "escprint: cannot read script 'fifo': input file is output file\n");
}

TEST_F(Start, InsertedFileThatIsTheCaptureEndsTheRun)
{
    write("script", "E\n-self.prn\nF\n");
    run_result result = run({"script"}, {{"ESCPRINT_LPT1", "file:self.prn"}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "E\n-self.prn\nescprint: cannot read 'self.prn': input file is output "
                          "file\n");
    EXPECT_EQ(read("self.prn"), "\x1b"
                                "E");
}

TEST_F(Start, TraceHasOneLinePerCall)
{
    write("script", "E\n");
    EXPECT_EQ(run({"script"}, {{"ESCPRINT_SIM_STATUS", "0x01,0x01 0x28"}}).status, 0);
    EXPECT_EQ(read("trace"), "1 0 0 1\n0 27 0 1\n0 27 0 40\n0 69 0 144\n");
}

/* A stream that is closed at the start must not be taken by a file that the
 * run opens: the echo would go into the capture. */
TEST_F(Start, ClosedStandardStreamsStayOutOfThePrinter)
{
    const struct {
        const char *streams;
        int status;
        const char *out; /* nullptr: not looked at */
        const char *err;
    } cases[] = {
        {"<&- >out 2>err", 0, "E\n", ""},
        {">&- 2>err", 1, nullptr, "escprint: cannot write standard output: Bad file descriptor\n"},
        {"2>&- >out", 0, "E\n", nullptr},
        {"<&- >&- 2>&-", 1, nullptr, nullptr},
    };
    write("s", "E\n");
    for (const auto &c : cases) {
        EXPECT_EQ(shell("ESCPRINT_LPT1=file:c escprint s " + std::string(c.streams)), c.status)
            << c.streams;
        EXPECT_EQ(read("c"), "\x1b"
                             "E")
            << c.streams;
        if (c.out != nullptr) {
            EXPECT_EQ(read("out"), c.out) << c.streams;
        }
        if (c.err != nullptr) {
            EXPECT_EQ(read("err"), c.err) << c.streams;
        }
    }
}

using Binding = Run;

TEST_F(Binding, DefaultIsTheFileLpt1Prn)
{
    write("script", "E\n-f\n");
    write("f", "\x1a\r\n");
    for (const char *value : {unset, ""}) {
        run_result result = run({"script"}, {{"ESCPRINT_LPT1", value}});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(read("lpt1.prn"), "\x1b"
                                    "E\x1a\r\n");
    }
}

TEST_F(Binding, FileGetsTheBytesExactly)
{
    write("script", "@\n-f\nE\n");
    write("f", std::string("\0\xff\x1b", 3));
    EXPECT_EQ(run({"script"}, {{"ESCPRINT_LPT1", "file:out.prn"}}).status, 0);
    EXPECT_EQ(read("out.prn"), std::string("\x1b@\0\xff\x1b\x1b"
                                           "E",
                                           7));
}

TEST_F(Binding, FileThatCannotBeWrittenIsAnIoErrorForEveryByte)
{
    write("script", "E\n");
    const char *report = "E\n"
                         "escprint: printer fault\n  byte 0x1B (27)\n  status 0x08 (I/O error)\n"
                         "escprint: printer fault\n  byte 0x45 (69)\n  status 0x08 (I/O error)\n";
    for (const char *value : {"file:/dev/full", "file:no/such/dir/out.prn"}) {
        run_result result = run({"script"}, {{"ESCPRINT_LPT1", value}});
        EXPECT_EQ(result.status, 0) << value;
        EXPECT_EQ(result.out, report) << value;
    }
}

TEST_F(Binding, FifoWhoseReaderLeavesIsAnIoErrorNotADeath)
{
    const size_t size = 1 << 20; /* well past what a pipe holds */
    write("script", "-big\n");
    write("big", std::string(size, 'x'));
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
    std::thread reader([this] {
        int fd = open(path("fifo").c_str(), O_RDONLY);
        char byte;
        ASSERT_EQ(::read(fd, &byte, 1), 1);
        close(fd);
    });
    run_result result = run({"script"}, {{"ESCPRINT_LPT1", "file:fifo"}});
    reader.join();
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("escprint: printer fault\n  at offset "), std::string::npos);
    EXPECT_NE(result.out.find("status 0x08 (I/O error)\n"), std::string::npos);
}

TEST_F(Binding, SettingsThatNameNoPortEndTheRunBeforeAnythingIsSent)
{
    struct {
        const char *lpt1;
        const char *statuses;
        const char *message;
    } cases[] = {
        {"lpt1.prn", "",
         "escprint: ESCPRINT_LPT1='lpt1.prn': not a printer port; use one of file:PATH sim:PATH "
         "parport:DEVICE lp:DEVICE tcp:HOST[:PORT] escp:DIR\n"},
        {"lpt:x", "",
         "escprint: ESCPRINT_LPT1='lpt:x': not a printer port; use one of file:PATH sim:PATH "
         "parport:DEVICE lp:DEVICE tcp:HOST[:PORT] escp:DIR\n"},
        {"parport:", "", "escprint: ESCPRINT_LPT1='parport:': no device after 'parport:'\n"},
        {"lp:", "", "escprint: ESCPRINT_LPT1='lp:': no device after 'lp:'\n"},
        {"escp:", "", "escprint: ESCPRINT_LPT1='escp:': no folder after 'escp:'\n"},
        {"tcp:", "", "escprint: ESCPRINT_LPT1='tcp:': no host after 'tcp:'\n"},
        {"tcp::9100", "", "escprint: ESCPRINT_LPT1='tcp::9100': no host after 'tcp:'\n"},
        {"tcp:printer:0", "",
         "escprint: ESCPRINT_LPT1='tcp:printer:0': the port is not a number from 1 to 65535\n"},
        {"tcp:printer:65536", "",
         "escprint: ESCPRINT_LPT1='tcp:printer:65536': the port is not a number from 1 to "
         "65535\n"},
        {"tcp:printer:91x", "",
         "escprint: ESCPRINT_LPT1='tcp:printer:91x': the port is not a number from 1 to 65535\n"},
        {"tcp:[::1", "",
         "escprint: ESCPRINT_LPT1='tcp:[::1': an IPv6 address goes in brackets: tcp:[::1]:9100\n"},
        {"file:", "", "escprint: ESCPRINT_LPT1='file:': no file name after 'file:'\n"},
        {"sim:", "", "escprint: ESCPRINT_LPT1='sim:': no file name after 'sim:'\n"},
        {"sim:trace", "0x01*",
         "escprint: ESCPRINT_LPT1='sim:trace': ESCPRINT_SIM_STATUS='0x01*' "
         "is not a status list (such as 0x01*3,0x28,144)\n"},
        {"sim:no/dir/trace", "",
         "escprint: ESCPRINT_LPT1='sim:no/dir/trace': cannot create 'no/dir/trace': No such file "
         "or directory\n"},
    };
    write("script", "E\n");
    for (const auto &c : cases) {
        run_result result =
            run({"script"}, {{"ESCPRINT_LPT1", c.lpt1}, {"ESCPRINT_SIM_STATUS", c.statuses}});
        EXPECT_EQ(result.status, 1) << c.lpt1;
        EXPECT_EQ(result.out, c.message);
        EXPECT_FALSE(exists("trace")) << c.lpt1;
        EXPECT_FALSE(exists("lpt1.prn")) << c.lpt1;
    }
}

/* Standard output that cannot be written does not hide why a run failed. */
TEST_F(Binding, LostStandardOutputIsAFailureThatSaysWhy)
{
    const struct {
        const char *command;
        const char *err;
        const char *offered;
    } cases[] = {
        {"escprint s >/dev/full",
         "escprint: cannot write standard output: No space left on device\n",
         "\x1b"
         "E"},
        {"escprint m >/dev/full", "escprint: cannot open 'missing': No such file or directory\n",
         "\x1b"
         "E"},
        {"escprint m >&-", "escprint: cannot open 'missing': No such file or directory\n",
         "\x1b"
         "E"},
        {"escprint >/dev/full", "usage: escprint script\n", nullptr},
        {"escprint nope >/dev/full",
         "escprint: cannot open script 'nope': No such file or directory\n", nullptr},
        {"ESCPRINT_LPT1=lpt1 escprint s >/dev/full",
         "escprint: ESCPRINT_LPT1='lpt1': not a printer port; use one of file:PATH sim:PATH "
         "parport:DEVICE lp:DEVICE tcp:HOST[:PORT] escp:DIR\n",
         nullptr},
    };
    write("s", "E\n");
    write("m", "E\n-missing\n");
    for (const auto &c : cases) {
        unlink(path("trace").c_str());
        std::string command = std::string("ESCPRINT_LPT1=sim:trace ") + c.command + " 2>err";
        EXPECT_EQ(shell(command), 1) << c.command;
        EXPECT_EQ(read("err"), c.err) << c.command;
        if (c.offered != nullptr) {
            EXPECT_EQ(offered(), c.offered) << c.command;
        } else {
            EXPECT_FALSE(exists("trace")) << c.command;
        }
    }
}

} // namespace

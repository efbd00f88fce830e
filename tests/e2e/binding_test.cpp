/* SPDX-License-Identifier: Apache-2.0 */
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

/* --help and --version are answers, not failures; any other argument names
 * the script, so a script called --help runs as ./--help. */
TEST_F(Start, HelpAndVersionAnswerOnStandardOutputAndTouchNoPrinter)
{
    run_result help = run({"--help"}, {{"ESCPRINT_LPT1", unset}});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: escprint script\n       escprint --help | --version\n", 0), 0u)
        << help.out;
    EXPECT_EQ(help.err, "");
    EXPECT_FALSE(exists("lpt1.prn"));

    run_result version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "escprint " ESCPRINT_VERSION "\n");
    EXPECT_FALSE(exists("trace"));

    write("--help", "E\n");
    run_result script = run({"./--help"});
    EXPECT_EQ(script.status, 0);
    EXPECT_EQ(script.out, "E\n");
    EXPECT_EQ(offered(), "\x1b"
                         "E");

    for (const char *option : {"--help", "--version"}) {
        EXPECT_EQ(run({option, "s"}).status, 1) << option;
        EXPECT_EQ(shell(std::string("escprint ") + option + " >/dev/full 2>err"), 1) << option;
        EXPECT_EQ(read("err"), "escprint: cannot write standard output: No space left on device\n");
    }
    /* A POSIX name, not DOS's option. */
    EXPECT_EQ(run({"/?"}).out, "escprint: cannot open script '/?': No such file or directory\n");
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

/* A virtual printer's files are checked the same way, by device and inode,
 * before anything is written: its PDF, the partial job beside it, the pages
 * in its folder. The file stays as it was. */
TEST_F(Start, VirtualPrintersFilesAreRefusedAsScriptOrInsertedFile)
{
    ASSERT_EQ(mkdir(path("pages").c_str(), 0755), 0);
    const struct {
        const char *lpt1;
        const char *script;
        const char *inserted; /* nullptr: the script itself is the file */
    } cases[] = {
        {"escpos:job.pdf", "job.pdf", nullptr},
        {"escp:./job.pdf", "job.pdf", nullptr},
        {"escp:job.pdf", "hard.pdf", nullptr},
        {"escp:job.pdf", "job.pdf.partial", nullptr},
        {"escp:pages", "pages/page-0001.png", nullptr},
        {"escp:job.pdf", "s", "job.pdf"},
        {"escp:job.pdf", "s", "./job.pdf"},
        {"escpos:job.pdf", "s", "hard.pdf"},
        {"escp:job.pdf", "s", "job.pdf.partial"},   /* the job cut short goes nowhere */
        {"escp:pages", "s", "pages/page-0001.png"}, /* the page this run has just made */
    };
    const std::string page = "\x1b@hello\f";
    for (const auto &c : cases) {
        write("job.pdf", "E\n");
        write("job.pdf.partial", "E\n");
        write("pages/page-0001.png", "E\n");
        write("page", page);
        ASSERT_EQ(link(path("job.pdf").c_str(), path("hard.pdf").c_str()), 0);
        const std::string keep = c.inserted != nullptr ? c.inserted : c.script;
        if (c.inserted != nullptr)
            write("s", std::string("-page\n-") + c.inserted + "\n");
        run_result result = run({c.script}, {{"ESCPRINT_LPT1", c.lpt1}});
        EXPECT_EQ(result.status, 1) << c.lpt1 << " " << keep;
        if (c.inserted == nullptr) {
            EXPECT_EQ(result.out,
                      "escprint: cannot read script '" + keep + "': input file is output file\n");
            EXPECT_EQ(read(keep), "E\n") << c.lpt1 << " " << keep;
        } else {
            /* Then what became of the job cut short. */
            EXPECT_EQ(result.out.rfind("-page\n-" + keep + "\nescprint: cannot read '" + keep +
                                           "': input file is output file\n",
                                       0),
                      0u)
                << result.out;
            if (std::string(c.lpt1) != "escp:pages") {
                EXPECT_EQ(read(keep), "E\n") << c.lpt1 << " " << keep;
            }
        }
        EXPECT_EQ(read("job.pdf"), "E\n") << "a job cut short never takes JOB.pdf";
        unlink(path("hard.pdf").c_str());
    }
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

/* A port that cannot be opened when the run begins is a file that cannot be
 * opened: one message naming it, with the reason and what to do, status 1,
 * nothing sent. */
TEST_F(Binding, PortThatCannotBeOpenedEndsTheRunBeforeAnythingIsSent)
{
    struct {
        const char *lpt1;
        const char *out; /* after "escprint: cannot open " */
    } cases[] = {
        {"file:no/such/dir/out.prn", "'no/such/dir/out.prn': No such file or directory"},
        {"file:script/out.prn", "'script/out.prn': Not a directory"},
        {"parport:/dev/null", "'/dev/null': not a parallel port"},
        {"parport:script", "'script': not a parallel port"},
        {"parport:no/such/parport0", "'no/such/parport0': No such file or directory: no parallel "
                                     "port there (is the ppdev module loaded? modprobe ppdev)"},
        {"lp:no/such/lp0", "'no/such/lp0': No such file or directory: the printer may be switched "
                           "off or unplugged (its device comes when it is on)"},
    };
    write("script", "E\n");
    for (const auto &c : cases) {
        run_result result = run({"script"}, {{"ESCPRINT_LPT1", c.lpt1}});
        EXPECT_EQ(result.status, 1) << c.lpt1;
        EXPECT_EQ(result.out, std::string("escprint: cannot open ") + c.out + "\n") << c.lpt1;
        EXPECT_EQ(result.err, "") << c.lpt1;
    }
}

/* Once the port is open, a write that fails is the printer's fault: each
 * byte is reported, and the run goes on. */
TEST_F(Binding, WriteThatFailsIsAnIoErrorForEachByte)
{
    write("script", "E\n");
    run_result result = run({"script"}, {{"ESCPRINT_LPT1", "file:/dev/full"}});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "E\n"
                          "escprint: printer fault\n  byte 0x1B (27)\n  status 0x08 (I/O error)\n"
                          "escprint: printer fault\n  byte 0x45 (69)\n  status 0x08 (I/O error)\n");
    EXPECT_EQ(result.err, "");
}

/* Root opens any device: the program runs as nobody, from a copy that
 * nobody may run wherever the build is. The message names the device's
 * group, which the user must join. */
TEST_F(Binding, DeviceTheUserMayNotOpenEndsTheRunAndNamesItsGroup)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to make the device and to drop privileges";
    ASSERT_EQ(mknod(path("lp0").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0); /* as /dev/null */
    ASSERT_EQ(chown(path("lp0").c_str(), 0, 7), 0);                          /* Debian's lp */
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    write("script", "E\n");
    ASSERT_EQ(chmod(path("script").c_str(), 0644), 0);
    std::string command = "cd '" + dir +
                          "' && cp '" ESCPRINT_BINARY
                          "' escprint && ESCPRINT_LPT1=lp:lp0 setpriv --reuid=nobody "
                          "--regid=nogroup --clear-groups ./escprint script >out 2>err";
    int status = system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << read("err");
    std::string group = command_output("getent group 7 | cut -d: -f1");
    while (!group.empty() && group.back() == '\n')
        group.pop_back();
    EXPECT_EQ(read("out"), "escprint: cannot open 'lp0': Permission denied: the device belongs to "
                           "the group " +
                               group + ", and the user must be in it (adduser USER " + group +
                               ", then log in again)\n");
    EXPECT_EQ(read("err"), "");
}

/* A FIFO that nobody reads yet is a printer not connected: the run says
 * what it is doing and holds at the first byte, and goes on when a reader
 * comes. */
TEST_F(Binding, FifoWithoutAReaderHoldsTheRunUntilOneComes)
{
    write("script", "@\n-f\n");
    write("f", "data");
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
    pid_t pid = start({"script"}, {{"ESCPRINT_LPT1", "file:fifo"}});
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(read(".stdout"), "@\n") << "the echo is out before the wait";
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the run holds";
    std::string received;
    int fd = open(path("fifo").c_str(), O_RDONLY);
    char buffer[64];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        received.append(buffer, static_cast<size_t>(got));
    close(fd);
    run_result result = wait(pid);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "@\n-f\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(received, "\x1b@data");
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
         "parport:DEVICE lp:DEVICE tcp:HOST[:PORT] cups:[QUEUE] escp:DIR escp:JOB.pdf escpos:DIR "
         "escpos:JOB.pdf\n"},
        {"lpt:x", "",
         "escprint: ESCPRINT_LPT1='lpt:x': not a printer port; use one of file:PATH sim:PATH "
         "parport:DEVICE lp:DEVICE tcp:HOST[:PORT] cups:[QUEUE] escp:DIR escp:JOB.pdf escpos:DIR "
         "escpos:JOB.pdf\n"},
        {"parport:", "", "escprint: ESCPRINT_LPT1='parport:': no device after 'parport:'\n"},
        {"lp:", "", "escprint: ESCPRINT_LPT1='lp:': no device after 'lp:'\n"},
        {"lp:script", "",
         "escprint: ESCPRINT_LPT1='lp:script': not a character device (file:PATH writes to files "
         "and FIFOs)\n"},
        {"lp:.", "",
         "escprint: ESCPRINT_LPT1='lp:.': not a character device (file:PATH writes to files and "
         "FIFOs)\n"},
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
        {"tcp:no-such-host.invalid", "",
         "escprint: ESCPRINT_LPT1='tcp:no-such-host.invalid': cannot resolve "
         "'no-such-host.invalid': Name or service not known\n"},
        {"tcp:Printer.Invalid.:9100", "",
         "escprint: ESCPRINT_LPT1='tcp:Printer.Invalid.:9100': cannot resolve 'Printer.Invalid.': "
         "Name or service not known\n"},
        {"tcp:bad..name", "",
         "escprint: ESCPRINT_LPT1='tcp:bad..name': cannot resolve 'bad..name': Name or service not "
         "known\n"},
        {"tcp:999.1.1.1", "",
         "escprint: ESCPRINT_LPT1='tcp:999.1.1.1': '999.1.1.1' is not an IPv4 address\n"},
        {"tcp:10.1.2.3.4:9100", "",
         "escprint: ESCPRINT_LPT1='tcp:10.1.2.3.4:9100': '10.1.2.3.4' is not an IPv4 address\n"},
        {"tcp:[printer]:9100", "",
         "escprint: ESCPRINT_LPT1='tcp:[printer]:9100': 'printer' is not an IPv6 address\n"},
        {"tcp:fe80::zz", "",
         "escprint: ESCPRINT_LPT1='tcp:fe80::zz': 'fe80::zz' is not an IPv6 address\n"},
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
         "parport:DEVICE lp:DEVICE tcp:HOST[:PORT] cups:[QUEUE] escp:DIR escp:JOB.pdf escpos:DIR "
         "escpos:JOB.pdf\n",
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

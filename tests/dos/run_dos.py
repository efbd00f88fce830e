#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""ESCPRINT.COM under DOSBox, each case against the Linux build.

    run_dos.py GROUP ESCPRINT.COM SIMPRN.COM ESCPRINT SOURCE_DIR WORK_DIR

A group is one DOSBox launch. Each case runs ESCPRINT.COM with SIMPRN.COM
re-armed with the case's status list, and the Linux escprint on the same
files with ESCPRINT_LPT1=sim: and ESCPRINT_SIM_STATUS set to the same list.
Both must give the same standard output (DOS ends its lines with CR LF),
the same trace of printer calls, the same printed bytes (also against
file: where the list is empty) and the same exit status; a case may expect
more (a text, exact bytes). The group cpu runs CPUTEST.COM, the start's
processor check fed what each processor reads back. After each run PROBE KEY takes what waits in
the keyboard buffer: no key, unless the case expects one. The group simprn tests SIMPRN itself. Ends
with status 77 and the reason when the DOS program or DOSBox is not there
to test.
"""
import os
import random
import re
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox  # noqa: E402

SECONDS = 120  # a launch takes about a second; a held run is stopped here


class Case:
    def __init__(self, args, files=None, status="", linux_args=None, level=None, texts=(),
                 printed=None, same_printed_as=None, arm="", out=None, calls=None,
                 key=b"no key\r\n", typed=""):
        self.args = args                  # ESCPRINT.COM's arguments
        self.files = files or {}          # path with '/' -> bytes, laid out on both sides
        self.status = status              # the status list, for both printers
        self.linux_args = linux_args      # None: the same as args; False: DOS only
        self.level = level                # the errorlevel expected, where it is known
        self.texts = texts                # what DOS stdout must hold
        self.printed = printed            # the exact bytes expected on DOS paper
        self.same_printed_as = same_printed_as  # a case whose paper must be the same
        self.arm = arm                    # SIMPRN's options before the list (/C N, /K N)
        self.out = out                    # the exact DOS stdout expected
        self.calls = calls                # the number of printer calls expected
        self.key = key                    # what PROBE KEY says after the run
        self.typed = typed                # keys typed before the run, in hex (PROBE TYPE)


def example_files(source):
    files = {}
    top = os.path.join(source, "examples")
    for folder, _, names in os.walk(top):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, source).replace(os.sep, "/")] = f.read()
    return {path: data for path, data in files.items() if path.endswith((".prn", ".bin", ".txt"))}


def crlf(text):
    """DOS text: every line feed without a CR before it gets one."""
    return re.sub(rb"(?<!\r)\n", b"\r\n", text)


def unreasoned(text):
    """The output with the reason of each file message left out: DOS words
    its errors its own way ("File not found")."""
    return re.sub(rb"(escprint: cannot [a-z ]+ '[^'\r\n]*'): [^\r\n]+", rb"\1: REASON", text)


def group_examples(source):
    examples = example_files(source)
    letter_crlf = crlf(examples["examples/letter.prn"])
    data = bytes(range(256))
    return {
        "letter": Case(["EXAMPLES\\LETTER.PRN"], examples, linux_args=["examples/letter.prn"]),
        "logo": Case(["EXAMPLES\\LOGO.PRN"], examples, linux_args=["examples/logo.prn"]),
        # CR LF line ends: the names end at the CR, the paper is the same.
        "crlf": Case(["EXAMPLES\\CRLF.PRN"], {"examples/crlf.prn": letter_crlf},
                     linux_args=["examples/crlf.prn"], same_printed_as="letter"),
        # A Ctrl-Z in a comment is no end of file; a line of 300 is read as
        # 255 and 45; a CR ends an escape sequence; the last line has no line
        # feed, so the fault report on its ESC begins a line of its own.
        "edges": Case(["EDGES.PRN"], {"EDGES.PRN": b" a \x1a inside\n" + b"A" * 300 + b"\nx1\rjunk\n"
                                      b"-EDGE.BIN\nE", "EDGE.BIN": bytes(range(16))},
                      status="144*322,0x08", level=0, texts=[b"\r\nE\r\nescprint: printer fault\r\n"],
                      printed=b"\x1b" + b"A" * 255 + b"\x1b" + b"A" * 45 + b"\x1bx1" + bytes(range(16)) + b"E"),
        # DOS paths as a DOS user types them, in lower case, with backslashes.
        # DOS devices, which DOS finds by name in any folder and with any
        # extension: NUL reads as an empty file; the keyboard (CON) as COPY
        # reads it, up to Ctrl-Z, the lines typed with their CR LF. The
        # script itself may be either.
        "nul": Case(["DEVNUL.SCR"], {"DEVNUL.SCR": b"@\r\n-NUL\r\n-nul.bin\r\n-sub\\NUL\r\nE\r\n"},
                    linux_args=False, level=0, out=b"@\r\n-NUL\r\n-nul.bin\r\n-sub\\NUL\r\nE\r\n",
                    printed=b"\x1b@\x1bE"),
        "nulscript": Case(["NUL"], linux_args=False, level=0, out=b"", calls=1),
        "con": Case(["DEVCON.SCR"], {"DEVCON.SCR": b"@\r\n-CON\r\nE\r\n"}, typed="41420D43441A0D",
                    linux_args=False, level=0, out=b"@\r\n-CON\r\nE\r\n",
                    printed=b"\x1b@AB\r\nCD\x1bE"),
        "conscript": Case(["con"], typed="450D1A0D", linux_args=False, level=0, out=b"E\r\n",
                          printed=b"\x1bE"),
        "dospath": Case(["sub\\path.prn"], {"sub/path.prn": b"@\r\n-sub\\data.bin\r\n",
                                            "sub/data.bin": data},
                        linux_args=False, level=0, printed=b"\x1b@" + data),
    }


def group_faults(source):
    data = bytes(random.Random(9).randrange(256) for _ in range(2000))
    # Every byte value, 0x1A, CR LF and lone CRs and LFs among them.
    everything = (bytes(range(256)) + b"\r\n\x1a\r\r\n\n\x00\xff" +
                  bytes(random.Random(50).randrange(256) for _ in range(51200 - 264)))
    fault_script = b"@\n-DATA.BIN\nE\n"
    return {
        # Init gets a time-out, ESC four more and a time-out with I/O error;
        # byte 999 of the file three time-outs, then paper out; the rest of
        # the file a busy-but-taking printer; the next ESC an I/O error.
        "faults": Case(["FAULT.PRN"], {"FAULT.PRN": fault_script, "DATA.BIN": data},
                       status="0x01,0x01*4,0x09,144*1001,0x01*3,0x20,0x10*1000,0x28",
                       level=0,
                       texts=[b"  at offset 999 (0x000003E7) of the inserted file\r\n",
                              b"  byte 0x1B (27)\r\n"],
                       printed=b"\x1b@" + data[:999] + data[1000:] + b"E"),
        # A printer that keeps the run waiting for 20000 calls.
        "held": Case(["FAULT.PRN"], status="0x01*20000", level=0),
        # Ctrl-C typed as the 10th time-out at byte 497 of the file is
        # answered: the run ends there, nothing of it after, errorlevel 1.
        "break": Case(["FAULT.PRN"], status="144*500,0x01*20000", arm="/C 510", linux_args=False,
                      level=1, out=b"@\r\n-DATA.BIN\r\n", printed=b"\x1b@" + data[:497], calls=510),
        # An ordinary key typed there is no Ctrl-C: the run goes on, and the
        # key waits for the next program.
        "key": Case(["FAULT.PRN"], status="144*500,0x01*20", arm="/K 510", level=0,
                    key=b"key 2D78\r\n"),
        "allbytes": Case(["ALL.PRN"], {"ALL.PRN": b"@\n-ALL.BIN\n", "ALL.BIN": everything},
                         level=0, printed=b"\x1b@" + everything),
    }


def group_errors(source):
    return {
        "noarg": Case([], level=1, texts=[b"usage: escprint script\r\n"]),
        "twoargs": Case(["A.PRN", "B.PRN"], {"A.PRN": b"@\n", "B.PRN": b"@\n"}, level=1,
                        texts=[b"usage: escprint script\r\n"]),
        "noscript": Case(["NOPE.PRN"], level=1, texts=[b"escprint: cannot open script 'NOPE.PRN': "]),
        # What came before the missing file was sent; nothing after it.
        "noinsert": Case(["MISSING.PRN"], {"MISSING.PRN": b"@\n-NOPE.BIN\nE\n"}, level=1,
                         texts=[b"escprint: cannot open 'NOPE.BIN': "], printed=b"\x1b@"),
        "noname": Case(["NONAME.PRN"], {"NONAME.PRN": b"-\r\n"}, level=1,
                       texts=[b"escprint: cannot open '': "]),
        # The printer is no file to read: refused as Linux refuses reading
        # the capture, before a byte of it is read; as the script too.
        "prn": Case(["DEVPRN.SCR"], {"DEVPRN.SCR": b"@\r\n-PRN\r\nE\r\n"}, linux_args=False, level=1,
                    out=b"@\r\n-PRN\r\nescprint: cannot read 'PRN': input file is output file\r\n",
                    printed=b"\x1b@"),
        "lpt": Case(["DEVLPT.SCR"], {"DEVLPT.SCR": b"@\r\n-lpt1.txt\r\nE\r\n"}, linux_args=False,
                    level=1, printed=b"\x1b@",
                    texts=[b"escprint: cannot read 'lpt1.txt': input file is output file\r\n"]),
        "prnscript": Case(["LPT1"], linux_args=False, level=1, calls=0,
                          out=b"escprint: cannot read script 'LPT1': input file is output file\r\n"),
        # The usage in DOS's own form, and the options of Linux: answers,
        # touching no printer, errorlevel 0.
        "help": Case(["/?"], linux_args=["--help"], level=0, calls=0,
                     texts=[b"usage: escprint script\r\n       escprint --help | --version\r\n"]),
        "dashhelp": Case(["--help"], level=0, calls=0),
        "version": Case(["--version"], level=0, calls=0, texts=[b"escprint "]),
    }


GROUPS = {"examples": group_examples, "faults": group_faults, "errors": group_errors,
          "simprn": None, "cpu": None}

OLD_CPU = b"escprint: this program needs an 80386 or later processor\r\n"

# FLAGS as each processor reads them back, after bits 12-15 were written
# clear and after bits 12-14 were written set, with the low flags that
# DOS leaves (IF) or all of them, and what the check must do. The first
# 386 is DOSBox's, where ESCPRINT.COM runs in every other group.
PROCESSORS = [
    ("8086", "F202 F202", OLD_CPU, 1),
    ("8086, all flags", "FFD7 FFD7", OLD_CPU, 1),
    ("80286", "0202 0202", OLD_CPU, 1),
    ("80286, all flags", "0FD7 0FD7", OLD_CPU, 1),
    ("80386", "0202 7202", b"passed\r\n", 0),
    ("80386, all flags", "0FD7 7FD7", b"passed\r\n", 0),
    # Only one of the bits set: still a processor that can change them.
    ("80386, NT only", "0202 4202", b"passed\r\n", 0),
    ("no arguments", "", b"usage: CPUTEST CLEARED SET\r\n", 2),
]

# How SIMPRN is installed: the examples run with no more than 64 KiB of
# conventional memory free, as on a crowded DOS machine.
INSTALL = {"examples": "/F 64"}

# Command lines that SIMPRN refuses with its usage, installing nothing.
BAD_OPTIONS = ["/F 8", "/F 513", "/F", "/F 64x", "/X", "/W", "/C 0", "/C", "/F 64 /C x", "/K 0"]

# Status lists that SIMPRN must take, or refuse, exactly as escprint's
# ESCPRINT_SIM_STATUS does on Linux.
LISTS = ["", "144", "0x01*3,0x28,144", "1 2\t3", ",,0xff,,", "0X1f", "0x90*4294967295",
         "256", "0x100", "1*0", "1*4294967296", "x", "0x", "1*", "*3", "1;2", "-1", "1 *2", "0x1g"]


# DOS opens these as devices, whatever the extension: PRN.TXT is the printer.
DEVICES = {"PRN", "AUX", "CON", "NUL", "CLOCK$"} | {f"{port}{n}" for port in ("COM", "LPT") for n in range(1, 10)}


def is_short_name(path):
    """True when each part of path is a DOS 8.3 name that names no device."""
    for part in path.split("/"):
        stem, _, extension = part.partition(".")
        if not 1 <= len(stem) <= 8 or len(extension) > 3 or "." in extension or stem.upper() in DEVICES:
            return False
    return True


def lay_out(folder, files):
    for path, data in files.items():
        full = os.path.join(folder, *path.split("/"))
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def taken_bytes(trace):
    """The bytes that a trace shows taken: printed with neither time-out
    nor a fault in the answer."""
    taken = bytearray()
    for line in trace.split(b"\n"):
        if line:
            function, character, port, status = (int(field) for field in line.split())
            if function == 0 and port == 0 and not status & 0x29:
                taken.append(character)
    return bytes(taken)


def run_linux(escprint, folder, args, status, trace):
    env = dict(os.environ, ESCPRINT_LPT1="sim:" + trace)
    env.pop("ESCPRINT_SIM_STATUS", None)
    if status:
        env["ESCPRINT_SIM_STATUS"] = status
    done = subprocess.run([escprint] + args, cwd=folder, env=env, stdout=subprocess.PIPE,
                          stdin=subprocess.DEVNULL, timeout=60)
    return done.returncode, done.stdout, read(trace) or b""


def first_difference(a, b):
    return next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))


def run_file(escprint, folder, args, capture):
    """The bytes that the Linux build writes to a capture file."""
    env = dict(os.environ, ESCPRINT_LPT1="file:" + capture)
    subprocess.run([escprint] + args, cwd=folder, env=env, stdout=subprocess.DEVNULL,
                   stdin=subprocess.DEVNULL, timeout=60)
    return read(capture) or b""


def check(case, dos, linux, results):
    """The case's failures, as lines of text."""
    failures = []
    out, level, trace, paper, simprn, key = dos
    if out is None:
        return ["the DOS run left no output: it did not run, or the launch was stopped before it"]
    if trace is None or paper is None:
        return [f"SIMPRN wrote no trace or paper: {simprn!r}"]
    if simprn:
        failures.append(f"SIMPRN: {simprn!r}")
    if paper != taken_bytes(trace):
        failures.append("SIMPRN's paper and its trace disagree")
    if linux is not None:
        linux_status, linux_out, linux_trace = linux[:3]
        if len(linux) > 3 and paper != linux[3]:
            failures.append(f"printed bytes differ from Linux's file: capture ({len(paper)} "
                            f"against {len(linux[3])}, the first difference at {first_difference(paper, linux[3])})")
        if unreasoned(out) != unreasoned(crlf(linux_out)):
            failures.append(f"stdout differs from Linux's\n  DOS:   {out!r}\n  Linux: {crlf(linux_out)!r}")
        if trace != linux_trace:
            dos_calls, linux_calls = trace.splitlines(), linux_trace.splitlines()
            failures.append(f"printer calls differ from Linux's: DOS {len(dos_calls)} calls, "
                            f"Linux {len(linux_calls)}, the first difference at call "
                            f"{first_difference(dos_calls, linux_calls)}")
        if level != min(linux_status, 2):
            failures.append(f"errorlevel {level}, Linux's exit status {linux_status}")
    if case.level is not None and level != case.level:
        failures.append(f"errorlevel {level}, expected {case.level}")
    for text in case.texts:
        if text not in out:
            failures.append(f"stdout lacks {text!r}: {out!r}")
    if case.out is not None and out != case.out:
        failures.append(f"stdout {out!r}, expected {case.out!r}")
    if case.calls is not None and len(trace.splitlines()) != case.calls:
        failures.append(f"{len(trace.splitlines())} printer calls, expected {case.calls}")
    if key != case.key:
        failures.append(f"after the run PROBE KEY said {key!r}, expected {case.key!r}")
    if case.printed is not None and paper != case.printed:
        failures.append(f"printed {len(paper)} bytes, expected {len(case.printed)}, "
                        f"the first difference at {first_difference(paper, case.printed)}")
    if case.same_printed_as is not None and paper != results[case.same_printed_as]:
        failures.append(f"printed bytes differ from case {case.same_printed_as}'s")
    return failures


def run_simprn_group(drive, work, escprint):
    """SIMPRN itself: the list grammar against Linux's, the calls that no
    escprint run makes (PROBE.COM), a full paper, and /W before it is
    resident. Gives the failures by case."""
    batch = ["SIMPRN /W ABSENT.BIN > ABSENT.OUT", *dosbox.errorlevel_lines("ABSENT.LVL")]
    for number, command in enumerate(BAD_OPTIONS):
        batch += [f"SIMPRN {command} > O{number}.OUT", *dosbox.errorlevel_lines(f"O{number}.LVL")]
    batch += ["SIMPRN > INSTALL.TXT", "SIMPRN /F 64 > AGAIN.OUT", *dosbox.errorlevel_lines("AGAIN.LVL")]
    for number, text in enumerate(LISTS):
        batch += [f"SIMPRN {text} > L{number:02}.OUT", *dosbox.errorlevel_lines(f"L{number:02}.LVL")]
    batch += ["SIMPRN /C 3 0x10,0x20 > NUL", "PROBE > PROBE.OUT", *dosbox.errorlevel_lines("PROBE.LVL"),
              "SIMPRN /T PROBE.TRC > PROBE.SIM", "SIMPRN /W PROBE.BIN >> PROBE.SIM",
              "SIMPRN > NUL", "PROBE FILL > FILL.OUT", *dosbox.errorlevel_lines("FILL.LVL"),
              "SIMPRN /W FILL.BIN > FILL.SIM", *dosbox.errorlevel_lines("FILLW.LVL")]
    finished = dosbox.run(drive, batch, SECONDS)
    at = lambda name: os.path.join(drive, name)  # noqa: E731
    results = {}

    failures = []
    if dosbox.read_errorlevel(at("ABSENT.LVL")) != 1 or read(at("ABSENT.OUT")) != b"SIMPRN: not installed\r\n":
        failures.append(f"/W before SIMPRN is resident: {read(at('ABSENT.OUT'))!r}")
    if os.path.exists(at("ABSENT.BIN")) and read(at("ABSENT.BIN")):
        failures.append("/W before SIMPRN is resident wrote bytes")
    results["absent"] = failures

    failures = []
    for number, command in enumerate(BAD_OPTIONS):
        out = read(at(f"O{number}.OUT")) or b""
        if dosbox.read_errorlevel(at(f"O{number}.LVL")) != 1 or not out.startswith(b"usage: SIMPRN"):
            failures.append(f"SIMPRN {command}: {out!r}")
    if dosbox.read_errorlevel(at("AGAIN.LVL")) != 1 or b"already installed" not in read(at("AGAIN.OUT")):
        failures.append(f"/F on the resident copy: {read(at('AGAIN.OUT'))!r}")
    results["options"] = failures

    failures = []
    folder = os.path.join(work, "linux")
    lay_out(folder, {"L.PRN": b"@\n"})
    for number, text in enumerate(LISTS):
        status, out, _ = run_linux(escprint, folder, ["L.PRN"], text, os.path.join(work, "l.trace"))
        level = dosbox.read_errorlevel(at(f"L{number:02}.LVL"))
        if level != status:
            failures.append(f"list {text!r}: SIMPRN's errorlevel {level}, escprint's exit status {status}")
        if level == 1 and b"is not a status list" not in (read(at(f"L{number:02}.OUT")) or b""):
            failures.append(f"list {text!r}: {read(at(f'L{number:02}.OUT'))!r}")
    results["lists"] = failures

    failures = []
    # The Ctrl-C typed as the third call is answered.
    if dosbox.read_errorlevel(at("PROBE.LVL")) != 0 or read(at("PROBE.OUT")) != b"key after call 3\r\n":
        failures.append(f"PROBE: {read(at('PROBE.OUT'))!r}")
    # Function 2 peeks; port 1 is an I/O error; function 7 answers 0.
    want = b"2 0 0 16\n0 65 1 8\n7 0 0 0\n0 66 0 16\n0 67 0 32\n2 0 0 144\n"
    if read(at("PROBE.TRC")) != want or read(at("PROBE.BIN")) != b"B" or read(at("PROBE.SIM")):
        failures.append(f"trace {read(at('PROBE.TRC'))!r}, paper {read(at('PROBE.BIN'))!r}, "
                        f"SIMPRN said {read(at('PROBE.SIM'))!r}")
    results["probe"] = failures

    failures = []
    installed = (read(at("INSTALL.TXT")) or b"").split()
    paper = int(installed[installed.index(b"bytes") - 1]) if b"bytes" in installed else None
    filled = read(at("FILL.BIN")) or b""
    if dosbox.read_errorlevel(at("FILL.LVL")) != 0:
        failures.append(f"PROBE FILL: {read(at('FILL.OUT'))!r}")
    if paper is None or paper < 400000 or filled != b"x" * paper:
        failures.append(f"paper of {paper} bytes, {len(filled)} written")
    if dosbox.read_errorlevel(at("FILLW.LVL")) != 1 or \
            read(at("FILL.SIM")) != b"SIMPRN: out of paper, calls not kept: 1\r\n":
        failures.append(f"/W on a full paper: {read(at('FILL.SIM'))!r}")
    results["full"] = failures
    return finished, results


def run_cpu_group(drive):
    """CPUTEST.COM, the processor check of ESCPRINT.COM's start, fed each
    processor's FLAGS. Gives the failures by case."""
    batch = []
    for number, (_, flags, _, _) in enumerate(PROCESSORS):
        batch += [f"CPUTEST {flags} > P{number}.OUT", *dosbox.errorlevel_lines(f"P{number}.LVL")]
    finished = dosbox.run(drive, batch, SECONDS)
    results = {}
    for number, (name, flags, out, level) in enumerate(PROCESSORS):
        got = read(os.path.join(drive, f"P{number}.OUT"))
        got_level = dosbox.read_errorlevel(os.path.join(drive, f"P{number}.LVL"))
        results[name] = [] if (got, got_level) == (out, level) else \
            [f"CPUTEST {flags}: {got!r}, errorlevel {got_level}; expected {out!r}, errorlevel {level}"]
    return finished, results


def main():
    if len(sys.argv) != 7 or sys.argv[1] not in GROUPS:
        sys.exit(f"usage: {sys.argv[0]} {{{','.join(GROUPS)}}} ESCPRINT.COM SIMPRN.COM ESCPRINT SOURCE_DIR WORK_DIR")
    group = sys.argv[1]
    escprint_com, simprn_com, escprint, source, work = (os.path.abspath(arg) for arg in sys.argv[2:])
    probe_com = os.path.join(os.path.dirname(simprn_com), "PROBE.COM")
    cputest_com = os.path.join(os.path.dirname(simprn_com), "CPUTEST.COM")
    needed = [(escprint_com, "the DOS program is not built")]
    if group == "cpu":
        needed.append((cputest_com, "the processor check's test program is not built"))
    else:
        needed.append((simprn_com, "the simulated DOS printer is not built (nasm missing?)"))
    for path, reason in needed:
        if not os.path.exists(path):
            print(f"skipped: {reason}: no {path}")
            return dosbox.SKIP
    if dosbox.find_dosbox() is None:
        print("skipped: dosbox is not installed (Debian: apt-get install dosbox)")
        return dosbox.SKIP

    work = os.path.join(work, group)
    shutil.rmtree(work, ignore_errors=True)
    drive, host = os.path.join(work, "c"), os.path.join(work, "linux")
    if group == "cpu":
        os.makedirs(drive)
        shutil.copy(cputest_com, os.path.join(drive, "CPUTEST.COM"))
        finished, results = run_cpu_group(drive)
        return report(group, results, finished)
    if group == "simprn":
        os.makedirs(drive)
        shutil.copy(simprn_com, os.path.join(drive, "SIMPRN.COM"))
        shutil.copy(probe_com, os.path.join(drive, "PROBE.COM"))
        finished, results = run_simprn_group(drive, work, escprint)
        return report(group, results, finished)
    cases = GROUPS[group](source)
    files = {}
    for case in cases.values():
        for path, data in case.files.items():
            assert is_short_name(path), f"{path} is no DOS 8.3 file name"
            assert files.setdefault(path, data) == data, f"two cases lay out {path} differently"
    lay_out(drive, files)
    lay_out(host, files)
    shutil.copy(escprint_com, os.path.join(drive, "ESCPRINT.COM"))
    shutil.copy(simprn_com, os.path.join(drive, "SIMPRN.COM"))
    shutil.copy(probe_com, os.path.join(drive, "PROBE.COM"))

    batch = [f"SIMPRN {INSTALL.get(group, '')} > INSTALL.TXT"]
    for number, case in enumerate(cases.values()):
        tag = f"C{number:02}"
        batch += [f"SIMPRN {case.arm} {case.status} > {tag}.SIM",
                  *([f"PROBE TYPE {case.typed}"] if case.typed else []),
                  " ".join(["ESCPRINT"] + case.args) + f" > {tag}.OUT",
                  *dosbox.errorlevel_lines(tag + ".LVL"),
                  f"PROBE KEY > {tag}.KEY",
                  f"SIMPRN /W {tag}.BIN >> {tag}.SIM",
                  f"SIMPRN /T {tag}.TRC >> {tag}.SIM"]
    finished = dosbox.run(drive, batch, SECONDS)

    results, failures_by_case = {}, {}
    for number, (name, case) in enumerate(cases.items()):
        tag = os.path.join(drive, f"C{number:02}")
        dos = (read(tag + ".OUT"), dosbox.read_errorlevel(tag + ".LVL"), read(tag + ".TRC"),
               read(tag + ".BIN"), read(tag + ".SIM"), read(tag + ".KEY"))
        results[name] = dos[3]
        linux = None
        if case.linux_args is not False:
            args = case.linux_args or case.args
            linux = run_linux(escprint, host, args, case.status, os.path.join(work, name + ".trace"))
            if not case.status:
                linux += (run_file(escprint, host, args, os.path.join(work, name + ".prn")),)
        failures_by_case[name] = check(case, dos, linux, results)
    return report(group, failures_by_case, finished)


def report(group, failures_by_case, finished):
    if not finished:
        print(f"DOSBox was stopped after {SECONDS} s: a run was held")
    passed = failed = 0
    for name, failures in failures_by_case.items():
        if failures:
            failed += 1
            print(f"FAIL {group}/{name}")
            for failure in failures:
                print("  " + failure)
        else:
            passed += 1
            print(f"ok   {group}/{name}")
    print(f"{passed} passed, {failed} failed")
    return 1 if failed or not finished else 0


if __name__ == "__main__":
    sys.exit(main())

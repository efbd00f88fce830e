#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Measures escprint's network printer ports against the bulk senders a user
would otherwise use, side by side in one run.

    bench/network.py [BUILD_DIR]      (default: build)

- tcp: a 64 MiB inserted file to a loopback printer, against
  `cat data.bin > /dev/tcp/...` in bash, the two taking turns; escprint
  both to a silent printer and to one that talks back (8 bytes for every
  64 KiB it reads), cat only to the silent one: cat never reads, and its
  close with the printer's words unread would reset the connection.
  escprint's time runs to its exit, which comes after the printer has
  closed the connection; cat's to the printer's close.
- cups: the same file through a raw queue of a CUPS server of the bench's own
  (its own configuration folder, a Unix socket, no network listener) to a
  loopback printer, against `lp -o raw` of the same file to the same queue;
  and a 1 MiB file the same way, where the start and the end of a job count
  most.
  Both times run until the printer has the whole job: escprint's to its
  exit, which waits for CUPS to complete the job.

Each figure is the median of ROUNDS runs; the ratio is the baseline's time
over escprint's, so 1 is as fast, above 1 faster. Every byte the printer
got is checked against the file.
"""
import hashlib
import os
import random
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROUNDS = 5
MIB = 64
SMALL_MIB = 1
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")


class Printer:
    """A loopback printer: reads each connection to its end, saying 8 bytes
    for every 64 KiB, and checks it against the expected bytes."""

    def __init__(self, expected):
        self.talks = False
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.want = hashlib.sha256(expected).hexdigest()
        self.done = threading.Event()
        self.ok = False
        self.end = 0.0
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            digest = hashlib.sha256()
            since = 0
            try:
                while chunk := connection.recv(1 << 20):
                    digest.update(chunk)
                    since += len(chunk)
                    if self.talks and since >= 65536:
                        since = 0
                        connection.sendall(b"\x14" * 8)
                self.ok = digest.hexdigest() == self.want
            except OSError:
                self.ok = False
            self.end = time.perf_counter()
            connection.close()
            self.done.set()

    def expect(self):
        self.done.clear()
        self.ok = False

    def wait(self, label):
        if not self.done.wait(300):
            sys.exit(f"bench: {label}: the printer got no whole job")
        if not self.ok:
            sys.exit(f"bench: {label}: the printer's bytes differ from the file")
        return self.end


def escprint(work, env):
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        status = subprocess.call([f"{BUILD}/escprint", "insert.prn"], cwd=work, env=env,
                                 stdout=null)
    if status != 0:
        sys.exit(f"bench: escprint ended with status {status}")
    return start, time.perf_counter()


def bench_tcp(work, printer):
    """Gives the medians of cat, escprint to a silent printer and escprint
    to a talking one."""
    env = dict(os.environ, ESCPRINT_LPT1=f"tcp:127.0.0.1:{printer.port}")
    cat = ["bash", "-c", f"cat data.bin > /dev/tcp/127.0.0.1/{printer.port}"]
    silent, talking, theirs = [], [], []
    for _ in range(ROUNDS):
        for talks, times in ((False, silent), (True, talking)):
            printer.talks = talks
            printer.expect()
            start, end = escprint(work, env)
            printer.wait("tcp escprint")
            times.append(end - start)
        printer.talks = False
        printer.expect()
        start = time.perf_counter()
        subprocess.run(cat, cwd=work, check=True)
        theirs.append(printer.wait("tcp cat") - start)
    return statistics.median(theirs), statistics.median(silent), statistics.median(talking)


def start_cupsd(work):
    root = os.path.join(work, "cups")
    for sub in ("", "spool", "spool/tmp", "cache", "state", "log"):
        os.makedirs(os.path.join(root, sub), exist_ok=True)
    os.chmod(work, 0o755)  # the backends run as lp
    sock = os.path.join(root, "cups.sock")
    with open(os.path.join(root, "cupsd.conf"), "w") as f:
        f.write(f"LogLevel warn\nListen {sock}\nBrowsing No\nBrowseLocalProtocols none\n"
                "WebInterface No\nDefaultShared No\n"
                "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
    with open(os.path.join(root, "cups-files.conf"), "w") as f:
        f.write(f"ServerRoot {root}\nRequestRoot {root}/spool\nTempDir {root}/spool/tmp\n"
                f"StateDir {root}/state\nCacheDir {root}/cache\n"
                f"ErrorLog {root}/log/error_log\nAccessLog {root}/log/access_log\n"
                f"PageLog {root}/log/page_log\n")
    cupsd = subprocess.Popen(["/usr/sbin/cupsd", "-f", "-c", f"{root}/cupsd.conf", "-s",
                              f"{root}/cups-files.conf"])
    for _ in range(150):
        with socket.socket(socket.AF_UNIX) as probe:
            if probe.connect_ex(sock) == 0:
                return cupsd, sock
        time.sleep(0.1)
    cupsd.kill()
    sys.exit("bench: the private cupsd did not start")


def stop_cupsd(cupsd):
    cupsd.send_signal(signal.SIGTERM)
    try:
        cupsd.wait(10)
    except subprocess.TimeoutExpired:
        cupsd.kill()
        cupsd.wait()


def bench_cups(work, printers):
    """printers: (printer, file) pairs, each through a queue of its own;
    gives (baseline, escprint) medians for each."""
    cupsd, sock = start_cupsd(work)
    try:
        env = dict(os.environ, CUPS_SERVER=sock)
        figures = []
        for number, (printer, name) in enumerate(printers):
            queue = f"sink{number}"
            subprocess.run(["lpadmin", "-p", queue, "-E", "-v",
                            f"socket://127.0.0.1:{printer.port}", "-m", "raw"], env=env,
                           check=True, stderr=subprocess.DEVNULL)
            with open(os.path.join(work, "insert.prn"), "w") as f:
                f.write(f"-{name}\n")
            ours_env = dict(env, ESCPRINT_LPT1=f"cups:{queue}")
            ours, theirs = [], []
            for _ in range(ROUNDS):
                printer.expect()
                start, end = escprint(work, ours_env)
                printer.wait("cups escprint")
                ours.append(end - start)
                printer.expect()
                start = time.perf_counter()
                subprocess.run(["lp", "-d", queue, "-o", "raw", name], cwd=work, env=env,
                               check=True, stdout=subprocess.DEVNULL)
                theirs.append(printer.wait("cups lp") - start)
            figures.append((statistics.median(theirs), statistics.median(ours)))
        return figures
    finally:
        stop_cupsd(cupsd)


def main():
    for tool in ("/usr/sbin/cupsd", "lp", "lpadmin", "bash"):
        if not shutil.which(tool):
            sys.exit(f"bench: needs {tool} (apt-get install cups)")
    subprocess.run(["cmake", "--build", BUILD, "--target", "escprint"], check=True,
                   stdout=subprocess.DEVNULL)
    data = random.Random(3).randbytes(MIB << 20)
    with tempfile.TemporaryDirectory(prefix="escprint-net-") as work:
        with open(os.path.join(work, "data.bin"), "wb") as f:
            f.write(data)
        with open(os.path.join(work, "insert.prn"), "w") as f:
            f.write("-data.bin\n")
        printer = Printer(data)
        print("| case | baseline | escprint | ratio (baseline time / escprint time) |")
        print("|---|---|---|---|")
        base, silent, talking = bench_tcp(work, printer)
        print(f"| tcp: {MIB} MiB to a silent printer, against cat > /dev/tcp | {base:.3f} s | "
              f"{silent:.3f} s | {base / silent:.2f} |")
        print(f"| tcp: {MIB} MiB to a talking printer, against cat > /dev/tcp to a silent one | "
              f"{base:.3f} s | {talking:.3f} s | {base / talking:.2f} |")
        small = data[:SMALL_MIB << 20]
        with open(os.path.join(work, "small.bin"), "wb") as f:
            f.write(small)
        figures = bench_cups(work, [(printer, "data.bin"), (Printer(small), "small.bin")])
        for size, (base, ours) in zip((MIB, SMALL_MIB), figures):
            print(f"| cups: {size} MiB through a raw queue, against lp -o raw | {base:.3f} s | "
                  f"{ours:.3f} s | {base / ours:.2f} |")


if __name__ == "__main__":
    main()

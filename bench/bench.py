#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Measures escprint against bulk copies and byte loops, side by side in one run.

    bench/bench.py [BUILD_DIR]      (default: build)

- Inserted-file throughput through file: for 1, 64 and 256 MiB, against
  `cat f > out`, with escprint's peak memory (maximum resident set) for
  each size.
- The same per byte: escprint_per_byte, which offers every byte of an
  inserted file alone, against bare_loop, which reads each byte with getc
  and writes it with one write(2): the least that one byte per call costs.
- A script of 1,000,000 escape lines, against bare_loop writing the same
  bytes: what reading, echoing and classifying the lines adds.
- tcp: on loopback, a 64 MiB inserted file against the same bytes handed to
  the kernel by one bulk sender (sendall); and 4 MiB per byte against it.

Each figure is the best of several runs, the programs taking turns; every
output is checked byte for byte against what should have been sent.
"""
import hashlib
import os
import random
import subprocess
import sys
import socket
import tempfile
import threading
import time

ROUNDS = 3
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")


def run(argv, cwd, env=None):
    """Runs argv with stdout to /dev/null; gives (seconds, peak RSS in KiB).

    The peak comes from GNU time (Debian's package time): a child of this
    Python process would report Python's own resident set, which Linux
    carries over fork and exec."""
    with tempfile.NamedTemporaryFile("r") as report:
        start = time.perf_counter()
        with open(os.devnull, "wb") as null:
            status = subprocess.call(["/usr/bin/time", "-o", report.name, "-f", "%M"] + argv,
                                     cwd=cwd, env=env, stdout=null)
        elapsed = time.perf_counter() - start
        if status != 0:
            sys.exit(f"bench: {argv} ended with status {status}")
        return elapsed, int(report.read().split()[-1])


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def compare(label, work, program, baseline, script, expected_bytes):
    """Best-of-ROUNDS time of program running script and of the baseline
    command (which writes base.out); both outputs must equal
    expected_bytes. Gives program's peak memory."""
    env = dict(os.environ, ESCPRINT_LPT1="file:escprint.out")
    want = hashlib.sha256(expected_bytes).hexdigest()
    esc_best = base_best = float("inf")
    peak = 0
    for _ in range(ROUNDS):
        t, rss = run([f"{BUILD}/{program}", script], work, env)
        esc_best, peak = min(esc_best, t), max(peak, rss)
        t, _ = run(baseline, work)
        base_best = min(base_best, t)
    for out in ("escprint.out", "base.out"):
        if digest(os.path.join(work, out)) != want:
            sys.exit(f"bench: {label}: {out} differs from what was sent")
        os.unlink(os.path.join(work, out))
    mib = len(expected_bytes) / 2**20
    print(f"| {label} | {base_best:.3f} s | {esc_best:.3f} s | "
          f"{base_best / esc_best:.3g} | {mib / esc_best:.2f} MiB/s | {peak} KiB |")
    return peak


def random_mib(rng, mib):
    """mib MiB of random bytes (randbytes takes less than 256 MiB at once)."""
    return b"".join(rng.randbytes(2**20) for _ in range(mib))


def write_insertion(work, data):
    with open(os.path.join(work, "data.bin"), "wb") as f:
        f.write(data)
    with open(os.path.join(work, "insert.prn"), "w") as f:
        f.write("-data.bin\n")


CAT = ["sh", "-c", "cat data.bin > base.out"]
BARE_LOOP = [f"{BUILD}/bare_loop", "data.bin", "base.out"]


def tcp_printer(expected):
    """A loopback listener that reads one connection to its end and checks
    it; gives (port, thread, result) where result holds the end time."""
    listener = socket.create_server(("127.0.0.1", 0))
    result = {}

    def serve():
        connection, _ = listener.accept()
        digest_ = hashlib.sha256()
        while chunk := connection.recv(1 << 20):
            digest_.update(chunk)
        result["end"] = time.perf_counter()
        result["ok"] = digest_.hexdigest() == hashlib.sha256(expected).hexdigest()
        connection.close()
        listener.close()

    thread = threading.Thread(target=serve)
    thread.start()
    return listener.getsockname()[1], thread, result


def compare_tcp(label, work, program, data):
    """program sending data.bin to a loopback printer against one sendall
    of the same bytes."""
    write_insertion(work, data)
    esc_best = bulk_best = float("inf")
    for _ in range(ROUNDS):
        port, thread, result = tcp_printer(data)
        env = dict(os.environ, ESCPRINT_LPT1=f"tcp:127.0.0.1:{port}")
        t, _ = run([f"{BUILD}/{program}", "insert.prn"], work, env)
        thread.join()
        if not result["ok"]:
            sys.exit(f"bench: {label}: the printer did not get the bytes sent")
        esc_best = min(esc_best, t)

        port, thread, result = tcp_printer(data)
        start = time.perf_counter()
        with socket.create_connection(("127.0.0.1", port)) as sender:
            sender.sendall(data)
            sender.shutdown(socket.SHUT_WR)
            thread.join()
        bulk_best = min(bulk_best, result["end"] - start)
        if not result["ok"]:
            sys.exit(f"bench: {label}: the bulk sender's bytes did not arrive whole")
    mib = len(data) / 2**20
    print(f"| {label} | {bulk_best:.3f} s | {esc_best:.3f} s | {bulk_best / esc_best:.3g} | "
          f"{mib / esc_best:.2f} MiB/s | |")


def main():
    if not os.access("/usr/bin/time", os.X_OK):
        sys.exit("bench: needs GNU time: apt-get install time")
    subprocess.run(["cmake", "--build", BUILD, "--target", "escprint", "escprint_per_byte",
                    "bare_loop"], check=True, stdout=subprocess.DEVNULL)
    rng = random.Random(1)
    with tempfile.TemporaryDirectory(prefix="escprint-bench-") as work:
        print("| case | baseline | escprint | throughput ratio | escprint rate | escprint peak RSS |")
        print("|---|---|---|---|---|---|")
        peaks = {}
        for mib in (1, 64, 256):
            data = random_mib(rng, mib)
            write_insertion(work, data)
            peaks[mib] = compare(f"insert {mib} MiB, file:, against cat", work, "escprint", CAT,
                                 "insert.prn", data)
        for mib in (1, 4):
            data = random_mib(rng, mib)
            write_insertion(work, data)
            compare(f"insert {mib} MiB per byte, file:, against bare loop", work,
                    "escprint_per_byte", BARE_LOOP, "insert.prn", data)

        lines = ["@", "x1", "E", "W1", "-", "F", "P", "3$ text after the blank", "M", "4"]
        script, sent = [], bytearray()
        for i in range(1_000_000):
            line = lines[i % len(lines)]
            if line == "-":
                line = " a comment line, echoed and skipped"
            else:
                sent += b"\x1b" + line.split(" ")[0].encode()
            script.append(line + "\n")
        with open(os.path.join(work, "lines.prn"), "w") as f:
            f.writelines(script)
        with open(os.path.join(work, "lines.bin"), "wb") as f:
            f.write(sent)
        compare("1,000,000 lines, against bare loop", work, "escprint",
                [f"{BUILD}/bare_loop", "lines.bin", "base.out"], "lines.prn", bytes(sent))
        compare_tcp("tcp 64 MiB, against one bulk sender", work, "escprint",
                    random_mib(rng, 64))
        compare_tcp("tcp 4 MiB per byte, against one bulk sender", work, "escprint_per_byte",
                    random_mib(rng, 4))
        print(f"\npeak RSS, 64 MiB against 1 MiB: {peaks[64] / peaks[1]:.3f}; "
              f"256 MiB against 1 MiB: {peaks[256] / peaks[1]:.3f}")


if __name__ == "__main__":
    main()

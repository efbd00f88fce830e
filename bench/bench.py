#!/usr/bin/env python3
"""Measures escprint against a bare byte loop, side by side in one run.

    bench/bench.py [BUILD_DIR]      (default: build)

- Inserted-file throughput through file: for 1 MiB and 32 MiB, against
  bare_loop, which reads each byte with getc and writes it with one
  write(2): the least that one byte per call can cost.
- Peak memory (maximum resident set) of escprint for both sizes.
- A script of 1,000,000 escape lines, against bare_loop writing the same
  bytes: what reading, echoing and classifying the lines adds.
- tcp: on loopback, a 4 MiB inserted file sent a byte per call, against
  the same bytes handed to the kernel in one large write.

Each figure is the best of several runs, the two programs taking turns;
every output is checked byte for byte against what should have been sent.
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


def compare(label, work, payload, script, expected_bytes):
    """Best-of-ROUNDS time of escprint running script and of bare_loop
    copying payload; both outputs must equal expected_bytes."""
    env = dict(os.environ, ESCPRINT_LPT1="file:escprint.out")
    want = hashlib.sha256(expected_bytes).hexdigest()
    esc_best = bare_best = float("inf")
    peak = 0
    for _ in range(ROUNDS):
        t, rss = run([f"{BUILD}/escprint", script], work, env)
        esc_best, peak = min(esc_best, t), max(peak, rss)
        t, _ = run([f"{BUILD}/bare_loop", payload, "bare.out"], work)
        bare_best = min(bare_best, t)
    for out in ("escprint.out", "bare.out"):
        if digest(os.path.join(work, out)) != want:
            sys.exit(f"bench: {label}: {out} differs from what was sent")
    mib = len(expected_bytes) / 2**20
    print(f"| {label} | {bare_best:.3f} s | {esc_best:.3f} s | "
          f"{bare_best / esc_best:.2f} | {mib / esc_best:.2f} MiB/s | {peak} KiB |")
    return peak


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


def compare_tcp(work, data):
    """escprint's byte per call against one sendall of the same bytes."""
    with open(os.path.join(work, "data.bin"), "wb") as f:
        f.write(data)
    with open(os.path.join(work, "insert.prn"), "w") as f:
        f.write("-data.bin\n")
    esc_best = large_best = float("inf")
    for _ in range(ROUNDS):
        port, thread, result = tcp_printer(data)
        env = dict(os.environ, ESCPRINT_LPT1=f"tcp:127.0.0.1:{port}")
        t, _ = run([f"{BUILD}/escprint", "insert.prn"], work, env)
        thread.join()
        if not result["ok"]:
            sys.exit("bench: tcp: the printer did not get the bytes sent")
        esc_best = min(esc_best, t)

        port, thread, result = tcp_printer(data)
        start = time.perf_counter()
        with socket.create_connection(("127.0.0.1", port)) as sender:
            sender.sendall(data)
            sender.shutdown(socket.SHUT_WR)
            thread.join()
        large_best = min(large_best, result["end"] - start)
        if not result["ok"]:
            sys.exit("bench: tcp: one large write did not arrive whole")
    mib = len(data) / 2**20
    print(f"| tcp {mib:.0f} MiB, one large write against a byte per call | {large_best:.3f} s | "
          f"{esc_best:.3f} s | {large_best / esc_best:.3f} | {mib / esc_best:.2f} MiB/s | |")


def main():
    if not os.access("/usr/bin/time", os.X_OK):
        sys.exit("bench: needs GNU time: apt-get install time")
    subprocess.run(["cmake", "--build", BUILD, "--target", "escprint", "bare_loop"],
                   check=True, stdout=subprocess.DEVNULL)
    rng = random.Random(1)
    with tempfile.TemporaryDirectory(prefix="escprint-bench-") as work:
        print("| case | bare loop | escprint | throughput ratio | escprint rate | escprint peak RSS |")
        print("|---|---|---|---|---|---|")
        peaks = []
        for mib in (1, 32):
            data = rng.randbytes(mib * 2**20)
            with open(os.path.join(work, "data.bin"), "wb") as f:
                f.write(data)
            with open(os.path.join(work, "insert.prn"), "w") as f:
                f.write("-data.bin\n")
            peaks.append(compare(f"insert {mib} MiB", work, "data.bin", "insert.prn", data))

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
        compare("1,000,000 lines", work, "lines.bin", "lines.prn", bytes(sent))
        compare_tcp(work, rng.randbytes(4 * 2**20))
        print(f"\npeak RSS, 32 MiB against 1 MiB: {peaks[1] / peaks[0]:.3f}")


if __name__ == "__main__":
    main()

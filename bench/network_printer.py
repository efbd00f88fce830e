#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Measures escprint-printer, every figure from the same run.

    bench/network_printer.py [BUILD_DIR]      (default: build)

- Receipts a second through the network printer: jobs of one receipt
  fixture each (the three npm encoders' fixtures in turn), sent over
  loopback by one sender, then by fifty at once, against escprint's
  escpos:DIR drawing the same receipts as one job, as a ratio.
- The time from the sender's close of its side to the printer's close (the
  job taken, its pages on disk), and to job.pdf on disk.
- Peak memory of the printer (VmHWM) after 1,000 and after 10,000 jobs.

Each time is the best of ROUNDS runs, the two taking turns; the jobs go to
fresh folders under /tmp for both.
"""
import os
import re
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROUNDS = 3
JOBS = 600
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIXTURES = os.path.join(TOP, "tests", "fixtures", "escpos")
NAMES = ["receipt-printer-encoder.bin", "esc-pos-encoder.bin", "node-thermal-printer.bin"]
RECEIPTS = {"receipt-printer-encoder.bin": 2, "esc-pos-encoder.bin": 1, "node-thermal-printer.bin": 1}
DATA = [open(os.path.join(FIXTURES, name), "rb").read() for name in NAMES]


def receipts_in(jobs):
    return sum(RECEIPTS[NAMES[i % 3]] for i in range(jobs))


class Printer:
    """escprint-printer with one receipt printer on a loopback port."""

    def __init__(self, jobs_dir, keep=1000):
        self.err = tempfile.TemporaryFile("w+")
        self.process = subprocess.Popen(
            [f"{BUILD}/escprint-printer", "--jobs", jobs_dir, "--web", "off", "--keep", str(keep),
             "receipt=escpos@127.0.0.1:0"], stderr=self.err, stdout=subprocess.DEVNULL)
        self.jobs_dir = jobs_dir
        for _ in range(200):
            self.err.seek(0)
            found = re.search(r"listening on 127\.0\.0\.1:(\d+)", self.err.read())
            if found:
                self.port = int(found.group(1))
                return
            time.sleep(0.05)
        sys.exit("bench: escprint-printer did not start")

    def peak_kib(self):
        with open(f"/proc/{self.process.pid}/status") as status:
            return int(re.search(r"VmHWM:\s+(\d+)", status.read()).group(1))

    def stop(self):
        self.process.terminate()
        if self.process.wait(timeout=60) != 0:
            sys.exit("bench: escprint-printer did not end with status 0")


def send(port, data):
    """One job; gives the seconds from the close of the sender's side to the
    printer's close."""
    with socket.create_connection(("127.0.0.1", port), timeout=30) as s:
        s.sendall(data)
        closed = time.perf_counter()
        s.shutdown(socket.SHUT_WR)
        while s.recv(65536):
            pass
        return time.perf_counter() - closed


def senders(port, jobs, count):
    """jobs jobs from count senders at once; gives the seconds they took."""
    def sender(first):
        for i in range(first, jobs, count):
            send(port, DATA[i % 3])
    threads = [threading.Thread(target=sender, args=(n,)) for n in range(count)]
    start = time.perf_counter()
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return time.perf_counter() - start


def escprint_time(work, round):
    """escpos:DIR drawing the same JOBS receipts' bytes as one job."""
    job = os.path.join(work, "all.bin")
    with open(job, "wb") as f:
        f.write(b"".join(DATA[i % 3] for i in range(JOBS)))
    script = os.path.join(work, "all.pos")
    with open(script, "w") as f:
        f.write("-all.bin\n")
    out = os.path.join(work, f"out{round}")
    env = dict(os.environ, ESCPRINT_LPT1="escpos:" + out)
    start = time.perf_counter()
    subprocess.run([f"{BUILD}/escprint", script], cwd=work, env=env, stdout=subprocess.DEVNULL,
                   check=True)
    elapsed = time.perf_counter() - start
    pages = len([n for n in os.listdir(out) if n.endswith(".png")])
    if pages != receipts_in(JOBS):
        sys.exit(f"bench: escpos:DIR made {pages} pages of {receipts_in(JOBS)} receipts")
    return elapsed


def printer_times(work, count, round):
    jobs_dir = os.path.join(work, f"jobs{count}-{round}")
    printer = Printer(jobs_dir)
    elapsed = senders(printer.port, JOBS, count)
    printer.stop()
    return elapsed


def latencies(work, jobs=200):
    """Per job: close to the printer's close, and close to job.pdf."""
    jobs_dir = os.path.join(work, "latency")
    printer = Printer(jobs_dir)
    taken, pdf = [], []
    for n in range(1, jobs + 1):
        closed = time.perf_counter()
        taken.append(send(printer.port, DATA[n % 3]))
        path = os.path.join(jobs_dir, "receipt", f"{n:06d}", "job.pdf")
        while not os.path.exists(path):
            if time.perf_counter() - closed > 10:
                sys.exit(f"bench: no {path}")
            time.sleep(0.0002)
        pdf.append(time.perf_counter() - closed)
    printer.stop()
    return taken, pdf


def peak_memory(work, jobs):
    jobs_dir = os.path.join(work, f"memory{jobs}")
    printer = Printer(jobs_dir, keep=jobs)
    senders(printer.port, jobs, 50)
    peak = printer.peak_kib()
    printer.stop()
    return peak


def ms(values, q):
    return 1000 * statistics.quantiles(values, n=100)[q - 1]


def main():
    with tempfile.TemporaryDirectory(dir="/tmp") as work:
        base, one, fifty = float("inf"), float("inf"), float("inf")
        for round in range(ROUNDS):
            base = min(base, escprint_time(work, round))
            one = min(one, printer_times(work, 1, round))
            fifty = min(fifty, printer_times(work, 50, round))
        receipts = receipts_in(JOBS)
        print(f"{JOBS} jobs, {receipts} receipts\n")
        print("| through | time | receipts/s | against escpos:DIR |")
        print("|---|---|---|---|")
        print(f"| escprint, escpos:DIR, one job | {base:.3f} s | {receipts / base:.0f} | 1 |")
        print(f"| escprint-printer, one sender | {one:.3f} s | {receipts / one:.0f} | {base / one:.2f} |")
        print(f"| escprint-printer, fifty senders | {fifty:.3f} s | {receipts / fifty:.0f} | "
              f"{base / fifty:.2f} |")
        taken, pdf = latencies(work)
        print(f"\nsender's close to the printer's close: median {ms(taken, 50):.2f} ms, "
              f"95th percentile {ms(taken, 95):.2f} ms")
        print(f"sender's close to job.pdf on disk: median {ms(pdf, 50):.2f} ms, "
              f"95th percentile {ms(pdf, 95):.2f} ms")
        thousand, ten_thousand = peak_memory(work, 1000), peak_memory(work, 10000)
        print(f"\npeak memory: {thousand / 1024:.1f} MiB after 1,000 jobs, "
              f"{ten_thousand / 1024:.1f} MiB after 10,000 jobs "
              f"(ratio {ten_thousand / thousand:.2f})")


main()

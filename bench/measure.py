#!/usr/bin/env python3
"""The figures of bench/run. Each figure is a function that runs the real program on the
simulated printer with the real clock, observes it from outside (its transcript, /proc and
wait4) and returns rows of (name, ratio, target, note). Add a figure by adding a function
to FIGURES."""

import argparse
import contextlib
import json
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

CHUNK = 32768
MIB = 1 << 20
TICK = 1 / 60


class Run:
    """One run of the program in a folder of its own, with a firmware file and a scenario."""

    def __init__(self, args, data_size, flush_time, scenario, names=("Model A1",)):
        self.args = args
        self.folder = tempfile.mkdtemp(prefix="flushutil-bench-")
        self.data_size = data_size
        bundle = os.path.join(self.folder, "flushutil")
        open(bundle, "wb").close()
        rom = [args.mkrom]
        for n in names:
            rom += ["--name", n]
        rom += ["--version", "1.10", "--flush-time", str(flush_time), "--product-id", "0x0107",
                "--data-size", str(data_size), os.path.join(self.folder, "update.dat")]
        subprocess.run(rom, check=True, stdout=subprocess.DEVNULL)
        scenario_path = os.path.join(self.folder, "scenario.json")
        with open(scenario_path, "w") as f:
            json.dump(scenario, f)
        self.transcript = os.path.join(self.folder, "run.jsonl")
        self.command = [args.program, "--bundle", bundle, "--simulate=" + scenario_path,
                        "--headless", "--yes", "--transcript", self.transcript]

    def start(self):
        self.started = time.monotonic()
        self.ended = None
        self.process = subprocess.Popen(self.command, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE)
        return self.process.pid

    def alive(self):
        """False once the process has ended (and has been reaped, with its rusage)."""
        if self.ended is None:
            pid, status, usage = os.wait4(self.process.pid, os.WNOHANG)
            if pid:
                self.ended = (os.waitstatus_to_exitcode(status), usage)
        return self.ended is None

    def finish(self):
        """Waits for the end; the rusage of the process (wait4)."""
        if self.ended is None:
            _, status, usage = os.wait4(self.process.pid, 0)
            self.ended = (os.waitstatus_to_exitcode(status), usage)
        code, usage = self.ended
        self.process.returncode = code
        err = self.process.stderr.read().decode(errors="replace")
        if code != 0:
            sys.exit(f"the program ended with {code}: {err}")
        with open(self.transcript) as f:
            self.events = [json.loads(line) for line in f]
        shutil.rmtree(self.folder, ignore_errors=True)
        return usage

    def usb(self, op):
        return [e for e in self.events if e.get("event") == "usb" and e.get("op") == op]


def proc_read(pid, name):
    try:
        with open(f"/proc/{pid}/{name}") as f:
            return f.read()
    except OSError:
        return None


def cpu_seconds(pid):
    """CPU time of every thread of the process so far, to the nanosecond: the scheduler's
    own count (/proc/PID/task/TID/schedstat). /proc/PID/stat counts in clock ticks of
    10 ms, too coarse for a wait that costs a few milliseconds a second."""
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return None
    total = 0
    for tid in tasks:
        text = proc_read(pid, f"task/{tid}/schedstat")
        if text:
            total += int(text.split()[0])
    return total / 1e9


def read_chars(pid):
    text = proc_read(pid, "io")
    if text is None:
        return None
    for line in text.splitlines():
        if line.startswith("rchar:"):
            return int(line.split()[1])
    return None


class BusyCore:
    """One busy process on the last core for the length of a figure: the load that the
    transfer must bear."""

    def __enter__(self):
        core = os.cpu_count() - 1
        self.process = subprocess.Popen(
            [sys.executable, "-c", "while True: pass"],
            preexec_fn=lambda: os.sched_setaffinity(0, {core}))
        return self

    def __exit__(self, *exc):
        self.process.kill()
        self.process.wait()


def sample_reads(run, pid):
    """The bytes the process has read (/proc/PID/io), sampled every millisecond until it ends."""
    samples = []
    while run.alive():
        r = read_chars(pid)
        if r is not None:
            samples.append((time.monotonic(), r))
        time.sleep(0.001)
    return samples


def first_to_last_read(samples, size):
    """Seconds from the read of the first chunk of the last `size` bytes read to the read
    of the last one: a chunk is read once the one before it has been sent."""
    end = samples[-1][1]
    first = next(t for t, r in samples if r >= end - size + CHUNK)
    last = next(t for t, r in samples if r >= end)
    return last - first


TRANSFER_SIZE, TRANSFER_SPEED = 32 * MIB, 40_000_000
# From the first chunk's read to the last one's, the link moves every chunk but the last.
IDEAL = (TRANSFER_SIZE // CHUNK - 1) * CHUNK / TRANSFER_SPEED


def transfer_scenario(latency_ms):
    return {"link": {"bytesPerSecond": TRANSFER_SPEED, "controlLatencyMs": latency_ms},
            "printers": [{"status": "80", "rewriteMs": 0}]}


def transfer_once(args, latency_ms, busy):
    """One transfer of a 32 MiB image over a 40 MB/s link by the program: its time from the
    first chunk's read to the last one's, by the bytes it has read from the firmware file
    (/proc/PID/io), and its time against the link's by the ticks of the transcript's
    writes."""
    run = Run(args, TRANSFER_SIZE, 0, transfer_scenario(latency_ms))
    with BusyCore() if busy else contextlib.nullcontext():
        samples = sample_reads(run, run.start())
    run.finish()
    writes = [w for w in run.usb("write") if w.get("length") == CHUNK]
    by_ticks = (writes[-1]["tick"] - writes[0]["tick"]) * TICK / IDEAL
    return first_to_last_read(samples, TRANSFER_SIZE), by_ticks


def floor_once(args, busy):
    """One transfer of the same image by the floor (bench/floor), measured as the program's
    is: the same sampling of the bytes it has read. Also its own count of the same stretch."""
    run = Run(args, TRANSFER_SIZE, 0, transfer_scenario(0))
    run.command = [args.floor, os.path.join(run.folder, "update.dat"), str(TRANSFER_SIZE),
                   str(TRANSFER_SPEED)]
    with BusyCore() if busy else contextlib.nullcontext():
        run.started = time.monotonic()
        run.ended = None
        run.process = subprocess.Popen(run.command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        samples = sample_reads(run, run.process.pid)
    code = run.ended[0]
    out = run.process.stdout.read().decode(errors="replace")
    err = run.process.stderr.read().decode(errors="replace")
    shutil.rmtree(run.folder, ignore_errors=True)
    if code != 0:
        sys.exit(f"the floor ended with {code}: {err}")
    # "chunks N first-to-last-read S"
    own = float(out.split()[3])
    return first_to_last_read(samples, TRANSFER_SIZE), own


TRANSFERS = 3


def median(values):
    return sorted(values)[len(values) // 2]


def spread(values):
    return ", ".join(f"{v:.3f}" for v in sorted(values))


def floor_figure(args, target, busy=False):
    """The program's transfer against the floor's, side by side: TRANSFERS of each,
    interleaved, each figure the median of its own (a virtual machine's timer makes one
    transfer differ from the next by a few percent). The program's and the floor's times
    against the link's ideal time are reported beside it."""
    program, floor = [], []
    for _ in range(TRANSFERS):
        program.append(transfer_once(args, 0, busy))
        floor.append(floor_once(args, busy))
    p = median([t for t, _ in program])
    f = median([t for t, _ in floor])
    by_ticks = median([b for _, b in program])
    suffix = ", other core busy" if busy else ""
    name = "transfer 32 MiB at 40 MB/s, control 0 ms" + suffix
    return [
        (name + ", against the floor", p / f, target,
         f"medians {p:.4f} s over {f:.4f} s"),
        (name + ", against the link", p / IDEAL, None,
         f"median of {spread([t / IDEAL for t, _ in program])}; "
         f"by ticks {by_ticks:.2f} (+-{TICK / IDEAL:.2f})"),
        ("  the floor" + suffix + ", against the link", f / IDEAL, None,
         f"median of {spread([t / IDEAL for t, _ in floor])}; by its own clock "
         f"{median([o for _, o in floor]) / IDEAL:.3f}"),
    ]


def transfer_figure(args, latency_ms):
    """The program's transfer against the link's ideal time: the median of TRANSFERS."""
    runs = [transfer_once(args, latency_ms, False) for _ in range(TRANSFERS)]
    ratios = [t / IDEAL for t, _ in runs]
    note = (f"{latency_ms} ms per device-ID read; median of {spread(ratios)}; "
            f"by ticks {median([b for _, b in runs]):.2f} (+-{TICK / IDEAL:.2f})")
    return [(f"transfer 32 MiB at 40 MB/s, control {latency_ms} ms, against the link", median(ratios), None, note)]


def wait_figure(args):
    """CPU time of the process while it waits 20 s for update mode, and while it waits for
    the rewrite (20 s), as a share of one core. The scheduler's count of its CPU time is
    sampled every half second; the transcript then tells where each wait began and ended."""
    run = Run(args, 1000, 30, {"printers": [{"modeShiftMs": 5000, "rewriteMs": 20000}]})
    pid = run.start()
    samples = []
    while run.alive():
        c = cpu_seconds(pid)
        if c is not None:
            samples.append((time.monotonic() - run.started, c))
        time.sleep(0.5)
    run.finish()
    opens = [e["tick"] * TICK for e in run.usb("open") if e.get("object") == "device"]
    closes = [e["tick"] * TICK for e in run.usb("close") if e.get("object") == "device"]
    writes = [e["tick"] * TICK for e in run.usb("write")]
    # The mode wait: from the mode shift's close to the first poll; the rewrite wait: from
    # the transfer's last write (and the 1 s pause) to the last close.
    phases = [("wait for update mode (20 s)", closes[1], opens[2], 0.001),
              ("rewrite wait (20 s)", writes[-1] + 1.1, closes[-1], 0.002)]
    rows = []
    for name, begin, end, target in phases:
        inside = [(t, c) for t, c in samples if begin + 0.5 <= t <= end - 0.5]
        (t0, c0), (t1, c1) = inside[0], inside[-1]
        share = (c1 - c0) / (t1 - t0)
        rows.append((f"CPU time / wall time, {name}", share, target,
                     f"{share * 100:.2f} % of one core over {t1 - t0:.1f} s"))
    return rows


def memory_figure(args):
    """Peak resident memory (wait4's ru_maxrss) of a whole update with a 256 MiB image
    against one with a 1 MiB image; the target is the same peak within 1 MiB."""
    peaks = {}
    for size in (1 * MIB, 256 * MIB):
        run = Run(args, size, 0, {"link": {"bytesPerSecond": 1 << 40, "controlLatencyMs": 0},
                                  "printers": [{"status": "80", "rewriteMs": 0}]})
        run.start()
        peaks[size] = run.finish().ru_maxrss / 1024  # MiB
        if [p["received"] for p in run.events[-1]["printers"]] != [size]:
            sys.exit("the printer did not receive the whole image")
    growth = peaks[256 * MIB] - peaks[1 * MIB]
    return [("peak memory, 256 MiB image minus 1 MiB image (MiB)", growth, 1.0,
             f"{peaks[1 * MIB]:.1f} MiB and {peaks[256 * MIB]:.1f} MiB, ratio {peaks[256 * MIB] / peaks[1 * MIB]:.3f}")]


FIGURES = [
    lambda a: floor_figure(a, 1.01),
    lambda a: floor_figure(a, 1.02, busy=True),
    # Reported only: 1 ms per device-ID read after every 819-us chunk bounds it near 2.2.
    lambda a: transfer_figure(a, 1),
    wait_figure,
    memory_figure,
]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True)
    parser.add_argument("--mkrom", required=True)
    parser.add_argument("--floor", required=True, help="bench/floor's program")
    args = parser.parse_args()
    missed = 0
    print("load average %.2f %.2f %.2f (1, 5, 15 min) on %d cores" % (*os.getloadavg(), os.cpu_count()))
    print(f"{'figure':78} {'ratio':>7} {'target':>8}")
    for figure in FIGURES:
        for name, ratio, target, note in figure(args):
            if target is None:
                print(f"{name:78} {ratio:7.4f} {'report':>8}  {note}", flush=True)
                continue
            ok = ratio <= target
            missed += not ok
            print(f"{name:78} {ratio:7.4f} {'<=' if ok else '> '}{target:6.3f}  {note}", flush=True)
    print("load average %.2f %.2f %.2f at the end" % os.getloadavg())
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())

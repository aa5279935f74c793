#!/usr/bin/env python3
"""The floor's program and the call-timing library: the floor reads every chunk once and
never starts a chunk before the link would have moved the one before it, refuses bad
arguments and short files; the library records each call of the floor's with its time.

usage: floor_test.py FLOOR_BENCH LIBCALLTRACE   ("-" for LIBCALLTRACE: no trace, as under
AddressSanitizer, whose runtime must come before any preloaded library)"""

import os
import subprocess
import sys
import tempfile

CHUNK = 32768
RATE = 100_000_000  # 327 us a chunk
HEADER = 100


def time_for(n):
    return n * 1_000_000 // RATE  # microseconds, truncated as the link counts them


def main():
    floor, calltrace = sys.argv[1], sys.argv[2]
    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)

    with tempfile.TemporaryDirectory() as folder:
        data = 64 * CHUNK + 1000  # a short last chunk
        path = os.path.join(folder, "update.dat")
        with open(path, "wb") as f:
            f.write(os.urandom(HEADER + data))

        # Refused: (arguments, exit status).
        for arguments, status in [
            ([], 2),
            ([path, str(data)], 2),
            ([path, str(data), "0"], 2),
            ([path, "0", str(RATE)], 2),
            ([path, "12x", str(RATE)], 2),
            ([path, str(data), "-5"], 2),
            ([path, str(HEADER + data + 1), str(RATE)], 1),
            ([os.path.join(folder, "missing"), str(data), str(RATE)], 1),
        ]:
            r = subprocess.run([floor, *arguments], capture_output=True, text=True)
            check(r.returncode == status and r.stdout == "",
                  f"{arguments}: exit {r.returncode}, stdout {r.stdout!r}, expected exit {status}")

        # A whole transfer, traced: every chunk read once at its place, in order, and each
        # read after the link's time for the one before.
        trace = os.path.join(folder, "trace.txt")
        env = dict(os.environ, LD_PRELOAD=calltrace, CALLTRACE_OUT=trace) if calltrace != "-" else None
        r = subprocess.run([floor, path, str(data), str(RATE)], capture_output=True, text=True, env=env)
        check(r.returncode == 0, f"transfer: exit {r.returncode}: {r.stderr}")
        words = r.stdout.split()
        check(len(words) == 4 and words[:3] == ["chunks", "65", "first-to-last-read"],
              f"transfer: output {r.stdout!r}")
        ideal = 64 * time_for(CHUNK) / 1e6
        check(len(words) == 4 and float(words[3]) >= ideal,
              f"transfer: {words[3:]} s from the first read to the last, under the link's {ideal} s")

        if env is None:
            return report(failures)
        with open(trace) as f:
            records = [line.split() for line in f]
        reads = [(int(t), int(a)) for n, p, t, a in records if n == "pread" and p == "0"]
        check([a for _, a in reads] == [CHUNK] * 64 + [1000], f"reads asked for {[a for _, a in reads]}")
        done = [int(t) for n, p, t, a in records if n == "pread" and p == "1"]
        # A read starts no earlier than the link's time after the one before it returned.
        early = [k for k in range(1, len(reads)) if reads[k][0] - done[k - 1] < time_for(CHUNK) * 1000 - 1000]
        check(not early, f"chunks started before the link had moved the one before: {early[:5]}")
        sleeps = [n for n, p, _, _ in records if n == "clock_nanosleep" and p == "0"]
        check(len(sleeps) >= 65, f"{len(sleeps)} sleeps for 65 chunks")

    return report(failures)


def report(failures):
    for f in failures:
        print("FAILED:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

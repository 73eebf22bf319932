#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Where a run's wall time goes: samples every thread of a command with
`perf record` (cpu-clock, user and kernel) and prints, bin by bin, how many
threads were busy and what the main thread was doing, then the stretches in
which fewer than half of the CPUs worked and what they cost.

Usage: bench/run-timeline.py [--bin MS] [--freq HZ] [--cpus N] [--out FILE]
                             [--keep DATA] -- COMMAND [ARG]...
  The command's stdout goes to FILE (default /dev/null); pin it with taskset
  in COMMAND. --cpus is the number of CPUs it may use (default: the
  affinity of COMMAND's taskset -c list, else all). Needs perf with
  perf_event_paranoid <= 2 (own processes).
"""
import argparse
import collections
import os
import subprocess
import sys
import tempfile


def cpu_count_of(command):
    """The CPUs of a leading `taskset -c LIST`, else all."""
    if len(command) >= 3 and os.path.basename(command[0]) == "taskset" and command[1] == "-c":
        n = 0
        for part in command[2].split(","):
            lo, _, hi = part.partition("-")
            n += int(hi or lo) - int(lo) + 1
        return n
    return os.cpu_count() or 1


def samples(data):
    """(time, pid, tid, symbol) of every sample, in time order."""
    text = subprocess.run(["perf", "script", "-i", data, "-F", "pid,tid,time,ip,sym,dso"],
                          capture_output=True, text=True, check=True).stdout
    rows = []
    for line in text.splitlines():
        parts = line.split(None, 3)
        if len(parts) < 3 or "/" not in parts[0]:
            continue
        pid, tid = parts[0].split("/")
        symbol = parts[3] if len(parts) > 3 else "?"
        rows.append((float(parts[1].rstrip(":")), int(pid), int(tid), symbol.strip()))
    rows.sort()
    return rows


def main():
    ap = argparse.ArgumentParser(add_help=True)
    ap.add_argument("--bin", type=float, default=10.0, help="bin width in ms")
    ap.add_argument("--freq", type=int, default=4999, help="samples per second and thread")
    ap.add_argument("--cpus", type=int, default=0)
    ap.add_argument("--out", default="/dev/null", help="where the command's stdout goes")
    ap.add_argument("--keep", default="", help="keep perf's data in this file")
    ap.add_argument("command", nargs=argparse.REMAINDER)
    args = ap.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        ap.error("no command")
    cpus = args.cpus or cpu_count_of(command)
    with tempfile.TemporaryDirectory() as work:
        data = args.keep or os.path.join(work, "perf.data")
        with open(args.out, "wb") as out:
            subprocess.run(["perf", "record", "-q", "-F", str(args.freq), "-T", "-o", data, "--"] + command,
                           stdout=out, stderr=subprocess.DEVNULL, check=True)
        rows = samples(data)
    if not rows:
        sys.exit("no samples")
    # The first sample is the exec of the command: its pid is the main thread.
    t0, main_tid = rows[0][0], rows[0][1]
    per_bin = args.freq * args.bin / 1000.0
    bins = collections.defaultdict(collections.Counter)
    main_syms = collections.defaultdict(collections.Counter)
    for t, _pid, tid, sym in rows:
        b = int((t - t0) * 1000.0 / args.bin)
        bins[b][tid] += 1
        if tid == main_tid:
            main_syms[b][sym[:60]] += 1
    last = max(bins)
    wall = (last + 1) * args.bin
    print(f"# {' '.join(command)}")
    print(f"# {cpus} CPUs, bins of {args.bin:g} ms, {args.freq} Hz; busy = threads at work on average")
    print(f"{'ms':>7} {'busy':>5} {'main':>5} {'thr':>3}  main thread's top symbols")
    serial, lost, spans = 0.0, 0.0, []
    for b in range(last + 1):
        busy = sum(bins[b].values()) / per_bin
        mainbusy = bins[b].get(main_tid, 0) / per_bin
        top = ", ".join(f"{s} {n}" for s, n in main_syms[b].most_common(2))
        print(f"{b * args.bin:7.0f} {busy:5.2f} {mainbusy:5.2f} {len(bins[b]):3d}  {top}")
        if busy < cpus / 2:
            serial += args.bin
            lost += (cpus - min(busy, cpus)) * args.bin
            if spans and spans[-1][1] == b:
                spans[-1][1] = b + 1
                spans[-1][2] += busy
            else:
                spans.append([b, b + 1, busy])
    cpu_ms = len(rows) / args.freq * 1000.0
    print(f"# wall {wall:.0f} ms, cpu {cpu_ms:.0f} ms ({cpu_ms / wall:.2f} busy on average of {cpus})")
    print(f"# below {cpus / 2:g} busy: {serial:.0f} ms of the wall, {lost / cpus:.0f} ms of all CPUs' time lost")
    for lo, hi, busy in spans:
        print(f"#   {lo * args.bin:6.0f} .. {hi * args.bin:6.0f} ms  busy {busy / (hi - lo):.2f}")


if __name__ == "__main__":
    main()

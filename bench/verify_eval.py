#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Precision and recall of the pairs tessara-cli puts together, against a
corpus with known groups (DIR/truth.tsv: "file<TAB>group<TAB>variant").

For each threshold it runs the CLI with the structural check (default) and
without it (--no-verify, the rate alone) and reports, with pairs counted
unordered:
  keeper-member  the pairs of each group's keeper with its members; recall
                 against one keeper per true group (size - 1 pairs a group)
  all-pairs      every two files of one group; recall against every two files
                 of one true group
  listed         the pairs compare lists (either direction)
and the wall time of each run. With --wrong, the keeper-member pairs that join
two true groups are listed after each table line, so that they can be looked at.

Groups come from `tessara-cli groups` when the CLI has it; otherwise they are
built here from `compare [--verify]` the way groups builds them (largest
first: most pixels, then the larger file, then the name; each image not yet
in a group takes every listed candidate not yet in one).

Usage: verify_eval.py [--cli PATH] [--thresholds 70,75,...] [--jobs N] [--wrong] DIR...
"""
import argparse
import collections
import os
import struct
import subprocess
import sys
import time


def jpeg_pixels(path):
    with open(path, "rb") as f:
        data = f.read()
    i = 2
    while i + 9 < len(data):
        if data[i] != 0xFF:
            i += 1
            continue
        marker = data[i + 1]
        if marker in (0xD8, 0x01) or 0xD0 <= marker <= 0xD7:
            i += 2
            continue
        length = struct.unpack(">H", data[i + 2:i + 4])[0]
        if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
            h, w = struct.unpack(">HH", data[i + 5:i + 9])
            return w * h
        i += 2 + length
    return 0


def run(cmd):
    start = time.monotonic()
    out = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True).stdout
    return out.decode("utf-8", "surrogateescape"), time.monotonic() - start


def has_groups(cli):
    return subprocess.run([cli, "groups", "--help"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def parse_pairs(text):
    pairs = collections.defaultdict(list)
    for line in text.splitlines():
        s, c, _ = line.split("\t")
        pairs[os.path.basename(s)].append(os.path.basename(c))
    return pairs


def build_groups(pairs, files, folder):
    info = {f: (jpeg_pixels(os.path.join(folder, f)), os.path.getsize(os.path.join(folder, f))) for f in files}
    order = sorted(files, key=lambda f: (-info[f][0], -info[f][1], f))
    taken, groups = set(), []
    for k in order:
        if k in taken:
            continue
        members = [c for c in pairs.get(k, []) if c not in taken and c != k]
        if members:
            taken.add(k)
            taken.update(members)
            groups.append((k, members))
    return groups


def parse_groups(text):
    groups = collections.OrderedDict()
    for line in text.splitlines():
        g, role, _, path = line.split("\t")
        keep, members = groups.setdefault(g, [None, []])
        if role == "keep":
            groups[g][0] = os.path.basename(path)
        else:
            members.append(os.path.basename(path))
    return [(k, m) for k, m in groups.values()]


def score(groups, truth, sizes):
    km = km_ok = ap = ap_ok = 0
    for keeper, members in groups:
        km += len(members)
        km_ok += sum(truth[m] == truth[keeper] for m in members)
        g = [keeper] + members
        for a in range(len(g)):
            for b in range(a + 1, len(g)):
                ap += 1
                ap_ok += truth[g[a]] == truth[g[b]]
    need_km = sum(s - 1 for s in sizes.values())
    need_ap = sum(s * (s - 1) // 2 for s in sizes.values())
    return (km_ok / km if km else 1.0, km_ok / need_km, ap_ok / ap if ap else 1.0, ap_ok / need_ap)


def score_listed(pairs, truth, sizes):
    found = {frozenset((s, c)) for s, cs in pairs.items() for c in cs}
    ok = sum(truth[a] == truth[b] for a, b in map(tuple, found))
    need = sum(s * (s - 1) // 2 for s in sizes.values())
    return (ok / len(found) if found else 1.0, ok / need)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build", "bin",
                                                  "tessara-cli"))
    ap.add_argument("--thresholds", default="70,75,80,85,90,95")
    ap.add_argument("--jobs", type=int, default=0)
    ap.add_argument("--wrong", action="store_true", help="list the keeper-member pairs of two true groups")
    ap.add_argument("dirs", nargs="+")
    a = ap.parse_args()
    thresholds = [int(t) for t in a.thresholds.split(",")]
    # Every run decodes every file: the times compare like with like.
    jobs = (["--jobs", str(a.jobs)] if a.jobs else []) + ["--no-cache"]
    groups_cmd = has_groups(a.cli)
    for folder in a.dirs:
        truth = {}
        for line in open(os.path.join(folder, "truth.tsv")):
            f, g, _ = line.rstrip("\n").split("\t")
            if os.path.exists(os.path.join(folder, f)) and f.lower().endswith((".jpg", ".jpeg")):
                truth[f] = int(g)
        sizes = collections.Counter(truth.values())
        print(f"# {folder}: {len(truth)} files, {len(sizes)} groups; groups from "
              f"{'tessara-cli groups' if groups_cmd else 'compare output'}")
        print("| threshold | check | keeper-member P | R | all-pairs P | R | listed P | R | groups s | compare s |")
        print("|---|---|---|---|---|---|---|---|---|---|")
        for t in thresholds:
            for verify in (False, True):
                base = [a.cli, "compare", "--threshold", str(t)] + jobs
                listed_text, compare_s = run(base + (["--verify"] if verify else []) + [folder])
                listed = parse_pairs(listed_text)
                if groups_cmd:
                    text, groups_s = run([a.cli, "groups", "--threshold", str(t)] + jobs +
                                         ([] if verify else ["--no-verify"]) + [folder])
                    groups = parse_groups(text)
                else:
                    groups, groups_s = build_groups(listed, list(truth), folder), float("nan")
                km_p, km_r, ap_p, ap_r = score(groups, truth, sizes)
                l_p, l_r = score_listed(listed, truth, sizes)
                print(f"| {t} | {'structure' if verify else 'rate alone'} | {km_p:.4f} | {km_r:.4f} | {ap_p:.4f} | "
                      f"{ap_r:.4f} | {l_p:.4f} | {l_r:.4f} | {groups_s:.2f} | {compare_s:.2f} |")
                if a.wrong:
                    for keeper, members in groups:
                        for m in members:
                            if truth[m] != truth[keeper]:
                                print(f"    wrong: {keeper} keeps {m}")
        sys.stdout.flush()


if __name__ == "__main__":
    main()

#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Independent check of match rates: decodes with Pillow (libjpeg-turbo),
builds the colour signatures with numpy and prints "source<TAB>candidate<TAB>rate"
for every ordered pair, like `tessara-cli compare --threshold 0` (colour features only).

Usage: reference_rates.py FILE...   (in the order the compare run lists them)
"""
import sys
import numpy as np
from PIL import Image


def signature(path):
    im = Image.open(path)
    im.draft(None, None)
    im = im.convert("RGB")
    a = np.asarray(im)
    h, w = a.shape[:2]
    ys = (np.arange(64) * h) // 64
    xs = (np.arange(64) * w) // 64
    small = a[ys][:, xs].astype(np.int64)  # 64x64x3, nearest top-left
    sig = np.zeros((3, 64), dtype=np.int64)
    for p in range(3):
        pl = small[:, :, p]
        win = [pl[:-1, :-1], pl[:-1, 1:], pl[1:, :-1], pl[1:, 1:]]
        for k in range(4):
            count = sum((win[k] == win[m]).astype(np.int64) for m in range(4))
            np.add.at(sig[p], (win[k] >> 2).ravel(), count.ravel())
    return sig


def distance(si, sj):
    d = lambda c, e: int(np.abs(si[:, c] - sj[:, e]).sum())
    base = d(0, 0) + d(1, 1) + d(62, 62) + d(63, 63)
    best = 2**31 - 1
    for o, s in ((0, 2), (1, 1), (2, 0), (3, -1)):
        m = np.arange(o, o + 60)
        total = base + int(np.abs(si[:, m] - sj[:, m + s]).sum())
        if total < best:
            best = total
    return best


def rate(d):
    a = d * (1 / 381024) * 100
    r = 100 - (2 / 3) * (a * a)
    return int(max(r, 0) * 100)


def main():
    files = sys.argv[1:]
    sigs = []
    names = []
    for f in files:
        try:
            sigs.append(signature(f))
            names.append(f)
        except Exception as e:
            print(f"skip {f}: {e}", file=sys.stderr)
    for i, si in enumerate(sigs):
        for j, sj in enumerate(sigs):
            if i != j:
                print(f"{names[i]}\t{names[j]}\t{rate(distance(si, sj))}")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Runs dupeGuru's picture matcher ("Contents" scan, block matcher) headlessly
on the JPEG files of one folder and prints the number of matches it finds.

Usage: /usr/bin/python3 bench/dupeguru_pictures.py FOLDER [THRESHOLD]

Needs the Debian package dupeguru. THRESHOLD defaults to dupeGuru's own
default filter hardness (95); pictures of different dimensions are not
compared, as with the default "match scaled" preference off. A fresh
picture cache is made in a temporary folder, so no earlier run helps.
stdout: "matches N" and "groups N"; stderr: the seconds of each phase.
"""
import os
import sys
import tempfile
import time

# The picture reader uses QImage; no display is needed, nor wanted.
os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
# core/ and hscommon/ live in /usr/share/dupeguru; core/pe and qt/pe (the
# compiled block and cache modules) are linked there from /usr/lib/dupeguru.
for d in ("/usr/lib/dupeguru", "/usr/share/dupeguru"):
    sys.path.insert(0, d)

from pathlib import Path  # noqa: E402

from core import engine  # noqa: E402
from core.pe import matchblock, photo  # noqa: E402
from qt.pe.photo import File  # noqa: E402

photo.PLAT_SPECIFIC_PHOTO_CLASS = File  # what the Qt app sets up


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    threshold = int(sys.argv[2]) if len(sys.argv) > 2 else 95
    names = sorted(n for n in os.listdir(folder) if n.lower().endswith((".jpg", ".jpeg")))
    # dupeGuru skips symbolic links when it collects files, so hand it the
    # files they point at.
    pictures = []
    for n in names:
        p = Path(os.path.realpath(os.path.join(folder, n)))
        if File.can_handle(p):
            f = File(p)
            f.is_ref = False
            pictures.append(f)
    with tempfile.TemporaryDirectory(prefix="dg-cache-") as tmp:
        cache = os.path.join(tmp, "cached_pictures.db")
        t0 = time.monotonic()
        # The same first phase getmatches runs itself (one process): read
        # dimensions, decode, compute 15x15 blocks into the sqlite cache.
        # Done here apart only to time it; getmatches then finds it cached.
        prepared = matchblock.prepare_pictures(pictures, cache, with_dimensions=True)
        t1 = time.monotonic()
        matches = matchblock.getmatches(pictures, cache, threshold, match_scaled=False)
        t2 = time.monotonic()
        groups = engine.get_groups(matches)
    print(f"files {len(pictures)}")
    print(f"analysed {len(prepared)}")
    print(f"matches {len(matches)}")
    print(f"groups {len(groups)}")
    print(f"analyse_seconds {t1 - t0:.2f} match_seconds {t2 - t1:.2f} "
          f"processes {os.cpu_count()}", file=sys.stderr)


if __name__ == "__main__":
    main()

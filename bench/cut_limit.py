#!/usr/bin/env python3
"""cut_limit.py ORIGINAL CUT: the share of ORIGINAL's pages whose content
streams survive whole in CUT, the first bytes of ORIGINAL: each a plain object
(not in an object stream) that ends, where the next object begins, within the
cut. The limit for reading a cut file's pages (with substitute fonts)."""
import os
import re
import subprocess
import sys


def qpdf(*arguments):
    return subprocess.run(["qpdf", *arguments], capture_output=True, text=True).stdout


def main(original, cut):
    kept = os.path.getsize(cut)
    offsets = {}
    for line in qpdf("--show-xref", original).splitlines():
        if m := re.match(r"(\d+)/\d+: uncompressed; offset = (\d+)", line):
            offsets[int(m.group(1))] = int(m.group(2))
    starts = sorted(offsets.values()) + [os.path.getsize(original)]
    end = {start: starts[i + 1] for i, start in enumerate(starts[:-1])}
    pages = []
    for line in qpdf("--show-pages", original).splitlines():
        if line.startswith("page "):
            pages.append([])
        elif pages and (m := re.match(r"\s+(\d+) 0 R", line)):
            pages[-1].append(int(m.group(1)))
    whole = sum(all(n in offsets and end[offsets[n]] <= kept for n in page) for page in pages)
    print(f"{whole / len(pages) if pages else 0:.4f}")


if __name__ == "__main__":
    main(*sys.argv[1:3])

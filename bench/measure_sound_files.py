#!/usr/bin/env python3
"""The figures of bench/sound_files.sh from its batch's report: per file, the
pages each candidate draws as the intended file does in both renderers
(poppler's and MuPDF's renders at 20 dpi, byte for byte), for the
recommended candidate, the best one and mutool clean of the same file; the
candidates with more pages than the intended file; check against qpdf."""
import glob
import json
import multiprocessing
import os
import subprocess
import sys
import tempfile

BIN = sys.argv[1]


def renders(pdf):
    """Each page's gray renders, poppler's and MuPDF's; None when neither opens it."""
    with tempfile.TemporaryDirectory() as out:
        subprocess.run(["pdftoppm", "-r", "20", "-gray", pdf, out + "/p"], capture_output=True, timeout=300)
        subprocess.run(["mutool", "draw", "-q", "-r", "20", "-c", "gray", "-o", out + "/m%06d.pgm", pdf],
                       capture_output=True, timeout=300)
        poppler = [open(f, "rb").read() for f in sorted(glob.glob(out + "/p*.pgm"))]
        mupdf = [open(f, "rb").read() for f in sorted(glob.glob(out + "/m*.pgm"))]
    return poppler, mupdf


def alike(candidate, intended):
    poppler, mupdf = renders(candidate)
    pages = max(len(poppler), len(mupdf))
    same = sum(1 for i in range(len(intended[0]))
               if i < len(poppler) and i < len(mupdf) and poppler[i] == intended[0][i] and
               (i >= len(intended[1]) or mupdf[i] == intended[1][i]))
    return same, pages


def verdicts(source):
    qpdf = subprocess.run(["qpdf", "--check", source], capture_output=True).returncode
    check = subprocess.run([BIN + "/mendarix-cli", "check", "-q", source], capture_output=True).returncode
    return (qpdf == 0) == (check == 0)


def measure(line):
    report = json.loads(line)
    source = report["source"]
    name = os.path.basename(source)
    cut = name.startswith("cut-")
    intended_path = os.path.join(os.path.dirname(source), name[4:]) if cut else source
    intended = renders(intended_path)
    pages = max(len(intended[0]), len(intended[1]))
    figures = {"cut": cut, "name": name, "pages": pages, "recommended": 0, "best": 0, "extra": 0,
               "sound": report.get("sourceSound", False), "check agrees": verdicts(source)}
    for candidate in report["candidates"]:
        same, count = alike(candidate["file"], intended)
        figures["best"] = max(figures["best"], same)
        figures["extra"] += count > pages
        if candidate["file"] == report["recommended"]:
            figures["recommended"] = same
            figures["recommended file"] = os.path.basename(candidate["file"])
    with tempfile.TemporaryDirectory() as out:
        subprocess.run(["mutool", "clean", "-gg", source, out + "/clean.pdf"], capture_output=True, timeout=300)
        figures["mutool"] = alike(out + "/clean.pdf", intended)[0] if os.path.exists(out + "/clean.pdf") else 0
    return figures


def main():
    with open(sys.argv[2], encoding="utf-8") as lines:
        with multiprocessing.Pool() as pool:
            results = pool.map(measure, list(lines))
    for cut in (False, True):
        group = [r for r in results if r["cut"] == cut]
        total = sum(r["pages"] for r in group)
        print("%s: %d files, %d pages" % ("copies without table and trailer" if cut else "sound files",
                                         len(group), total))
        for key in ("recommended", "best", "mutool"):
            print("  %-12s %d of %d pages drawn as intended in both renderers, every page in %d files" % (
                key, sum(r[key] for r in group), total, sum(r[key] == r["pages"] for r in group)))
        print("  candidates with pages the intended tree does not count: %d" % sum(r["extra"] for r in group))
        print("  told sound: %d files" % sum(r["sound"] for r in group))
        for r in group:
            if r["extra"]:
                print("    %s: %d candidate(s) with more than its %d pages" % (r["name"], r["extra"], r["pages"]))
            if r["recommended"] < r["pages"]:
                print("    %s: recommended %s draws %d of %d (best %d, mutool clean %d)" % (
                    r["name"], r.get("recommended file", "-"), r["recommended"], r["pages"], r["best"], r["mutool"]))
    print("check: %d of %d verdicts agree with qpdf --check" % (sum(r["check agrees"] for r in results), len(results)))
    for r in results:
        if not r["check agrees"]:
            print("    check disagrees with qpdf on %s" % r["name"])


if __name__ == "__main__":
    main()

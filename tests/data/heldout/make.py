#!/usr/bin/env python3
# One-off tool: renders the held-out text-recognition pictures (never used to
# tune the recognizer), writes each with the words it shows, and the reading
# of Debian's tesseract program (English model, default settings) on each of
# them and on the generated tuning pages (as text and word by word with
# confidences), so that the tests and the bench need neither a browser nor
# the tesseract program to compare against it.
# Run it through ./make (which installs the browser and terminal it needs).
#
#   make.py OUT_DIR [--tuning-pages DIR]   DIR: PNGs of the tuning pages with
#                                          their words beside them (NAME.txt)
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import screens  # noqa: E402
import web  # noqa: E402

CHROMIUM = ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync", "--hide-scrollbars",
            "--virtual-time-budget=3000"]


def crop(png, rect, scale):
    x, y, w, h = (round(v * scale) for v in rect)
    subprocess.run(["convert", png, "-crop", f"{w}x{h}+{x}+{y}", "+repage", png], check=True)


def squeeze(png):
    # No dates or colour profiles in the file, and the strongest compression.
    subprocess.run(["convert", png, "-strip", "-define", "png:compression-level=9", "-define",
                    "png:exclude-chunks=date,time", png], check=True)


def render_web(entry, out_png, work):
    html = os.path.join(work, entry["name"] + ".html")
    with open(html, "w") as f:
        f.write(entry["html"])
    w, h = entry["size"]
    profile = tempfile.mkdtemp(dir=work)
    subprocess.run(CHROMIUM + [f"--user-data-dir={profile}", f"--screenshot={out_png}", f"--window-size={w},{h}",
                               f"--force-device-scale-factor={entry['scale']}", "file://" + html],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    if entry["crop"]:
        crop(out_png, entry["crop"], entry["scale"])


def tesseract_reads(png, form=None):
    environment = dict(os.environ, OMP_THREAD_LIMIT="1")  # the same reading, without threads fighting
    return subprocess.run(["tesseract", png, "-"] + ([form] if form else []), capture_output=True, text=True,
                          check=True, env=environment).stdout


# The same reading word by word, with how sure the program was of each word
# (its TSV output), beside the text: the tests hold a recognizer to every
# word the program read surely.
def write_word_reading(png, path):
    with open(path, "w", encoding="utf-8") as f:
        f.write(tesseract_reads(png, "tsv"))


# The count the tests make (tests/support: TextPages::wordsFound): each word
# of the truth, split at spaces, found in the reading split at white space,
# each read word counted once.
def words_found(truth_lines, reading):
    pool = {}
    for word in reading.split():
        pool[word] = pool.get(word, 0) + 1
    right = drawn = 0
    for line in truth_lines:
        for word in line.split(" "):
            if not word:
                continue
            drawn += 1
            if pool.get(word, 0) > 0:
                pool[word] -= 1
                right += 1
    return right, drawn


def write_truth(path, lines):
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def with_display(work):
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                            pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read)
    return xvfb, ":" + number.decode().strip()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--tuning-pages")
    parser.add_argument("--only", help="render only the pictures whose names contain this")
    args = parser.parse_args()
    out = os.path.abspath(args.out)
    os.makedirs(os.path.join(out, "tesseract"), exist_ok=True)
    work = tempfile.mkdtemp(prefix="heldout-")
    rows = []
    try:
        home = os.path.join(work, "home")
        os.environ["FAKEHOME"] = home
        pictures = [("web", e) for e in web.entries()] + [("screen", e) for e in screens.entries(home, work)]
        xvfb, display = with_display(work)
        try:
            for kind, entry in pictures:
                if args.only and args.only not in entry["name"]:
                    continue
                png = os.path.join(out, entry["name"] + ".png")
                if kind == "web":
                    render_web(entry, png, work)
                    scale = entry["scale"]
                else:
                    screens.run_on_display(entry, display, png, crop)
                    scale = 1
                squeeze(png)
                write_truth(os.path.join(out, entry["name"] + ".txt"), entry["truth"])
                rows.append((entry["name"] + ".png", entry["ground"], "block" if entry.get("crop") else "page", scale))
                print(entry["name"], file=sys.stderr)
        finally:
            xvfb.terminate()
            xvfb.wait()

        manifest = ["# picture\tground\tcapture\tscale\ttesseract words right\twords shown"]
        for name, ground, capture, scale in rows:
            png = os.path.join(out, name)
            reading = tesseract_reads(png)
            stem = name[:-4]
            with open(os.path.join(out, "tesseract", stem + ".txt"), "w", encoding="utf-8") as f:
                f.write(reading)
            write_word_reading(png, os.path.join(out, "tesseract", stem + ".tsv"))
            with open(os.path.join(out, stem + ".txt"), encoding="utf-8") as f:
                truth = f.read().splitlines()
            right, drawn = words_found(truth, reading)
            manifest.append(f"{name}\t{ground}\t{capture}\t{scale}\t{right}\t{drawn}")
            print(f"{name}: tesseract {right}/{drawn}", file=sys.stderr)
        if not args.only:
            with open(os.path.join(out, "manifest.tsv"), "w") as f:
                f.write("\n".join(manifest) + "\n")

        if args.tuning_pages:
            # The tuning pages are drawn by tests/support (TextPages); their
            # words come beside them. Only the readings are kept here.
            tuning = ["# tuning page\ttesseract words right\twords shown"]
            for name in sorted(os.listdir(args.tuning_pages)):
                if not name.endswith(".png"):
                    continue
                stem = name[:-4]
                reading = tesseract_reads(os.path.join(args.tuning_pages, name))
                with open(os.path.join(out, "tesseract", "tuning-" + stem + ".txt"), "w", encoding="utf-8") as f:
                    f.write(reading)
                write_word_reading(os.path.join(args.tuning_pages, name),
                                   os.path.join(out, "tesseract", "tuning-" + stem + ".tsv"))
                with open(os.path.join(args.tuning_pages, stem + ".txt"), encoding="utf-8") as f:
                    right, drawn = words_found(f.read().splitlines(), reading)
                tuning.append(f"{stem}\t{right}\t{drawn}")
                print(f"tuning {stem}: tesseract {right}/{drawn}", file=sys.stderr)
            with open(os.path.join(out, "tuning-pages.tsv"), "w") as f:
                f.write("\n".join(tuning) + "\n")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

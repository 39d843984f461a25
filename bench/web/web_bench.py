#!/usr/bin/python3
"""The web build's figures, in one run:

    bench/web/web_bench.py [--site DIR] [--native BINARY] [--rounds N] [--levels N] [--json] [--check]

frame        the mean cost of one frame's game, runtime and physics step in the page (measured there
             with performance.now() while `?autoplay=N` plays the first levels) against the native
             headless runner playing the same levels (`run --headless --autoplay --levels N`), in
             alternating rounds; the medians and their ratios:
               level 1      the first level from the page's load (goal: at most 2x the native one);
                            it carries the browser's compiling of the game's code as it first runs
               warm         the levels after the first (2 to N): the same code, compiled
               paced        the warm levels against the native window front-end (`play --autoplay`
                            in a virtual display, drawing and paced to 60 frames a second as the page
                            is), where xvfb-run is installed
first frame  from navigation to the game's first drawn frame, a fresh browser profile each round
             (nothing cached, no service worker), on 127.0.0.1 in headless Chromium; the median
             (goal: at most 1500 ms).
transfer     the site's files gzip-compressed as scripts/serve-web sends them (goal: at most 8 MB).

--json prints the figures as one JSON line instead of the table; --check exits 1 when a figure is
over its goal.
"""

import argparse
import gzip
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "web"))
import browser  # noqa: E402 (the browser tests' driver)

GOALS = {"frame_ratio": 2.0, "first_frame_ms": 1500.0, "transfer_bytes": 8 * 1000 * 1000}


def StepTotals(summary):
    """(frames, milliseconds spent stepping them) of a run's summary."""
    if "frameMs" not in summary:
        raise browser.Failure("the summary has no frameMs: %s" % summary)
    return summary["frames"], summary["frameMs"] * summary["frames"]


def LevelFrames(first, whole):
    """The mean step of the frames in `whole` after `first` (both (frames, ms) of the same play)."""
    if whole[0] <= first[0]:
        raise browser.Failure("no frames after the first level (%s, %s)" % (first, whole))
    return (whole[1] - first[1]) / (whole[0] - first[0])


def NativeRun(command, levels):
    with tempfile.TemporaryDirectory(prefix="ropebowl-bench-web-%d-" % os.getpid()) as data:
        run = subprocess.run(command + ["--autoplay", "--levels", str(levels), "--data-dir", data],
                             capture_output=True, text=True, timeout=600)
    if run.returncode != 0:
        raise browser.Failure("native autoplay (%s) exited %d: %s" % (" ".join(command), run.returncode,
                                                                      run.stderr[-400:]))
    return StepTotals(json.loads(run.stdout.strip().splitlines()[-1]))


def NativeFrames(binary, levels):
    """The headless runner: (mean step of level 1, mean step of levels 2..N)."""
    first = NativeRun([binary, "run", "--headless"], 1)
    return first[1] / first[0], LevelFrames(first, NativeRun([binary, "run", "--headless"], levels))


def WindowFrames(binary, levels):
    """The window front-end in a virtual display at the page's size: mean step of levels 2..N."""
    window = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", binary, "play", "--width", "360", "--height", "640"]
    return LevelFrames(NativeRun(window, 1), NativeRun(window, levels))


def PageFrames(site, levels):
    """`?autoplay=N` in a fresh browser: (mean step of level 1, mean step of levels 2..N). The page's
    summary is read while it plays; the first level ends where the next one shows."""
    with browser.Browser() as chromium:
        page = chromium.NewPage()
        page.Go(site.url + "?autoplay=%d" % levels)
        page.WaitForFirstFrame(120)
        first = None
        deadline = time.monotonic() + 600
        while True:
            summary = page.Summary() or {}
            if first is None and summary.get("current_level", 0) >= 1:
                first = StepTotals(summary)
            if summary.get("ended") not in (None, "running"):
                break
            if time.monotonic() > deadline:
                raise browser.Failure("the page's autoplay did not end within 600 s")
            page.Pump(0.1)
    if summary.get("ended") != "autoplay" or first is None:
        raise browser.Failure("the page's autoplay did not end by autoplay: %s" % summary)
    return first[1] / first[0], LevelFrames(first, StepTotals(summary))


def FirstFrameMs(site):
    with browser.Browser() as chromium:
        page = chromium.NewPage()
        page.Go(site.url)
        return page.WaitForFirstFrame(120)


def TransferBytes(folder):
    total = 0
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                data = f.read()
            # PNGs go out as they are (see scripts/serve-web).
            total += len(data) if name.endswith(".png") else len(gzip.compress(data, compresslevel=9, mtime=0))
    return total


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", default=browser.DEFAULT_SITE)
    parser.add_argument("--native", default=os.path.join(REPO, "build", "ropebowl"))
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--levels", type=int, default=3, help="levels the frame figures play (at least 2)")
    parser.add_argument("--json", action="store_true")
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    # Quiet: the browser driver echoes the page's console.
    browser.Log = lambda text: None

    if not os.access(args.native, os.X_OK):
        sys.stderr.write("web_bench: no native build at %s (scripts/setup.sh builds it)\n" % args.native)
        return 1
    if args.levels < 2:
        sys.stderr.write("web_bench: --levels must be 2 or more (the warm figure plays the levels after the first)\n")
        return 2
    paced = shutil.which("xvfb-run") is not None
    rows = {k: [] for k in ("native", "native_warm", "page", "page_warm", "window_warm", "first")}
    try:
        with browser.Site(args.site) as site:
            for _ in range(args.rounds):
                native, native_warm = NativeFrames(args.native, args.levels)
                page, page_warm = PageFrames(site, args.levels)
                rows["native"].append(native)
                rows["native_warm"].append(native_warm)
                rows["page"].append(page)
                rows["page_warm"].append(page_warm)
                if paced:
                    rows["window_warm"].append(WindowFrames(args.native, args.levels))
                rows["first"].append(FirstFrameMs(site))
    except browser.Failure as e:
        sys.stderr.write("web_bench: %s\n" % e)
        return 1

    median = statistics.median
    figures = {
        "page_frame_ms": median(rows["page"]),
        "native_frame_ms": median(rows["native"]),
        "page_warm_frame_ms": median(rows["page_warm"]),
        "native_warm_frame_ms": median(rows["native_warm"]),
        "first_frame_ms": median(rows["first"]),
        "transfer_bytes": TransferBytes(args.site),
        "levels": args.levels,
    }
    figures["frame_ratio"] = figures["page_frame_ms"] / figures["native_frame_ms"]
    figures["warm_frame_ratio"] = figures["page_warm_frame_ms"] / figures["native_warm_frame_ms"]
    if paced:
        figures["window_warm_frame_ms"] = median(rows["window_warm"])
        figures["paced_frame_ratio"] = figures["page_warm_frame_ms"] / figures["window_warm_frame_ms"]
    over = [k for k, goal in GOALS.items() if figures[k] > goal]
    if args.json:
        print(json.dumps(figures, sort_keys=True))
    else:
        table = [
            ("page frame, level 1 from the load", "%.3f ms" % figures["page_frame_ms"], ""),
            ("native headless frame, same level", "%.3f ms" % figures["native_frame_ms"], ""),
            ("  page / native", "%.2fx" % figures["frame_ratio"], "at most 2x"),
            ("page frame, levels 2-%d (warm)" % args.levels, "%.3f ms" % figures["page_warm_frame_ms"], ""),
            ("native headless frame, same levels", "%.3f ms" % figures["native_warm_frame_ms"], ""),
            ("  page / native", "%.2fx" % figures["warm_frame_ratio"], ""),
        ]
        if paced:
            table += [
                ("native window frame, same levels", "%.3f ms" % figures["window_warm_frame_ms"], ""),
                ("  page / native window (both paced)", "%.2fx" % figures["paced_frame_ratio"], ""),
            ]
        table += [
            ("navigation to first drawn frame", "%.0f ms" % figures["first_frame_ms"], "at most 1500 ms"),
            ("site transfer size (gzip)", "%.2f MB" % (figures["transfer_bytes"] / 1e6), "at most 8 MB"),
        ]
        print("web figures, median of %d rounds" % args.rounds)
        for name, value, goal in table:
            print("  %-40s %10s   %s" % (name, value, goal))
        for k in over:
            print("over the goal: %s" % k)
    return 1 if args.check and over else 0


if __name__ == "__main__":
    sys.exit(main())

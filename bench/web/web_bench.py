#!/usr/bin/python3
"""The web build's three figures, in one run:

    bench/web/web_bench.py [--site DIR] [--native BINARY] [--rounds N] [--json] [--check]

frame        the mean cost of one frame's game, runtime and physics step in the page (measured there
             with performance.now() while `?autoplay=1` plays the first level) against the native
             headless runner playing the same level (`run --headless --autoplay --levels 1`), in
             alternating rounds; the medians and their ratio (goal: at most 2).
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
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "web"))
import browser  # noqa: E402 (the browser tests' driver)

GOALS = {"frame_ratio": 2.0, "first_frame_ms": 1500.0, "transfer_bytes": 8 * 1000 * 1000}


def NativeFrameMs(binary):
    with tempfile.TemporaryDirectory(prefix="ropebowl-bench-web-%d-" % os.getpid()) as data:
        run = subprocess.run([binary, "run", "--headless", "--autoplay", "--levels", "1", "--data-dir", data],
                             capture_output=True, text=True, timeout=300)
    if run.returncode != 0:
        raise browser.Failure("native autoplay exited %d: %s" % (run.returncode, run.stderr[-400:]))
    summary = json.loads(run.stdout.strip().splitlines()[-1])
    if "frameMs" not in summary:
        raise browser.Failure("the native summary has no frameMs: %s" % summary)
    return summary["frameMs"]


def PageFrameMs(site):
    with browser.Browser() as chromium:
        page = chromium.NewPage()
        page.Go(site.url + "?autoplay=1")
        text = page.WaitFor("document.getElementById('summary').textContent", 240, "the summary")
    summary = json.loads(text)
    if summary.get("ended") != "autoplay" or "frameMs" not in summary:
        raise browser.Failure("the page's autoplay did not end with a frame cost: %s" % summary)
    return summary["frameMs"]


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
    parser.add_argument("--json", action="store_true")
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    # Quiet: the browser driver echoes the page's console.
    browser.Log = lambda text: None

    if not os.access(args.native, os.X_OK):
        sys.stderr.write("web_bench: no native build at %s (scripts/setup.sh builds it)\n" % args.native)
        return 1
    try:
        with browser.Site(args.site) as site:
            native, page, first = [], [], []
            for _ in range(args.rounds):
                native.append(NativeFrameMs(args.native))
                page.append(PageFrameMs(site))
                first.append(FirstFrameMs(site))
    except browser.Failure as e:
        sys.stderr.write("web_bench: %s\n" % e)
        return 1

    figures = {
        "page_frame_ms": statistics.median(page),
        "native_frame_ms": statistics.median(native),
        "first_frame_ms": statistics.median(first),
        "transfer_bytes": TransferBytes(args.site),
    }
    figures["frame_ratio"] = figures["page_frame_ms"] / figures["native_frame_ms"]
    over = [k for k, goal in GOALS.items() if figures[k] > goal]
    if args.json:
        print(json.dumps(figures, sort_keys=True))
    else:
        rows = [
            ("frame cost in the page", "%.3f ms" % figures["page_frame_ms"], ""),
            ("native headless frame, same level", "%.3f ms" % figures["native_frame_ms"], ""),
            ("frame cost, page / native", "%.2fx" % figures["frame_ratio"], "at most 2x"),
            ("navigation to first drawn frame", "%.0f ms" % figures["first_frame_ms"], "at most 1500 ms"),
            ("site transfer size (gzip)", "%.2f MB" % (figures["transfer_bytes"] / 1e6), "at most 8 MB"),
        ]
        print("web figures, median of %d rounds" % args.rounds)
        for name, value, goal in rows:
            print("  %-36s %12s   %s" % (name, value, goal))
        for k in over:
            print("over the goal: %s" % k)
    return 1 if args.check and over else 0


if __name__ == "__main__":
    sys.exit(main())

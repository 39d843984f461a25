#!/usr/bin/python3
"""The web build's figures, in one run:

    bench/web/web_bench.py [--site DIR] [--native BINARY] [--rounds N] [--levels N] [--no-paced]
                           [--json] [--check]

frame        the mean cost of one frame's game, runtime and physics step (no drawing; measured in
             the page with performance.now(), natively with the steady clock) while the first N
             levels play with their solutions, the page at the native runner's screen size of
             360x640. Each round runs every side once, one after the other (fresh browser each
             time); the table gives the medians of the rounds. The runs:
               page unpaced    `?autoplay=N&unpaced`: the frames back to back, as the headless
                               runner steps them, one of them drawn per display refresh. Drawing
                               is not in the step, but drawing every frame (the browser's GPU
                               process rendering in software beside the game) made the warm step
                               half as dear again (0.163 against 0.108 ms, median of 4 rounds);
                               one drawn per refresh measured as none drawn (0.130 against 0.137)
               headless        `run --headless --autoplay --levels N --screen 360x640`: frames
                               back to back, nothing drawn
               page paced      `?autoplay=N`: one frame per display refresh (60 a second), drawn
               headless paced  the same headless run with `--paced`: each frame waits out its
                               1/60 s, as a display paces a window, nothing drawn
               window          `play --autoplay` in a virtual display (xvfb-run), drawn and paced
                               to 60 frames a second (where xvfb-run is installed)
             and the parts of the play they are compared over:
               levels 2-N      the levels after the first: the same code, compiled and warm.
                               The goal: the unpaced page at most 2x the headless runner here
               level 1         from the page's load: carries the first frame (the scene's start
                               and the level's load) and the browser compiling each function of
                               the game as it first runs
               level 1 after its first frame
                               the same without that first frame (a clean cut: the frame's own
                               step is known on both sides); still carries the compiling
             Level 1 ends at the frame that reports it won (the next level's load): natively a
             play of level 1 alone, which ends there; in the page the step totals of that frame.
first frame  from navigation to the game's first drawn frame, a fresh browser profile each round
             (nothing cached, no service worker), on 127.0.0.1 in headless Chromium; the median
             (goal: at most 1500 ms).
transfer     the site's files gzip-compressed as scripts/serve-web sends them (goal: at most 8 MB).

--no-paced leaves out the paced runs (which take the levels' real time, about two minutes a round
at three levels); --json prints the figures as one JSON line instead of the table; --check exits 1
when a figure is over its goal.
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

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "web"))
import browser  # noqa: E402 (the browser tests' driver)

GOALS = {"frame_ratio": 2.0, "first_frame_ms": 1500.0, "transfer_bytes": 8 * 1000 * 1000}
# The page's canvas in the benchmark's browser (browser.Page's default), and the native runs' screen.
SCREEN = (360, 640)


class Play:
    """The step totals of one play of the first levels: level 1 (frames, ms), all N levels, and the
    first frame's step in ms (None where not known)."""

    def __init__(self, first, whole, first_frame_ms=None):
        self.first, self.whole, self.first_frame_ms = first, whole, first_frame_ms

    def Level1(self):
        return self.first[1] / self.first[0]

    def Level1AfterFirstFrame(self):
        if self.first_frame_ms is None:
            return None
        return (self.first[1] - self.first_frame_ms) / (self.first[0] - 1)

    def Warm(self):
        frames = self.whole[0] - self.first[0]
        if frames <= 0:
            raise browser.Failure("no frames after the first level (%s, %s)" % (self.first, self.whole))
        return (self.whole[1] - self.first[1]) / frames


def StepTotals(summary):
    """(frames, milliseconds spent stepping them) of a run's summary."""
    if "frameMs" not in summary:
        raise browser.Failure("the summary has no frameMs: %s" % summary)
    return summary["frames"], summary["frameMs"] * summary["frames"]


def NativeRun(command, levels, extra=()):
    with tempfile.TemporaryDirectory(prefix="ropebowl-bench-web-%d-" % os.getpid()) as data:
        run = subprocess.run(command + ["--autoplay", "--levels", str(levels), "--data-dir", data] + list(extra),
                             capture_output=True, text=True, timeout=600)
    if run.returncode != 0:
        raise browser.Failure("native autoplay (%s) exited %d: %s" % (" ".join(command), run.returncode,
                                                                      run.stderr[-400:]))
    return StepTotals(json.loads(run.stdout.strip().splitlines()[-1]))


def Headless(binary, levels, paced=False):
    command = [binary, "run", "--headless", "--screen", "%dx%d" % SCREEN] + (["--paced"] if paced else [])
    first_frame = None if paced else NativeRun(command, 1, ["--frames", "1"])[1]
    return Play(NativeRun(command, 1), NativeRun(command, levels), first_frame)


def Window(binary, levels):
    window = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", binary, "play", "--width", str(SCREEN[0]),
              "--height", str(SCREEN[1]), "--screen", "%dx%d" % SCREEN]
    return Play(NativeRun(window, 1), NativeRun(window, levels))


def Page(site, levels, unpaced):
    """One `?autoplay=N` in a fresh browser. Level 1 ends at the frame that reported it won, as the
    native play of level 1 does (the page's levelSteps)."""
    with browser.Browser() as chromium:
        page = chromium.NewPage(*SCREEN)
        page.Go(site.url + "?autoplay=%d%s" % (levels, "&unpaced" if unpaced else ""))
        page.WaitForFirstFrame(120)
        # Asked only once it is done: each look at an unpaced page is a pause in its frames.
        page.WaitFor("window.Module && Module.ropebowlDone", 600, "the page's autoplay")
        summary = page.Summary() or {}
        first_frame = page.Eval("window.ropebowl.firstStepMs")
        level_steps = page.Eval("window.ropebowl.levelSteps")
    if summary.get("ended") != "autoplay" or summary.get("current_level") != levels or len(level_steps) != levels:
        raise browser.Failure("the page's autoplay did not end by autoplay: %s (levels %s)" % (summary, level_steps))
    return Play(tuple(level_steps[0]), StepTotals(summary), first_frame)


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


# The parts of the play, by the name of their figures and rows.
PARTS = [("warm", "levels 2-%d", Play.Warm), ("level1", "level 1", Play.Level1),
         ("level1_after_first", "level 1 -1st", Play.Level1AfterFirstFrame)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", default=browser.DEFAULT_SITE)
    parser.add_argument("--native", default=os.path.join(REPO, "build", "ropebowl"))
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--levels", type=int, default=3, help="levels the frame figures play (at least 2)")
    parser.add_argument("--no-paced", action="store_true", help="leave out the paced runs")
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
    if args.rounds < 1:
        sys.stderr.write("web_bench: --rounds must be 1 or more\n")
        return 2
    sides = {"page_unpaced": lambda site: Page(site, args.levels, True),
             "headless": lambda site: Headless(args.native, args.levels)}
    if not args.no_paced:
        sides["page_paced"] = lambda site: Page(site, args.levels, False)
        sides["headless_paced"] = lambda site: Headless(args.native, args.levels, paced=True)
        if shutil.which("xvfb-run"):
            sides["window"] = lambda site: Window(args.native, args.levels)
    plays = {side: [] for side in sides}
    first_frames = []
    try:
        with browser.Site(args.site) as site:
            for _ in range(args.rounds):
                for side, run in sides.items():
                    plays[side].append(run(site))
                # Like against like: every side played the same frames.
                frames = {side: (p[-1].first[0], p[-1].whole[0]) for side, p in plays.items()}
                if len(set(frames.values())) != 1:
                    raise browser.Failure("the sides played different frames (level 1, all): %s" % frames)
                first_frames.append(FirstFrameMs(site))
    except browser.Failure as e:
        sys.stderr.write("web_bench: %s\n" % e)
        return 1

    figures = {"levels": args.levels, "rounds": args.rounds, "first_frame_ms": statistics.median(first_frames),
               "transfer_bytes": TransferBytes(args.site)}
    for side, side_plays in plays.items():
        for part, _, cost in PARTS:
            values = [cost(p) for p in side_plays]
            if None not in values:
                figures["%s_%s_ms" % (side, part)] = statistics.median(values)

    def Ratio(name, over, under):
        if over in figures and under in figures:
            figures[name] = figures[over] / figures[under]

    for part, _, _ in PARTS:
        suffix = "" if part == "warm" else "_" + part
        Ratio("frame_ratio" + suffix, "page_unpaced_%s_ms" % part, "headless_%s_ms" % part)
        Ratio("paced_headless_ratio" + suffix, "page_paced_%s_ms" % part, "headless_paced_%s_ms" % part)
        Ratio("paced_window_ratio" + suffix, "page_paced_%s_ms" % part, "window_%s_ms" % part)
        Ratio("native_paced_ratio" + suffix, "headless_paced_%s_ms" % part, "headless_%s_ms" % part)
    over = [k for k, goal in GOALS.items() if figures[k] > goal]
    if args.json:
        print(json.dumps(figures, sort_keys=True))
        return 1 if args.check and over else 0

    names = {"page_unpaced": "page, unpaced", "headless": "native headless", "page_paced": "page, paced",
             "headless_paced": "native headless, paced", "window": "native window, paced"}
    ratios = [("frame_ratio", "page unpaced / headless"), ("paced_headless_ratio", "page paced / headless paced"),
              ("paced_window_ratio", "page paced / window"), ("native_paced_ratio", "headless paced / headless")]
    print("web figures, median of %d rounds (frame: mean step in ms)" % args.rounds)
    print("  %-30s" % "frame" + "".join("%14s" % (label % args.levels if "%" in label else label)
                                        for _, label, _ in PARTS))
    for side in sides:
        cells = [figures.get("%s_%s_ms" % (side, part)) for part, _, _ in PARTS]
        print("  %-30s" % names[side] + "".join("%14s" % ("%.3f" % c if c is not None else "-") for c in cells))
    for key, label in ratios:
        cells = [figures.get(key + ("" if part == "warm" else "_" + part)) for part, _, _ in PARTS]
        if any(c is not None for c in cells):
            print("  %-30s" % label + "".join("%14s" % ("%.2fx" % c if c is not None else "-") for c in cells))
    print("  (level 1: from the page's load; level 1 -1st: the same without its first frame)")
    print("  goal: page unpaced / headless over levels 2-%d at most 2x" % args.levels)
    print("  %-30s %10.0f ms   at most 1500 ms" % ("navigation to first drawn frame", figures["first_frame_ms"]))
    print("  %-30s %10.2f MB   at most 8 MB" % ("site transfer size (gzip)", figures["transfer_bytes"] / 1e6))
    for k in over:
        print("over the goal: %s" % k)
    return 1 if args.check and over else 0


if __name__ == "__main__":
    sys.exit(main())

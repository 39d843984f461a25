#!/usr/bin/python3
"""Prints the table of `scripts/bench.sh` from the figures one run of it left in a folder, and
writes the same table with the machine and the date to a Markdown file.

    bench/bench_table.py RESULTS_DIR [--markdown FILE]

RESULTS_DIR holds the Google Benchmark JSON output of each program (NAME.json), and, when they were
measured, cpu_share.json (bench/cpu_share.py) and web.json (bench/web/web_bench.py --json), or
web.txt saying why the page's row is missing. Each row is a figure beside its anchor, measured in
the same run, their ratio, and the goal where there is one.
"""

import datetime
import glob
import json
import os
import platform
import re
import subprocess
import sys


def Load(folder):
    runs = {}
    context = {}
    for path in sorted(glob.glob(os.path.join(folder, "*_bench.json"))):
        with open(path) as f:
            try:
                data = json.load(f)
            except ValueError:
                # A program that stopped halfway leaves half a file: its rows are missing, the
                # others still make the table (bench.sh has said which program failed).
                sys.stderr.write("bench_table: %s is not whole JSON; its figures are left out\n" % path)
                continue
        context = context or data.get("context", {})
        for b in data.get("benchmarks", []):
            if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
                continue
            if b.get("error_occurred"):
                b["error"] = b.get("error_message", "failed")
            runs[b.get("run_name", b["name"])] = b
    return runs, context


def InUnit(b, unit):
    """The benchmark's time per iteration (real time) in `unit` ("us" or "ms")."""
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    return b["real_time"] * scale[b.get("time_unit", "ns")] / scale[unit]


def Find(runs, pattern):
    for name, b in runs.items():
        if re.fullmatch(pattern, name):
            return b
    return None


def Number(value, digits):
    return "-" if value is None else ("%.*f" % (digits, value))


class Table:
    def __init__(self):
        self.rows = []

    def Add(self, figure, value, anchor, anchorValue, ratio=None, goal=""):
        self.rows.append([figure, value, anchor, anchorValue, "-" if ratio is None else "%.2f" % ratio, goal])

    def Missing(self, figure, why):
        self.rows.append([figure, why, "", "", "", ""])

    HEAD = ["figure", "value", "anchor (same run)", "anchor value", "ratio", "goal"]

    def Text(self):
        widths = [max(len(str(r[i])) for r in self.rows + [self.HEAD]) for i in range(len(self.HEAD))]
        lines = []
        for i, row in enumerate([self.HEAD] + self.rows):
            lines.append("  ".join(str(c).ljust(widths[j]) if j in (0, 2) else str(c).rjust(widths[j])
                                   for j, c in enumerate(row)).rstrip())
            if i == 0:
                lines.append("  ".join("-" * w for w in widths))
        return "\n".join(lines)

    def Markdown(self):
        out = ["| " + " | ".join(self.HEAD) + " |", "|" + "---|" * len(self.HEAD)]
        out += ["| " + " | ".join(str(c) for c in row) + " |" for row in self.rows]
        return "\n".join(out)


def Build(folder):
    runs, context = Load(folder)
    t = Table()

    # Each level's frame against bare Bullet stepping the same world.
    levels = sorted((int(re.search(r"level:(\d+)", n).group(1)), b) for n, b in runs.items()
                    if n.startswith("LevelFrame/level:"))
    if not levels:
        t.Missing("level frame", "not measured")
    for level, b in levels:
        if "error" in b:
            t.Missing("level %d frame" % level, b["error"])
            continue
        t.Add("level %d frame (game, runtime, physics)" % level, "%.1f us" % b["game_us"],
              "bare Bullet, same world", "%.1f us" % b["bullet_us"], b["ratio"], "ratio <= 1.15")
    # Heap allocations a frame: Bullet's own soft-body contacts allocate on both sides; the game's
    # code adds none once play has settled. The level where the game side allocates most beyond it.
    counted = [(level, b) for level, b in levels if "error" not in b and "game_allocs" in b]
    if counted:
        level, b = max(counted, key=lambda lb: lb[1]["game_allocs"] - lb[1]["bullet_allocs"])
        t.Add("heap allocations a frame, level %d (game side)" % level, "%.1f" % b["game_allocs"],
              "bare Bullet, same world", "%.1f" % b["bullet_allocs"], None, "game <= Bullet")

    layer, bare = Find(runs, r"BM_LayerStep/ropes:1.*"), Find(runs, r"BM_BareBulletStep/ropes:1.*")
    if layer and bare:
        t.Add("rope rig physics step (our layer)", "%.1f us" % InUnit(layer, "us"), "bare Bullet, same world",
              "%.1f us" % InUnit(bare, "us"), InUnit(layer, "us") / InUnit(bare, "us"))

    # A value set against bare SQLite.
    value = Find(runs, r"BM_ValueSet.*")
    same = Find(runs, r"BM_BareSqliteUpsertCommit/store_settings.*")
    full = Find(runs, r"BM_BareSqliteUpsertCommit/full_flush.*")
    if value and same:
        t.Add("Value set (write and commit)", "%.1f us" % InUnit(value, "us"),
              "bare SQLite upsert+commit, same settings", "%.1f us" % InUnit(same, "us"),
              InUnit(value, "us") / InUnit(same, "us"))
    if value and full:
        t.Add("Value set (write and commit)", "%.1f us" % InUnit(value, "us"),
              "bare SQLite upsert+commit, full flush", "%.1f us" % InUnit(full, "us"),
              InUnit(value, "us") / InUnit(full, "us"))
    if not value:
        t.Missing("Value set", "not measured")

    # First and later run to the first frame.
    first, later = Find(runs, r"StartUpToFirstFrame/0.*"), Find(runs, r"LaterRunToFirstFrame.*")
    if first and later:
        t.Add("first run to first frame (in process)", "%.1f ms" % InUnit(first, "ms"),
              "later run to first frame", "%.1f ms" % InUnit(later, "ms"), InUnit(first, "ms") / InUnit(later, "ms"),
              "first <= 25 ms")
    memory = Find(runs, r"StartUpToFirstFrame/1.*")
    if first and memory:
        t.Add("first run to first frame (in process)", "%.1f ms" % InUnit(first, "ms"),
              "first run, data folder in memory", "%.1f ms" % InUnit(memory, "ms"),
              InUnit(first, "ms") / InUnit(memory, "ms"))
    cfirst, clater = Find(runs, r"CommandToFirstFrame/0.*"), Find(runs, r"CommandToFirstFrame/1.*")
    if cfirst and clater:
        t.Add("first run to first frame (the command)", "%.1f ms" % InUnit(cfirst, "ms"),
              "later run to first frame (the command)", "%.1f ms" % InUnit(clater, "ms"),
              InUnit(cfirst, "ms") / InUnit(clater, "ms"))

    # Peak memory of a whole autoplay.
    auto = Find(runs, r"AutoplayPeakMemory.*")
    if auto and "error" not in auto:
        t.Add("peak memory, whole autoplay", "%.1f MB" % auto["peak_MB"], "peak memory, a run of one frame",
              "%.1f MB" % auto["one_frame_peak_MB"], auto["peak_MB"] / auto["one_frame_peak_MB"], "peak <= 32 MB")
    else:
        t.Missing("peak memory, whole autoplay", auto["error"] if auto else "not measured")

    # The desktop frame at 1280 x 720.
    drawn, headless = Find(runs, r"DrawnFrame.*"), Find(runs, r"HeadlessFrame.*")
    if drawn and headless and "error" not in drawn:
        level = int(drawn["level"])
        t.Add("desktop frame 1280x720, level %d (update + draw)" % level, "%.2f ms" % InUnit(drawn, "ms"),
              "headless frame, same level", "%.2f ms" % InUnit(headless, "ms"),
              InUnit(drawn, "ms") / InUnit(headless, "ms"))
        t.Add("desktop frame 1280x720, level %d: drawing (%d sample(s) per pixel, as a window here)"
              % (level, int(drawn.get("samples", 1))), "%.2f ms" % drawn["draw_ms"],
              "its update", "%.2f ms" % drawn["update_ms"], drawn["draw_ms"] / drawn["update_ms"], "draw <= 4 ms")
    else:
        t.Missing("desktop frame 1280x720", drawn["error"] if drawn else "not measured")
    smooth, plain = Find(runs, r"SmoothDrawnFrame.*"), Find(runs, r"PlainDrawnFrame.*")
    if smooth and plain and "error" not in smooth and "error" not in plain:
        t.Add("desktop frame 1280x720: drawing, %d samples per pixel" % int(smooth.get("samples", 1)),
              "%.2f ms" % smooth["draw_ms"], "the same drawing, 1 sample", "%.2f ms" % plain["draw_ms"],
              smooth["draw_ms"] / plain["draw_ms"])

    # Where an autoplay's CPU goes.
    share_file = os.path.join(folder, "cpu_share.json")
    if os.path.exists(share_file):
        with open(share_file) as f:
            share = json.load(f)
        t.Add("SQLite's share of an autoplay's CPU (%s)" % share["tool"], "%.2f %%" % share["sqlite_pct"],
              "the rope solver's link step", "%.2f %%" % share["link_step_pct"],
              share["sqlite_pct"] / share["link_step_pct"] if share["link_step_pct"] else None, "SQLite < 5 %")
    else:
        t.Missing("SQLite's share of an autoplay's CPU", "not measured")

    # The page against the native frame.
    web_file = os.path.join(folder, "web.json")
    if os.path.exists(web_file):
        with open(web_file) as f:
            web = json.load(f)
        levels = "levels 2-%d" % web.get("levels", 3)
        # Like against like: the unpaced page against the headless run (frames back to back), the
        # paced page against the headless run with --paced and the window (60 frames a second).
        rows = [("page frame, unpaced (browser, %s, warm)" % levels, "page_unpaced_warm_ms",
                 "native headless frame, same levels", "headless_warm_ms", "frame_ratio", "ratio <= 2"),
                ("page frame, unpaced (browser, level 1 from the load)", "page_unpaced_level1_ms",
                 "native headless frame, same level", "headless_level1_ms", "frame_ratio_level1", ""),
                ("page frame, unpaced (browser, level 1 after its first frame)", "page_unpaced_level1_after_first_ms",
                 "native headless frame, same frames", "headless_level1_after_first_ms",
                 "frame_ratio_level1_after_first", ""),
                ("page frame, paced (browser, %s, warm)" % levels, "page_paced_warm_ms",
                 "native headless frame, same levels, paced", "headless_paced_warm_ms", "paced_headless_ratio", ""),
                ("page frame, paced (browser, %s, warm)" % levels, "page_paced_warm_ms",
                 "native window frame, same levels, paced", "window_warm_ms", "paced_window_ratio", "")]
        for name, value, anchor, anchor_value, ratio, goal in rows:
            if value in web and anchor_value in web:
                t.Add(name, "%.3f ms" % web[value], anchor, "%.3f ms" % web[anchor_value], web[ratio], goal)
        t.Add("page: navigation to first drawn frame", "%.0f ms" % web["first_frame_ms"], "", "", None, "<= 1500 ms")
        t.Add("page: transfer size (gzip)", "%.2f MB" % (web["transfer_bytes"] / 1e6), "", "", None, "<= 8 MB")
    else:
        why = "not built"
        why_file = os.path.join(folder, "web.txt")
        if os.path.exists(why_file):
            with open(why_file) as f:
                why = f.read().strip() or why
        t.Missing("page frame against the native one", why)
    return t, context


def Machine(context):
    cpu = "?"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    memory = "?"
    try:
        with open("/proc/meminfo") as f:
            memory = "%.0f GB" % (int(f.readline().split()[1]) / 1024 / 1024)
    except (OSError, ValueError, IndexError):
        pass
    load = context.get("load_avg") or []
    return "%s, %s cores, %s memory, %s; load average at the start %s, at the end %s" % (
        cpu, os.cpu_count(), memory, platform.platform(terse=True),
        " ".join("%.1f" % x for x in load) if load else "?", " ".join("%.1f" % x for x in os.getloadavg()))


def main():
    folder = sys.argv[1]
    markdown = sys.argv[sys.argv.index("--markdown") + 1] if "--markdown" in sys.argv else None
    table, context = Build(folder)
    print(table.Text())
    if markdown:
        try:
            commit = subprocess.run(["git", "rev-parse", "--short", "HEAD"], capture_output=True, text=True).stdout.strip()
            changed = subprocess.run(["git", "status", "--porcelain", "--untracked-files=no"], capture_output=True,
                                     text=True).stdout.strip()
            if commit and changed:
                commit += " with changes not yet committed"
        except OSError:
            commit = "?"
        now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
        # Sections written by hand below the table ("## ..."), such as notes on what a change
        # measured before and after, stay.
        kept = ""
        if os.path.exists(markdown):
            with open(markdown) as f:
                old = f.read()
            at = old.find("\n## ")
            if at >= 0:
                kept = old[at:]
        with open(markdown, "w") as f:
            f.write("# Benchmark figures\n\n")
            f.write("The last figures of `scripts/bench.sh` (release build), each beside its anchor measured in the\n"
                    "same run. Written by the script; run it again to refresh them.\n\n")
            f.write("- date: %s\n- commit: %s\n- machine: %s\n\n" % (now, commit or "?", Machine(context)))
            f.write(table.Markdown() + "\n")
            f.write(kept)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Where a headless autoplay's CPU time goes: SQLite's share and the rope solver's link step's.

    bench/cpu_share.py BINARY OUT.json

Profiles `BINARY run --headless --autoplay` with perf (Debian's linux-perf) and, where perf cannot
record (no permission, not installed), counts instructions with valgrind's callgrind instead.
Writes {"tool": ..., "sqlite_pct": ..., "link_step_pct": ..., "samples": ...} to OUT.json: the
shares of the whole process's samples (or instructions) spent in libsqlite3 itself and in the rope
solver's link step (`btSoftBody::PSolve_Links`).
"""

import collections
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

LINK_STEP = "btSoftBody::PSolve_Links"


def Autoplay(binary, data):
    return [binary, "run", "--headless", "--autoplay", "--data-dir", data]


def WithPerf(binary, work):
    record = os.path.join(work, "perf.data")
    run = subprocess.run(["perf", "record", "-q", "-F", "4000", "-o", record, "--"] +
                         Autoplay(binary, os.path.join(work, "data")),
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if run.returncode != 0 or not os.path.exists(record):
        raise RuntimeError("perf record failed: " + run.stderr.strip()[-300:])
    report = subprocess.run(["perf", "report", "-i", record, "--no-children", "--sort", "dso,sym", "--stdio",
                             "-g", "none", "--percent-limit", "0"],
                            capture_output=True, text=True, check=True).stdout
    sqlite = link = 0.0
    samples = 0
    for line in report.splitlines():
        m = re.match(r"# Samples: ([\d.]+)([KM]?)", line)
        if m:
            samples = int(float(m.group(1)) * {"": 1, "K": 1000, "M": 1000000}[m.group(2)])
        m = re.match(r"\s*([\d.]+)%\s+(\S+)\s+\[[.k]\]\s+(.*)", line)
        if not m:
            continue
        pct, dso, sym = float(m.group(1)), m.group(2), m.group(3).strip()
        if dso.startswith("libsqlite3"):
            sqlite += pct
        if sym.startswith(LINK_STEP):
            link += pct
    return {"tool": "perf", "sqlite_pct": sqlite, "link_step_pct": link, "samples": samples}


def WithCallgrind(binary, work):
    out = os.path.join(work, "callgrind.out")
    subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out] +
                   Autoplay(binary, os.path.join(work, "data")),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    # Self cost per object and per function; a cost line after `calls=` is the call's, not self.
    names = {}

    def Name(kind, text):
        m = re.match(r"\((\d+)\)\s*(.*)", text)
        if not m:
            return text
        if m.group(2):
            names[(kind, m.group(1))] = m.group(2)
        return names.get((kind, m.group(1)), text)

    by_object = collections.Counter()
    by_function = collections.Counter()
    ob = fn = "?"
    skip = False
    with open(out, errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if skip:
                skip = False
            elif line.startswith("ob="):
                ob = Name("ob", line[3:])
            elif line.startswith("cob="):
                Name("ob", line[4:])
            elif line.startswith("fn="):
                fn = Name("fn", line[3:])
            elif line.startswith("cfn="):
                Name("fn", line[4:])
            elif line.startswith("calls="):
                skip = True
            elif line[:1].isdigit() or line[:1] in "+-*":
                parts = line.split()
                if len(parts) >= 2:
                    by_object[ob] += int(parts[1])
                    by_function[fn] += int(parts[1])
    total = sum(by_object.values()) or 1
    sqlite = sum(c for o, c in by_object.items() if os.path.basename(o).startswith("libsqlite3"))
    link = sum(c for f, c in by_function.items() if f.startswith(LINK_STEP))
    return {"tool": "callgrind", "sqlite_pct": 100.0 * sqlite / total, "link_step_pct": 100.0 * link / total,
            "samples": total}


def main():
    binary, out = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="ropebowl-cpu-share-%d-" % os.getpid())
    try:
        try:
            result = WithPerf(binary, work)
        except (RuntimeError, OSError, subprocess.CalledProcessError) as e:
            print("cpu_share: %s; counting instructions with callgrind instead" % e, file=sys.stderr)
            shutil.rmtree(os.path.join(work, "data"), ignore_errors=True)
            result = WithCallgrind(binary, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    with open(out, "w") as f:
        json.dump(result, f)


if __name__ == "__main__":
    main()

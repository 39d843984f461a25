#!/usr/bin/env python3
"""Writes the level scripts of content/solutions/ from the levels' data and from short plans.

    scripts/make_level_scripts.py [LEVEL ...]     (template names or child indices; default every level)

For each level of content/scenes/game.json (the Level Manager's children, in order, NN their index):
- from the third level on, the two scripts of a player who never looks at the level:
    level-NN.not-straight-to-finish.json   every handle in turn dragged straight onto the finish zone
    level-NN.not-carry-rig.json            every handle moved by the bowl-to-finish vector, in legs
- for each entry of the level's plan in scripts/level_plans.json (keyed by the level's template
  name): "solution" becomes level-NN.json, any other key NAME becomes level-NN.NAME.json.

A plan is a list of strokes, played one after another by one finger:
    {"path": [[x, y], [x, y], 0.5, [x, y]], "speed": 4, "hold": 0.3, "wait": 0.3, "at": 1.6}
The finger goes down at the first point and moves along the path at `speed` world units a second
(a number in the path holds still that many seconds), stays `hold` seconds at the end, lifts, and
the next stroke starts `wait` seconds later (or at `at`, seconds from the load). Moves come every
1/30 s. A walk along a ceiling is written short:
    {"walk": {"handles": [[-4.5, 4.25], [-0.5, 4.25], [-2.5, 4.25]], "by": 5.1, "step": 1.7}}
moves the three handles (left, right, top, where they stick now) hand over hand by `by` along x
(or by [left, right, top] each), at most `step` a grab, the leading handle first, then the trailing one, then the top one (or in
the walk's `order`, indices into `handles`): each
grab lifts the handle `press` (0.35) into the ceiling, slides it and lets it stick there. Every script keeps a finger's pace: at most 3,000 px/s on the 1080 x 1920 screen, which
shows 18 world units from top to bottom (about 28 units a second); `ropebowl levels` checks it.
"""

import json
import math
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
CONTENT = ROOT / "content"
PLANS = ROOT / "scripts" / "level_plans.json"

FIRST_TOUCH = 1.6  # the fill ends 1.25 s after the load; a finger comes a little later
MOVE_STEP = 1.0 / 30
PIXELS_PER_UNIT = 1920 / 18
MAX_PIXELS_PER_SECOND = 3000
GENERIC_SPEED = 6.0  # world units a second: a brisk, careless drag (640 px/s)
CARRY_LEG = 1.5  # world units a leg of the carried rig may cover at most


def levels():
    scene = json.loads((CONTENT / "scenes" / "game.json").read_text())
    manager = next(n for n in scene["nodes"] if n.get("name") == "Level Manager")
    for index, child in enumerate(manager["children"]):
        name = child["template"]
        data = json.loads((CONTENT / "templates" / (name + ".json")).read_text())
        fields = next(c for c in data["components"] if c["type"] == "LevelController")["fields"]
        yield index, name, fields


def rounded(p):
    return [round(p[0], 3), round(p[1], 3)]


def walk(spec):
    """The strokes of a hand-over-hand walk of the rig along a ceiling (see the module's notes)."""
    handles = [list(h) for h in spec["handles"]]
    step, press = spec.get("step", 1.7), spec.get("press", 0.35)
    by = spec["by"] if isinstance(spec["by"], list) else [spec["by"]] * 3
    # The leading handle first, then the trailing one, then the top one; handles set close together
    # give their own `order` (indices into `handles`) so that none runs into another.
    order = spec.get("order", [1, 0, 2] if sum(by) > 0 else [0, 1, 2])
    rounds = max(1, max(math.ceil(abs(b) / step - 1e-9) for b in by))
    strokes = []
    for r in range(rounds):
        for i in order:
            left = abs(by[i]) - r * step
            if left <= 1e-9:
                continue
            d = min(step, left) * (1 if by[i] > 0 else -1)
            x, y = handles[i]
            strokes.append({"path": [[x, y], [x, y + press], [x + d, y + press]], "speed": spec.get("speed", 2.5),
                            "hold": 0.4, "wait": 0.3})
            handles[i] = [x + d, y]
    return strokes


def expanded(strokes):
    out = []
    for stroke in strokes:
        out.extend(walk(stroke["walk"]) if "walk" in stroke else [stroke])
    return out


def events_of(strokes):
    strokes = expanded(strokes)
    events = []
    t = FIRST_TOUCH
    for stroke in strokes:
        t = stroke.get("at", t)
        speed = stroke.get("speed", 4.0)
        if speed * PIXELS_PER_UNIT > MAX_PIXELS_PER_SECOND:
            raise SystemExit(f"a stroke at {t:.2f} s moves at {speed} units/s, faster than a finger")
        path = stroke["path"]
        here = path[0]
        events.append({"at": round(t, 3), "pointer": "down", "world": rounded(here)})
        for step in path[1:]:
            if isinstance(step, (int, float)):
                t += step
                continue
            n = max(1, math.ceil(math.dist(here, step) / speed / MOVE_STEP))
            for k in range(1, n + 1):
                t += MOVE_STEP
                f = k / n
                events.append({"at": round(t, 3), "pointer": "move",
                               "world": rounded([here[0] + (step[0] - here[0]) * f, here[1] + (step[1] - here[1]) * f])})
            here = step
        t += stroke.get("hold", 0.3)
        events.append({"at": round(t, 3), "pointer": "up"})
        t += stroke.get("wait", 0.3)
    return events


def straight_to_finish(fields):
    finish = fields["finishHolderPos"]
    return [{"path": [h[:2], finish[:2]], "speed": GENERIC_SPEED} for h in fields["handlePositions"]]


def carry_rig(fields):
    glass, finish = fields["charPosition"], fields["finishHolderPos"]
    v = [finish[0] - glass[0], finish[1] - glass[1]]
    legs = max(1, math.ceil(math.hypot(*v) / CARRY_LEG))
    strokes = []
    for leg in range(legs):
        a, b = leg / legs, (leg + 1) / legs
        for h in fields["handlePositions"]:
            strokes.append({"path": [[h[0] + v[0] * a, h[1] + v[1] * a], [h[0] + v[0] * b, h[1] + v[1] * b]],
                            "speed": GENERIC_SPEED, "hold": 0.2, "wait": 0.2})
    return strokes


def write(path, strokes):
    events = events_of(strokes)
    lines = ",\n".join("    " + json.dumps(e) for e in events)
    path.write_text('{\n  "events": [\n' + lines + "\n  ]\n}\n")


def main(wanted):
    plans = json.loads(PLANS.read_text()) if PLANS.exists() else {}
    out = CONTENT / "solutions"
    for index, name, fields in levels():
        if wanted and name not in wanted and str(index) not in wanted:
            continue
        stem = f"level-{index:02d}"
        if index >= 2:
            write(out / f"{stem}.not-straight-to-finish.json", straight_to_finish(fields))
            write(out / f"{stem}.not-carry-rig.json", carry_rig(fields))
        for key, strokes in plans.get(name, {}).items():
            if key.startswith("//"):
                continue
            write(out / (f"{stem}.json" if key == "solution" else f"{stem}.{key}.json"), strokes)


if __name__ == "__main__":
    main(set(sys.argv[1:]))

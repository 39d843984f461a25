"""The web build played in headless Chromium, one case per run:

    web_test.py autoplay|unpaced|touch|persistence|update [--site DIR] [--native BINARY] [--out DIR]

autoplay     `?autoplay=4` wins four levels and ends as the native headless autoplay of four levels
             on the page's screen does (same frames, level, coins and HUD texts), with the summary in
             the console and #summary.
unpaced      `?autoplay=4&unpaced`, its frames back to back, plays the same game to the same end as
             the native run (and so as the paced page); bad `unpaced` values in the address are
             refused with a message on the page.
touch        the canvas fills a phone's portrait screen at its pixel ratio (a centred 9:16 box once
             turned to landscape) and the game's screen is the canvas; a finger dragging the top handle moves it while a second finger
             is ignored, and the page neither scrolls nor zooms.
             Saves the page at the level's start (level-start.png) and after the drag in --out.
persistence  after a level is won, a reload starts at the next level with the coins kept; so does a
             new tab after the first is closed, with the server gone (the service worker's copy).
update       a new build served at the same address is what a later load shows, and the old
             build's cache is gone.
"""

import argparse
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402 (beside this file)

FINISH_SITE = os.path.join(browser.REPO, "app", "web", "finish_site.py")

# What must agree between a web run and a native one of the same levels on the same screen.
SAME_AS_NATIVE = ["ended", "frames", "current_level", "gold", "level_index", "level_text", "coin_text", "panel",
                  "screen"]
# The page's canvas in these tests' browser (browser.Page's default size).
PAGE_SCREEN = (360, 640)


def Check(condition, message):
    if not condition:
        raise browser.Failure(message)


def CheckSameProgress(now, won, when):
    """The level, coins and level index are those the page had when the level was won."""
    for key in ("current_level", "gold", "level_index"):
        Check(now.get(key) == won.get(key),
              "%s %s is %r, not %r as when the level was won" % (when, key, now.get(key), won.get(key)))


def NativeSummary(binary, levels):
    """The native headless autoplay of `levels` levels on the page's screen."""
    with tempfile.TemporaryDirectory(prefix="ropebowl-web-native-%d-" % os.getpid()) as data:
        run = subprocess.run([binary, "run", "--headless", "--autoplay", "--levels", str(levels), "--data-dir", data,
                              "--screen", "%dx%d" % PAGE_SCREEN], capture_output=True, text=True, timeout=300)
    Check(run.returncode == 0, "native autoplay exited %d: %s" % (run.returncode, run.stderr[-500:]))
    return json.loads(run.stdout.strip().splitlines()[-1])


def WaitForSummary(page, timeout):
    text = page.WaitFor("document.getElementById('summary').textContent", timeout, "the summary in #summary")
    return json.loads(text)


def CheckSameAsNative(summary, native):
    browser.Log("native summary: " + json.dumps(native, sort_keys=True))
    for key in SAME_AS_NATIVE:
        Check(summary.get(key) == native.get(key),
              "%s is %r in the page but %r natively" % (key, summary.get(key), native.get(key)))


def Autoplay(site, args):
    levels = 4
    native = NativeSummary(args.native, levels) if args.native else None
    with browser.Browser() as chromium:
        page = chromium.NewPage(*PAGE_SCREEN)
        page.Go(site.url + "?autoplay=%d" % levels)
        summary = WaitForSummary(page, 240)
        page.Pump(0.5)
        # The frame timing's clock is the fine-grained one only in a cross-origin isolated page.
        isolated = page.Eval("window.crossOriginIsolated")
    browser.Log("web summary: " + json.dumps(summary, sort_keys=True))
    Check(isolated is True, "the page is not cross-origin isolated (scripts/serve-web's headers)")
    Check(summary.get("ended") == "autoplay", "the run did not end by autoplay: %s" % summary)
    Check(summary.get("current_level") == levels, "%d levels won, not %d: %s" % (summary.get("current_level"), levels,
                                                                                 summary))
    line = json.dumps(summary, sort_keys=True)
    Check(any(c.startswith("{") and json.dumps(json.loads(c), sort_keys=True) == line for c in page.console
              if c.startswith("{")), "the summary line is not in the console")
    if native:
        CheckSameAsNative(summary, native)


def Unpaced(site, args):
    levels = 4
    with browser.Browser() as chromium:
        page = chromium.NewPage(*PAGE_SCREEN)
        # A bad value, and the option without an autoplay, stop the page with a message that names it.
        for query, says in (("?autoplay=2&unpaced=yes", 'unpaced="yes" in the address'),
                            ("?unpaced", "unpaced in the address needs autoplay=N")):
            page.Go(site.url + query)
            status = page.WaitFor("document.getElementById('status').className === 'error' && "
                                  "document.getElementById('status').textContent", 30, "the error for " + query)
            Check(says in status, "%s: the page says %r, not %r" % (query, status, says))
            Check(not page.Eval("!!window.Module && !!Module.calledRun"), "%s: the game ran all the same" % query)

        page.Go(site.url + "?autoplay=%d&unpaced" % levels)
        page.WaitForFirstFrame(120)
        started = time.monotonic()
        summary = WaitForSummary(page, 240)
        took = time.monotonic() - started
    browser.Log("web summary: " + json.dumps(summary, sort_keys=True))
    Check(summary.get("ended") == "autoplay" and summary.get("current_level") == levels,
          "the unpaced run did not win %d levels and end by autoplay: %s" % (levels, summary))
    # Not a speed figure: a page on the display's pace cannot play its game time in less than that
    # time, and one whose frames run back to back plays it many times over however loaded the
    # machine (a GL context made at the first drawing once put it back on the display's pace).
    Check(took < summary["seconds"] / 2,
          "the unpaced run took %.1f s of real time for %.1f s of game time: its frames waited for the display"
          % (took, summary["seconds"]))
    if args.native:
        CheckSameAsNative(summary, NativeSummary(args.native, levels))


def Handles(summary):
    handles = summary.get("handles")
    Check(isinstance(handles, list) and handles, "the summary lists no handles: %s" % summary)
    return handles


def Touch(site, args):
    width, height, scale = 390, 844, 2
    with browser.Browser() as chromium:
        page = chromium.NewPage(width, height, scale, mobile=True)
        page.Go(site.url)
        page.WaitForFirstFrame()
        # The canvas covers the portrait screen in device pixels, and the game draws at that size.
        rect = page.CanvasRect()
        Check((rect["left"], rect["top"], rect["width"], rect["height"]) == (0, 0, width, height),
              "the canvas does not fill the %dx%d screen: %s" % (width, height, rect))
        Check((rect["pixelWidth"], rect["pixelHeight"]) == (width * scale, height * scale),
              "the canvas is not at the pixel ratio %g: %s" % (scale, rect))
        # The level fills in its first seconds; handles react from then on.
        page.Pump(4.0)
        summary = page.Summary()
        Check(summary.get("screen") == [width * scale, height * scale],
              "the game's screen is %s, not the canvas's %dx%d" % (summary.get("screen"), width * scale, height * scale))
        page.Screenshot(os.path.join(args.out, "level-start.png"))

        screen = summary["screen"]
        handles = Handles(summary)
        top = max(range(len(handles)), key=lambda i: handles[i][1])
        start = handles[top]
        target = (start[0] - 0.2 * screen[0], start[1] - 0.15 * screen[1])
        other = (0.85 * screen[0], 0.2 * screen[1])
        # Finger 0 drags the handle; finger 1 lands later and wanders: it must change nothing.
        steps = 20
        page.Touch("touchStart", [page.ScreenToPage(start, screen)])
        for i in range(1, steps + 1):
            t = i / steps
            finger = (start[0] + (target[0] - start[0]) * t, start[1] + (target[1] - start[1]) * t)
            points = [page.ScreenToPage(finger, screen)]
            if i >= steps // 2:
                points.append(page.ScreenToPage((other[0], other[1] + 0.01 * screen[1] * i), screen))
                page.Touch("touchStart" if i == steps // 2 else "touchMove", points)
            else:
                page.Touch("touchMove", points)
            time.sleep(1 / 30)
        page.Pump(0.5)
        held = page.Summary()
        page.Screenshot(os.path.join(args.out, "after-drag.png"))
        page.Touch("touchEnd", [])
        view = page.Eval("({x: window.scrollX, y: window.scrollY, scale: window.visualViewport.scale})")

        # Turned to landscape: a centred 9:16 box of the full height, and the game draws at its size.
        page.Send("Emulation.setDeviceMetricsOverride",
                  {"width": height, "height": width, "deviceScaleFactor": scale, "mobile": True})
        page.Pump(0.5)
        box = page.CanvasRect()
        turned = page.Summary()

    moved = Handles(held)[top]
    browser.Log("top handle at %s, dragged towards %s, now at %s" % (start, target, moved))
    # The handle follows the finger until it sticks or lags a little; it must have gone most of the way.
    drag = math.dist(start, target)
    Check(math.dist(moved, target) < 0.5 * drag,
          "the top handle did not follow the finger: from %s towards %s it is at %s" % (start, target, moved))
    Check(view == {"x": 0, "y": 0, "scale": 1}, "the page scrolled or zoomed under the fingers: %s" % view)
    Check(abs(box["height"] - width) <= 1 and abs(box["width"] / box["height"] - 9 / 16) < 0.01 and
          abs(box["left"] * 2 + box["width"] - height) <= 1,
          "in landscape the canvas is not a centred 9:16 box: %s" % box)
    Check((box["pixelWidth"], box["pixelHeight"]) == (round(box["width"] * scale), round(box["height"] * scale)),
          "in landscape the canvas is not at the pixel ratio %g: %s" % (scale, box))
    Check(turned.get("screen") == [box["pixelWidth"], box["pixelHeight"]],
          "in landscape the game's screen is %s, not the canvas's %s" % (turned.get("screen"), box))


def Persistence(site, args):
    with browser.Browser() as chromium:
        page = chromium.NewPage()
        page.Go(site.url + "?autoplay=1")
        won = WaitForSummary(page, 120)
        Check(won.get("current_level") == 1, "the first level was not won: %s" % won)
        # Values set more than a second before are kept.
        page.Pump(1.5)

        page.Go(site.url)
        page.WaitForFirstFrame()
        after = page.Summary()
        browser.Log("after the reload: %s" % after)
        CheckSameProgress(after, won, "after a reload")
        Check(page.WaitFor("!!navigator.serviceWorker.controller", 10, "the service worker in charge"), "no worker")

        # A closed tab, the server gone: a new tab plays on from the service worker's copy.
        page.Send("Page.close")
        site.Stop()
        page = chromium.NewPage()
        page.Go(site.url)
        page.WaitForFirstFrame()
        offline = page.Summary()
        browser.Log("offline, in a new tab: %s" % offline)
        CheckSameProgress(offline, won, "offline in a new tab")


def Update(site, args):
    """A new build served at the same address replaces the old one in the browser and its cache."""
    with tempfile.TemporaryDirectory(prefix="ropebowl-web-update-%d-" % os.getpid()) as folder:
        copy = os.path.join(folder, "site")
        shutil.copytree(args.site, copy)
        with browser.Site(copy) as server, browser.Browser() as chromium:
            page = chromium.NewPage()
            page.Go(server.url)
            page.WaitForFirstFrame()
            page.WaitFor("!!navigator.serviceWorker.controller", 30, "the service worker in charge")
            old = page.Eval("caches.keys()")

            # The next build: another page, and the worker stamped anew.
            index = os.path.join(copy, "index.html")
            with open(index, encoding="utf-8") as f:
                text = f.read()
            with open(index, "w", encoding="utf-8") as f:
                f.write(text.replace("</body>", "<!-- the next build -->\n</body>"))
            finish = subprocess.run([sys.executable, FINISH_SITE, copy], capture_output=True, text=True, timeout=120)
            Check(finish.returncode == 0, "finish_site.py failed: %s" % finish.stderr)

            # The open build's page finds the new one once it runs and fetches it in the background;
            # the next load hands over to it.
            page.Go(server.url)
            page.WaitForFirstFrame()
            page.WaitFor("navigator.serviceWorker.getRegistration().then((r) => !!r.waiting)", 120,
                         "the new build fetched in the background")
            seen = len(page.console)
            page.Go(server.url)
            page.WaitForFirstFrame()
            if any("did not take over" in line for line in page.console[seen:]):
                # The hand-over took longer than the page waits (a busy machine; the tab's earlier
                # pages of the old build may hold it): the page played the build it had, and the
                # player's next visit, in a tab of its own, plays the new one.
                page.Go("about:blank")
                page = chromium.NewPage()
                page.Go(server.url)
                page.WaitForFirstFrame()
            Check(page.Eval("document.documentElement.outerHTML.includes('the next build')"),
                  "the load after the new build was fetched still shows the old page")
            caches = page.WaitFor("caches.keys().then((k) => k.length === 1 && k)", 20, "the old cache gone")
            Check(caches != old, "the cache is still the old build's: %s" % caches)
            # The worker's copy of the page keeps the headers it was served with.
            Check(page.Eval("!!navigator.serviceWorker.controller && window.crossOriginIsolated") is True,
                  "the page from the service worker is not cross-origin isolated")


CASES = {"autoplay": Autoplay, "unpaced": Unpaced, "touch": Touch, "persistence": Persistence, "update": Update}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--site", default=browser.DEFAULT_SITE)
    parser.add_argument("--native", help="the native ropebowl binary, to compare with")
    parser.add_argument("--out", default=tempfile.gettempdir(), help="folder for the screenshots")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    try:
        with browser.Site(args.site) as site:
            CASES[args.case](site, args)
    except browser.Failure as e:
        browser.Log("FAILED: %s" % e)
        return 1
    if args.case == "touch":
        browser.Log("screenshots: %s, %s" % (os.path.join(args.out, "level-start.png"),
                                             os.path.join(args.out, "after-drag.png")))
    browser.Log("passed: %s" % args.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""Drives the web build in headless Chromium for the browser tests and the web benchmark.

`Site` serves a site folder with scripts/serve-web on a free port of 127.0.0.1; `Browser` starts
Chromium (software WebGL, a fresh profile folder, no network of its own) and talks to it over the
DevTools protocol with Debian's python3-websocket; `Page` is one tab of it.
"""

import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

import websocket

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEFAULT_SITE = os.path.join(REPO, "build-web", "site")


class Failure(Exception):
    """What went wrong, said for the test's output."""


def Log(text):
    sys.stderr.write(text + "\n")
    sys.stderr.flush()


def FindChromium():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


def _Reap(process):
    """Waits up to 10 s for a process that was told to end, then kills it."""
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class Site:
    """scripts/serve-web on a free port, for the life of the `with` block."""

    def __init__(self, folder=DEFAULT_SITE):
        self.folder = folder
        self.url = None
        self._process = None

    def Start(self):
        self._process = subprocess.Popen(
            [sys.executable, os.path.join(REPO, "scripts", "serve-web"), "--port", "0", "--site", self.folder, "--quiet"],
            stdout=subprocess.PIPE, text=True)
        line = self._process.stdout.readline().strip()
        if not line.startswith("serve-web: http://"):
            self.Stop()
            raise Failure("scripts/serve-web did not start on %s (printed %r)" % (self.folder, line))
        self.url = line.split(" ", 1)[1]
        return self

    def Stop(self):
        if self._process and self._process.poll() is None:
            self._process.terminate()
            _Reap(self._process)
        self._process = None

    def __enter__(self):
        return self.Start()

    def __exit__(self, *exc):
        self.Stop()


class Browser:
    """Headless Chromium with the DevTools protocol on a port of its own choosing."""

    def __init__(self, profile=None):
        self._own_profile = profile is None
        self.profile = profile or tempfile.mkdtemp(prefix="ropebowl-chromium-%d-" % os.getpid())
        self._process = None
        self._socket = None
        self._next_id = 0
        self._events = []

    def Start(self):
        chromium = FindChromium()
        if not chromium:
            raise Failure("chromium is not installed (scripts/setup.sh --web installs it)")
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        if os.path.exists(port_file):
            os.remove(port_file)
        args = [
            chromium, "--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
            "--user-data-dir=" + self.profile, "--remote-debugging-port=0", "--remote-allow-origins=*",
            # Nothing of its own on the network, no first-run pages, no throttled hidden tabs.
            "--disable-background-networking", "--disable-component-update", "--disable-default-apps",
            "--disable-sync", "--disable-extensions", "--disable-domain-reliability",
            "--disable-client-side-phishing-detection", "--disable-breakpad", "--metrics-recording-only",
            "--no-first-run", "--no-default-browser-check", "--password-store=basic", "--use-mock-keychain",
            "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
            "--disable-backgrounding-occluded-windows", "--mute-audio", "--window-size=360,640",
            "about:blank",
        ]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # Chromium's sandbox refuses to run as root.
        self._process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while not os.path.exists(port_file) or len(open(port_file).read().split()) < 2:
            if self._process.poll() is not None:
                raise Failure("chromium exited with %d at start" % self._process.returncode)
            if time.monotonic() > deadline:
                raise Failure("chromium did not open its DevTools port within 30 s")
            time.sleep(0.05)
        port, path = open(port_file).read().split()[:2]
        self._socket = websocket.create_connection("ws://127.0.0.1:%s%s" % (port, path), timeout=60,
                                                   suppress_origin=True)
        return self

    def Stop(self):
        if self._socket:
            try:
                self.Send("Browser.close", timeout=5)
            except Exception:  # The browser may be gone already; it is killed below then.
                pass
            self._socket.close()
            self._socket = None
        if self._process:
            _Reap(self._process)
            self._process = None
        if self._own_profile:
            shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self.Start()

    def __exit__(self, *exc):
        self.Stop()

    def Send(self, method, params=None, session=None, timeout=60):
        """Sends a command and waits for its answer; events that arrive meanwhile are kept."""
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        self._socket.send(json.dumps(message))
        deadline = time.monotonic() + timeout
        while True:
            reply = self._Receive(deadline, method)
            if reply.get("id") == self._next_id:
                if "error" in reply:
                    raise Failure("%s failed: %s" % (method, reply["error"].get("message")))
                return reply.get("result", {})
            self._events.append(reply)

    def _Receive(self, deadline, what):
        left = deadline - time.monotonic()
        if left <= 0:
            raise Failure("no answer from chromium to %s in time" % what)
        self._socket.settimeout(left)
        try:
            return json.loads(self._socket.recv())
        except websocket.WebSocketTimeoutException:
            raise Failure("no answer from chromium to %s in time" % what) from None

    def Events(self, wait=0.0):
        """Every event so far (and those within `wait` seconds), taken out of the queue."""
        deadline = time.monotonic() + wait
        while wait > 0 and time.monotonic() < deadline:
            try:
                self._events.append(self._Receive(deadline, "events"))
            except Failure:
                break
        events, self._events = self._events, []
        return events

    def NewPage(self, width=360, height=640, scale=1.0, mobile=False):
        target = self.Send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.Send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        return Page(self, session, width, height, scale, mobile)


class Page:
    """One tab: its console goes to stderr, prefixed with "page:"."""

    def __init__(self, browser, session, width, height, scale, mobile):
        self.browser = browser
        self.session = session
        self.console = []
        for domain in ("Page", "Runtime", "Network"):
            self.Send(domain + ".enable")
        self.Send("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": scale, "mobile": mobile})
        if mobile:
            self.Send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def Send(self, method, params=None, timeout=60):
        return self.browser.Send(method, params, self.session, timeout)

    def Pump(self, wait=0.0):
        """Takes in the events so far; returns this page's."""
        mine = []
        for event in self.browser.Events(wait):
            if event.get("sessionId") != self.session:
                self.browser._events.append(event)
                continue
            mine.append(event)
            if event.get("method") == "Runtime.consoleAPICalled":
                text = " ".join(str(a.get("value", a.get("description", ""))) for a in event["params"]["args"])
                self.console.append(text)
                Log("page: " + text)
            elif event.get("method") == "Runtime.exceptionThrown":
                details = event["params"]["exceptionDetails"]
                text = details.get("exception", {}).get("description") or details.get("text")
                self.console.append("exception: " + text)
                Log("page: exception: " + text)
        # Keep only other sessions' events queued.
        return mine

    def Go(self, url):
        self.Send("Page.navigate", {"url": url})

    def Reload(self):
        self.Send("Page.reload", {"ignoreCache": False})

    def Eval(self, expression, timeout=60):
        result = self.Send("Runtime.evaluate", {"expression": expression, "returnByValue": True, "awaitPromise": True},
                           timeout)
        if "exceptionDetails" in result:
            raise Failure("%s threw: %s" % (expression, result["exceptionDetails"].get("exception", {}).get(
                "description", result["exceptionDetails"].get("text"))))
        return result.get("result", {}).get("value")

    def WaitFor(self, expression, timeout, what):
        """Waits until `expression` is truthy in the page; returns its value."""
        deadline = time.monotonic() + timeout
        while True:
            self.Pump()
            try:
                value = self.Eval(expression)
            except Failure:
                value = None  # The page is between documents (a navigation or a reload).
            if value:
                return value
            if time.monotonic() > deadline:
                status = self.Eval("(document.getElementById('status') || {}).textContent || ''")
                raise Failure("%s: not within %g s (page says %r)" % (what, timeout, status))
            self.Pump(0.25)

    def Summary(self):
        """The game's summary as it stands, through window.ropebowl.summary()."""
        return self.Eval("window.ropebowl && window.ropebowl.summary()")

    def WaitForFirstFrame(self, timeout=60):
        return self.WaitFor("window.ropebowl && window.ropebowl.firstFrameMs", timeout, "the game's first frame")

    def Screenshot(self, path):
        data = self.Send("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))
        return path

    def Touch(self, kind, points):
        """kind: "touchStart", "touchMove", "touchEnd"; points: [(x, y)] in CSS pixels of the page."""
        self.Send("Input.dispatchTouchEvent", {
            "type": kind,
            "touchPoints": [{"x": x, "y": y, "id": i, "radiusX": 4, "radiusY": 4, "force": 1}
                            for i, (x, y) in enumerate(points)]})

    def CanvasRect(self):
        """The canvas's box in CSS pixels and its drawing size in device pixels."""
        return self.Eval("(() => { const c = document.getElementById('canvas'); const r = c.getBoundingClientRect();"
                         " return {left: r.left, top: r.top, width: r.width, height: r.height,"
                         " pixelWidth: c.width, pixelHeight: c.height}; })()")

    def ScreenToPage(self, point, screen):
        """A point in the game's screen pixels (origin bottom-left) as CSS pixels of the page. The game's
        screen is shown as large as it fits in the canvas, centred (all of it when the shapes agree)."""
        r = self.CanvasRect()
        scale = min(r["width"] / screen[0], r["height"] / screen[1])
        left = r["left"] + (r["width"] - screen[0] * scale) / 2
        top = r["top"] + (r["height"] - screen[1] * scale) / 2
        return (left + point[0] * scale, top + (screen[1] - point[1]) * scale)

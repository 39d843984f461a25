"""scripts/serve-web and app/web/finish_site.py on a small site folder of their own (no browser)."""

import gzip
import http.client
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SERVE = os.path.join(REPO, "scripts", "serve-web")
FINISH = os.path.join(REPO, "app", "web", "finish_site.py")


def MakeSite(folder):
    files = {
        "index.html": b"<!doctype html><title>t</title>",
        "ropebowl.js": b"var x = 1;\n" * 200,
        "ropebowl.wasm": b"\0asm\1\0\0\0" + bytes(range(256)) * 40,
        "ropebowl.data": b"content " * 500,
        "manifest.webmanifest": b'{"name": "t"}',
        "icons/a.png": b"\x89PNG not really",
    }
    for name, data in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    return files


class ServeWeb(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="ropebowl-serve-%d-" % os.getpid())
        cls.site = os.path.join(cls.root, "site")
        cls.files = MakeSite(cls.site)
        with open(os.path.join(cls.root, "secret.txt"), "w") as f:
            f.write("outside the site")
        os.symlink(os.path.join(cls.root, "secret.txt"), os.path.join(cls.site, "link.txt"))
        cls.server = subprocess.Popen([sys.executable, SERVE, "--port", "0", "--site", cls.site, "--quiet"],
                                      stdout=subprocess.PIPE, text=True)
        line = cls.server.stdout.readline()
        assert line.startswith("serve-web: http://127.0.0.1:"), line
        cls.port = int(line.rsplit(":", 1)[1].strip("/\n"))

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait()
        cls.server.stdout.close()
        shutil.rmtree(cls.root)

    def Get(self, path, headers=None, method="GET"):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        connection.request(method, path, headers=headers or {})
        response = connection.getresponse()
        body = response.read()
        connection.close()
        return response, body

    def test_files_go_out_with_their_web_types(self):
        cases = [
            ("/", "text/html; charset=utf-8", "index.html"),
            ("/?autoplay=4", "text/html; charset=utf-8", "index.html"),
            ("/ropebowl.wasm", "application/wasm", "ropebowl.wasm"),
            ("/ropebowl.js", "text/javascript; charset=utf-8", "ropebowl.js"),
            ("/ropebowl.data", "application/octet-stream", "ropebowl.data"),
            ("/manifest.webmanifest", "application/manifest+json", "manifest.webmanifest"),
            ("/icons/a.png", "image/png", "icons/a.png"),
        ]
        for path, kind, name in cases:
            with self.subTest(path=path):
                response, body = self.Get(path)
                self.assertEqual(response.status, 200)
                self.assertEqual(response.getheader("Content-Type"), kind)
                self.assertEqual(body, self.files[name])

    def test_every_answer_keeps_the_page_cross_origin_isolated(self):
        first, _ = self.Get("/")
        for path, headers in [("/", {}), ("/ropebowl.wasm", {"Accept-Encoding": "gzip"}), ("/icons/a.png", {}),
                              ("/", {"If-None-Match": first.getheader("ETag")})]:
            with self.subTest(path=path, headers=headers):
                response, _ = self.Get(path, headers)
                self.assertIn(response.status, (200, 304))
                self.assertEqual(response.getheader("Cross-Origin-Opener-Policy"), "same-origin")
                self.assertEqual(response.getheader("Cross-Origin-Embedder-Policy"), "require-corp")
                self.assertEqual(response.getheader("Cross-Origin-Resource-Policy"), "same-origin")

    def test_gzip_only_when_accepted_and_worth_it(self):
        response, body = self.Get("/ropebowl.wasm", {"Accept-Encoding": "gzip, br"})
        self.assertEqual(response.getheader("Content-Encoding"), "gzip")
        self.assertLess(len(body), len(self.files["ropebowl.wasm"]))
        self.assertEqual(gzip.decompress(body), self.files["ropebowl.wasm"])
        response, body = self.Get("/icons/a.png", {"Accept-Encoding": "gzip"})
        self.assertIsNone(response.getheader("Content-Encoding"))
        self.assertEqual(body, self.files["icons/a.png"])

    def test_nothing_outside_the_site_and_no_listings(self):
        for path in ["/../secret.txt", "/..%2fsecret.txt", "/icons/..%2f..%2fsecret.txt", "/link.txt", "/icons/",
                     "/missing.js", "/%00index.html"]:
            with self.subTest(path=path):
                response, body = self.Get(path)
                self.assertEqual(response.status, 404)
                self.assertNotIn(b"outside the site", body)

    def test_unchanged_file_is_not_sent_again_and_a_rewritten_one_is(self):
        first, _ = self.Get("/ropebowl.js")
        for headers in [{"If-None-Match": first.getheader("ETag")},
                        {"If-Modified-Since": first.getheader("Last-Modified")}]:
            again, body = self.Get("/ropebowl.js", headers)
            self.assertEqual((again.status, body), (304, b""), headers)
        # A new build within the same second: the tag tells it apart.
        path = os.path.join(self.site, "ropebowl.js")
        stat = os.stat(path)
        with open(path, "ab") as f:
            f.write(b"//")
        os.utime(path, ns=(stat.st_atime_ns, stat.st_mtime_ns + 1000))
        self.files["ropebowl.js"] += b"//"
        changed, body = self.Get("/ropebowl.js", {"If-None-Match": first.getheader("ETag"),
                                                  "If-Modified-Since": first.getheader("Last-Modified")})
        self.assertEqual((changed.status, body), (200, self.files["ropebowl.js"]))
        head, body = self.Get("/ropebowl.js", method="HEAD")
        self.assertEqual((head.status, body), (200, b""))
        self.assertEqual(int(head.getheader("Content-Length")), len(self.files["ropebowl.js"]))

    def test_bad_start_says_what_is_wrong(self):
        empty = os.path.join(self.root, "empty")
        os.makedirs(empty, exist_ok=True)
        cases = [(["--site", empty], 1, "has no index.html"),
                 (["--site", self.site, "--port", "70000"], 2, "--port 70000"),
                 (["--site", self.site, "--cert", "c.pem"], 2, "--cert and --key go together")]
        for args, code, message in cases:
            with self.subTest(args=args):
                run = subprocess.run([sys.executable, SERVE] + args, capture_output=True, text=True, timeout=30)
                self.assertEqual(run.returncode, code)
                self.assertIn(message, run.stderr)


class FinishSite(unittest.TestCase):
    def setUp(self):
        self.site = tempfile.mkdtemp(prefix="ropebowl-finish-%d-" % os.getpid())
        MakeSite(self.site)

    def tearDown(self):
        shutil.rmtree(self.site)

    def Finish(self):
        run = subprocess.run([sys.executable, FINISH, self.site], capture_output=True, text=True, timeout=120)
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(os.path.join(self.site, "sw.js")) as f:
            worker = f.read()
        version = worker.split('const kVersion = "', 1)[1].split('"', 1)[0]
        return worker, version

    def test_worker_caches_every_file_and_a_new_build_gets_a_new_version(self):
        worker, version = self.Finish()
        for name in ["index.html", "ropebowl.js", "ropebowl.wasm", "ropebowl.data", "manifest.webmanifest",
                     "icons/a.png", "icons/icon-192.png", "icons/icon-512.png", "icons/icon.svg"]:
            self.assertIn('"%s"' % name, worker)
        self.assertNotIn('"sw.js"', worker)
        self.assertNotIn("@FILES@", worker)
        self.assertEqual(self.Finish()[1], version, "the same files must keep the version")
        with open(os.path.join(self.site, "ropebowl.wasm"), "ab") as f:
            f.write(b"\1")
        self.assertNotEqual(self.Finish()[1], version, "a changed file must change the version")

    def test_icons_are_pngs_of_their_size(self):
        self.Finish()
        for name, size in [("icon-192.png", 192), ("icon-512.png", 512), ("icon-180.png", 180),
                           ("icon-maskable-512.png", 512)]:
            with open(os.path.join(self.site, "icons", name), "rb") as f:
                head = f.read(24)
            self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n", name)
            self.assertEqual((int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")), (size, size))

    def test_a_folder_without_a_page_is_an_error(self):
        os.remove(os.path.join(self.site, "index.html"))
        run = subprocess.run([sys.executable, FINISH, self.site], capture_output=True, text=True, timeout=120)
        self.assertEqual(run.returncode, 1)
        self.assertIn("has no index.html", run.stderr)


if __name__ == "__main__":
    unittest.main()

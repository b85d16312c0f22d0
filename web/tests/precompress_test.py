#!/usr/bin/env python3
"""The compressed copies of the site's files (web/precompress.py) on a small folder of its own: which
files get them, that they hold their file and carry its time, that a second run changes nothing, and
that a changed file gets new copies and a file gone loses its own."""

import gzip
import os
import subprocess
import sys
import tempfile
import unittest

PRECOMPRESS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "precompress.py")

SCRIPT = b"'use strict';\nfunction game() { return 42; }\n" * 50
FILES = {
    "game.js": SCRIPT,
    "index.html": b"<!DOCTYPE html>\n<title>games</title>\n" * 20,
    "sub/game.wasm": b"\0asm\1\0\0\0" + bytes(4000),
    "picture.png": b"\x89PNG\r\n\x1a\n" + bytes(4000),  # Already compressed by its kind: left alone.
    "tiny.css": b"a{}",  # Its copies would be larger than it.
    "notes.bin": bytes(4000),  # Not of a kind that is sent compressed.
}


def run(folder):
    return subprocess.run([sys.executable, PRECOMPRESS, folder], capture_output=True, text=True, timeout=60)


def read(path):
    with open(path, "rb") as file:
        return file.read()


def unbrotli(path):
    return subprocess.run(["brotli", "-d", "-c", path], capture_output=True, check=True).stdout


class Precompress(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="precompress-test-")
        self.root = self.folder.name
        for name, content in FILES.items():
            os.makedirs(os.path.dirname(os.path.join(self.root, name)), exist_ok=True)
            with open(os.path.join(self.root, name), "wb") as file:
                file.write(content)
        # Left from a file that has gone, and a temporary copy from a build that was stopped.
        for name in ("gone.js.gz", "gone.js.br", "game.js.gz.tmp"):
            with open(os.path.join(self.root, name), "wb") as file:
                file.write(b"old")

    def tearDown(self):
        self.folder.cleanup()

    def path(self, name):
        return os.path.join(self.root, name)

    def assertCopies(self, name, content):
        stamp = os.stat(self.path(name)).st_mtime_ns
        for suffix, decode in ((".gz", lambda path: gzip.decompress(read(path))), (".br", unbrotli)):
            copy = self.path(name + suffix)
            self.assertTrue(os.path.isfile(copy), f"{name}{suffix} is missing")
            self.assertEqual(decode(copy), content, f"{name}{suffix} does not hold {name}")
            self.assertEqual(os.stat(copy).st_mtime_ns, stamp, f"{name}{suffix} does not carry {name}'s time")

    def test_copies(self):
        result = run(self.root)
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        for name in ("game.js", "index.html", "sub/game.wasm"):
            self.assertCopies(name, FILES[name])
        every = sorted(os.path.relpath(os.path.join(folder, name), self.root)
                       for folder, _, names in os.walk(self.root) for name in names)
        expected = sorted(list(FILES) + [f"{name}{suffix}" for name in ("game.js", "index.html", "sub/game.wasm")
                                         for suffix in (".gz", ".br")])
        self.assertEqual(every, expected, "copies of the wrong files, or left-overs kept")
        # The gzip copy has neither a name nor a time in it.
        self.assertEqual(read(self.path("game.js.gz"))[3:10], b"\0\0\0\0\0\2\3")

        # Run again: nothing is written.
        before = {name: os.stat(self.path(name)) for name in every}
        self.assertEqual(run(self.root).returncode, 0)
        for name, status in before.items():
            after = os.stat(self.path(name))
            self.assertEqual((after.st_ino, after.st_mtime_ns), (status.st_ino, status.st_mtime_ns),
                             f"{name} was written again though nothing changed")

    def test_a_changed_file_gets_new_copies(self):
        self.assertEqual(run(self.root).returncode, 0)
        first = read(self.path("game.js.br"))
        # Rebuilt to the same size within the same second: its time alone tells.
        changed = SCRIPT.replace(b"42", b"43")
        stamp = os.stat(self.path("game.js")).st_mtime_ns
        with open(self.path("game.js"), "wb") as file:
            file.write(changed)
        os.utime(self.path("game.js"), ns=(stamp + 1000, stamp + 1000))
        os.unlink(self.path("index.html"))
        self.assertEqual(run(self.root).returncode, 0)
        self.assertCopies("game.js", changed)
        self.assertNotEqual(read(self.path("game.js.br")), first)
        self.assertFalse(os.path.exists(self.path("index.html.gz")) or os.path.exists(self.path("index.html.br")),
                         "the copies of a file that has gone are kept")

    def test_not_a_folder(self):
        result = run(self.path("missing"))
        self.assertEqual(result.returncode, 2)
        self.assertIn("Usage: web/precompress.py SITE_FOLDER", result.stderr)


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""Measures the games as programs: processor use while they wait, peak memory, time to the first
picture and, for blokaz3d, the time from a key on its terminal to the changed picture on the screen.

Each game runs on a pseudo-terminal in its working folder under the build tree. Pictures are read
back from a virtual X server this script starts itself. Prints one JSON object of figures."""
import ctypes
import json
import os
import pty
import select
import signal
import statistics
import subprocess
import sys
import threading
import time

CLK_TCK = os.sysconf("SC_CLK_TCK")
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tools"))
import game_scripts  # noqa: E402

# The games, as games.cmake lists them, and from each one's scripts.json: the seconds to let it reach the
# place where it waits for a key (a title may run for seconds), and what it asks on the terminal before
# it draws, with the answers a player would type at once.
GAMES = game_scripts.names()
SETTLE = {name: game_scripts.scripts(name)["probe"]["settle_seconds"] for name in GAMES}
PROMPTS = {name: [(game_scripts.keys(q), game_scripts.keys(a)) for q, a in
                  game_scripts.scripts(name)["probe"].get("prompts", [])] for name in GAMES}


class Game:
    """One game on its own pseudo-terminal; its output is read and dropped so it never blocks."""

    def __init__(self, build, name, display=None, args=()):
        self.master, slave = pty.openpty()
        env = dict(os.environ)
        env["SDL_AUDIODRIVER"] = "dummy"
        if display is None:
            env["SDL_VIDEODRIVER"] = "dummy"
            env.pop("DISPLAY", None)
        else:
            env.pop("SDL_VIDEODRIVER", None)
            env["DISPLAY"] = display
        cwd = os.path.join(build, "run", name)
        self.started = time.monotonic()
        self.process = subprocess.Popen([os.path.join(build, name, name), *args], stdin=slave, stdout=slave,
                                        stderr=slave, cwd=cwd, env=env, start_new_session=True)
        os.close(slave)
        self.output = bytearray()
        self.reader = threading.Thread(target=self._drain, daemon=True)
        self.reader.start()

    def _drain(self):
        while True:
            try:
                ready, _, _ = select.select([self.master], [], [], 0.2)
                if ready:
                    data = os.read(self.master, 65536)
                    if not data:
                        return
                    self.output += data[-4096:]
            except OSError:
                return
            if self.process.poll() is not None:
                return

    def send(self, data):
        os.write(self.master, data)

    def wait_for(self, text, limit=5.0):
        """True once the game has written text to its terminal."""
        end = time.monotonic() + limit
        while time.monotonic() < end and self.alive():
            if text in self.output:
                return True
            time.sleep(0.001)
        return text in self.output

    def cpu_seconds(self):
        with open(f"/proc/{self.process.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / CLK_TCK  # utime, stime

    def peak_rss_mb(self):
        with open(f"/proc/{self.process.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024.0
        return float("nan")

    def alive(self):
        return self.process.poll() is None

    def stop(self):
        if self.alive():
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(3)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        try:
            os.close(self.master)
        except OSError:
            pass


class XServer:
    """A virtual X server of our own, and pictures read back from its windows."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                                         "-nolisten", "tcp"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                      ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                      ctypes.POINTER(ctypes.c_uint)]
        self.x.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong)] + \
            [ctypes.POINTER(ctypes.c_int)] * 2 + [ctypes.POINTER(ctypes.c_uint)] * 4
        self.x.XGetImage.restype = ctypes.c_void_p
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        # Windows come and go while we look; an X error must not end the script.
        self.handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        self.x.XSetErrorHandler(self.handler)
        self.dpy = self.x.XOpenDisplay(self.display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open " + self.display)
        self.root = self.x.XDefaultRootWindow(self.dpy)

    def windows(self):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, n = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.x.XQueryTree(self.dpy, self.root, ctypes.byref(root), ctypes.byref(parent),
                                 ctypes.byref(children), ctypes.byref(n)):
            return []
        found = [children[i] for i in range(n.value)]
        if children:
            self.x.XFree(children)
        return found

    def size(self, window):
        root = ctypes.c_ulong()
        x, y = ctypes.c_int(), ctypes.c_int()
        w, h, b, d = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
        if not self.x.XGetGeometry(self.dpy, window, ctypes.byref(root), ctypes.byref(x), ctypes.byref(y),
                                   ctypes.byref(w), ctypes.byref(h), ctypes.byref(b), ctypes.byref(d)):
            return (0, 0)
        return (w.value, h.value)

    def grab(self, window, width, height, left=0, top=0):
        """The pixels of the window's part at left, top as bytes (rows of a stride), or None while it
        cannot be read (not mapped yet)."""
        image = self.x.XGetImage(self.dpy, window, left, top, width, height, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return None
        data = ctypes.c_void_p.from_address(image + 16).value
        stride = ctypes.c_int.from_address(image + 44).value
        pixels = ctypes.string_at(data, stride * height)
        self.x.XFree(data)
        self.x.XFree(image)
        return pixels

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        self.process.wait()


def game_window(xs, known, game, limit=5.0):
    """The window the game opened: a new top-level window of some size. None when none came."""
    end = time.monotonic() + limit
    while time.monotonic() < end and game.alive():
        for w in xs.windows():
            if w not in known:
                width, height = xs.size(w)
                if width > 100 and height > 100:
                    return w, width, height
        time.sleep(0.002)
    return None


def first_picture_ms(build, xs, name):
    """From the program's start to the first time its window shows anything but black; a game that
    asks first on its terminal gets its answers as soon as each question is there."""
    known = set(xs.windows())
    game = Game(build, name, xs.display)
    try:
        for prompt, answer in PROMPTS.get(name, []):
            if not game.wait_for(prompt):
                return float("nan")
            game.send(answer)
        found = game_window(xs, known, game)
        if found is None:
            return float("nan")
        window, width, height = found
        end = time.monotonic() + 5
        while time.monotonic() < end:
            pixels = xs.grab(window, width, height)
            now = time.monotonic()
            if pixels is not None and pixels.count(0) != len(pixels):
                return (now - game.started) * 1000
            time.sleep(0.001)
        return float("nan")
    finally:
        game.stop()


def common_prefix(a, b):
    """The length of the longest common prefix of two byte strings, by halving."""
    lo, hi = 0, min(len(a), len(b))
    while lo < hi:
        mid = (lo + hi + 1) // 2
        if a[:mid] == b[:mid]:
            lo = mid
        else:
            hi = mid - 1
    return lo


def changed_box(before, after, width, height):
    """The smallest (left, top, width, height) holding every pixel that differs, or None."""
    stride = len(before) // height
    rows = [y for y in range(height) if before[y * stride:(y + 1) * stride] != after[y * stride:(y + 1) * stride]]
    if not rows:
        return None
    left, right = width, 0
    for y in rows:
        a, b = before[y * stride:y * stride + width * 4], after[y * stride:y * stride + width * 4]
        left = min(left, common_prefix(a, b) // 4)
        right = max(right, width - common_prefix(a[::-1], b[::-1]) // 4)
    return (left, rows[0], max(1, right - left), rows[-1] + 1 - rows[0])


def key_to_picture(build, xs, trials, gap):
    """blokaz3d: arrow keys in turn (right, left), each sent gap seconds (and 0 to 9 ms) after the one
    before, move the block; for each, the time until the window shows the move (ms). Within 150 ms a terminal's
    key still counts as held, so at 60 ms apart each new key replaces a held one.

    A whole grab takes about 2 ms; the key's answer is watched in the part of the window the previous
    move changed (the block goes back and forth), while the picture has not changed since."""
    known = set(xs.windows())
    game = Game(build, "blokaz3d", xs.display)
    times = []
    try:
        found = game_window(xs, known, game)
        if found is None:
            return times
        window, width, height = found
        time.sleep(SETTLE["blokaz3d"])
        game.send(b" ")
        time.sleep(1.0)
        sent = time.monotonic()
        box = after = None
        for i in range(trials):
            # The block also falls a step every 1.5 s: send the key only into a still picture, so that
            # a step is seldom taken for the key's answer. The last 10 ms before the key show it still.
            # The keys' spacing spreads over the game's 10 ms loop, so that they meet it in every phase.
            due = sent + gap + 0.001 * (i * 7 % 10)
            time.sleep(max(0.0, due - 0.01 - time.monotonic()))
            before = xs.grab(window, width, height)
            if before != after:
                box = None  # Changed since the last move (a step, a new block): watch it all.
            for _ in range(50):
                time.sleep(max(0.005, min(0.01, due - time.monotonic())))
                now_pixels = xs.grab(window, width, height)
                if now_pixels == before:
                    break
                before, box = now_pixels, None
            watched = box or (0, 0, width, height)
            start_pixels = before if box is None else xs.grab(window, watched[2], watched[3], watched[0], watched[1])
            game.send(b"\x1b[C" if i % 2 == 0 else b"\x1b[D")
            sent = start = time.monotonic()
            while True:
                time.sleep(0.0002)  # Grabs back to back would hold up the server's drawing of the move.
                now = time.monotonic()
                if xs.grab(window, watched[2], watched[3], watched[0], watched[1]) != start_pixels:
                    times.append((now - start) * 1000)
                    break
                if now - start > 0.25:  # No change seen: counted as a late picture.
                    times.append(250.0)
                    break
            if times[-1] == 250.0:
                box = None
                continue
            time.sleep(0.005)  # The whole move drawn, then where it was, for the next key.
            after = xs.grab(window, width, height)
            box = changed_box(before, after, width, height) if after is not None and before is not None else None
    finally:
        game.stop()
    return times


def idle_and_memory(build, display, seconds):
    """Processor use of every game waiting at its intro, and of blokaz3d's running game loop, all at
    once; and each one's peak resident memory."""
    games = {name: Game(build, name, display) for name in GAMES}
    games["blokaz3d-loop"] = Game(build, "blokaz3d", display)
    try:
        time.sleep(max(SETTLE.values()))
        games["blokaz3d-loop"].send(b" ")
        time.sleep(1.0)
        start = {name: g.cpu_seconds() for name, g in games.items() if g.alive()}
        began = time.monotonic()
        time.sleep(seconds)
        spent = time.monotonic() - began
        result = {}
        for name, g in games.items():
            if name in start and g.alive():
                result[name] = {"cpu_percent": 100.0 * (g.cpu_seconds() - start[name]) / spent,
                                "peak_rss_mb": g.peak_rss_mb()}
        return result
    finally:
        for g in games.values():
            g.stop()


def main():
    build = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
    figures = {}
    headless = idle_and_memory(build, None, 3.0)
    for name in GAMES:
        if name in headless:
            figures[f"memory_{name}"] = [headless[name]["peak_rss_mb"]]
    xs = XServer()
    try:
        quiet = idle_and_memory(build, xs.display, seconds)
        for name, values in quiet.items():
            figures[f"idle_{name}"] = [values["cpu_percent"]]
        for name in GAMES:
            figures[f"start_{name}"] = [first_picture_ms(build, xs, name) for _ in range(5)]
        figures["key_to_picture_60ms"] = key_to_picture(build, xs, 200, 0.06)
        figures["key_to_picture_200ms"] = key_to_picture(build, xs, 150, 0.2)
    finally:
        xs.stop()
    json.dump(figures, sys.stdout)
    print()


if __name__ == "__main__":
    main()

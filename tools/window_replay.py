#!/usr/bin/env python3
"""Records a short session the way a player plays it, in a pseudo-terminal of its own with a real
window on the X display, and checks that its replay, headless and with no input, ends on the same
pictures and writes the same console text with status 0.

  window_replay.py GAME PROGRAM RUNDIR

Run it under a virtual X server (xvfb-run): DISPLAY must be set. Each run starts in a fresh copy of
RUNDIR, so the recording and the replay find the same files and cannot change the build's own."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import game_scripts
from game_terminal import ENTER, GameTerminal, describe, in_raw_mode, \
    working_folder

START_SECONDS = 45.0  # From exec to raw mode, on a busy machine.
STEP_SECONDS = 60.0  # The longest wait for a step's text, hivegrid's and skyraid's titles included.
END_SECONDS = 60.0  # From the last key to the end, skyraid's closing screen included.
REPLAY_SECONDS = 60.0
KEY_PAUSE = 0.08  # Between two keys of a step, as a quick player types.
SETTLE = 0.2  # Without new output after a step's text: the page is out and the game reads.

# A session is a list of steps, from the game's scripts.json: (text to wait for since the previous
# step, or None; keys; line). The text is the last a page writes before the game reads, so that nothing
# but the echo follows. A line step types its keys as a line the game reads with the kit's line editor;
# the kit echoes it, so its echo stands at the place in the terminal's output where it was typed. Steps
# without text go at once: the kit queues keys from the start (an intro's included), and a game that
# polls takes them at its own pace, so they need no waiting beyond the pause between keys.
def session(game):
    steps = game_scripts.scripts(game).get("window_replay", {}).get("steps")
    if not steps:
        raise SystemExit("window_replay %s: its scripts.json has no window_replay steps" % game)
    return [(None if text is None else game_scripts.keys(text), game_scripts.keys(keys), bool(line))
            for text, keys, line in steps]


class Terminal(GameTerminal):
    """The game on a pseudo-terminal as its controlling terminal, as a shell starts it, and all it
    wrote there."""

    def __init__(self, program, folder, env, log_path):
        super().__init__(program, folder, env, log_path)
        self.output = bytearray()

    def drain(self):
        self.output += self.read_new()

    def wait_for(self, test, seconds):
        limit = time.monotonic() + seconds
        while time.monotonic() < limit:
            self.drain()
            if test():
                return True
            if self.poll() is not None:
                self.drain()
                return test()
            time.sleep(0.01)
        return False

    def settle(self):
        seen = len(self.output)
        while self.poll() is None:
            time.sleep(SETTLE)
            self.drain()
            if len(self.output) == seen:
                return
            seen = len(self.output)

    def close(self):
        self.kill()
        self.drain()  # What it wrote before it ended is still in the terminal.
        super().close()


def split_keys(keys):
    """The keys one by one, an arrow's escape sequence as one key."""
    out, i = [], 0
    while i < len(keys):
        n = 3 if keys[i:i + 2] == b"\x1b[" else 1
        out.append(keys[i:i + n])
        i += n
    return out


def record(game, program, folder, recording, snapshots):
    env = dict(os.environ, SDL_AUDIODRIVER="dummy", GAMEKIT_RECORD=recording,
               GAMEKIT_SNAPSHOT_DIR=snapshots, TERM="xterm")
    env.pop("SDL_VIDEODRIVER", None)
    term = Terminal(program, folder, env, os.path.join(os.path.dirname(recording), "recorded-stderr.txt"))
    echoes = []  # (place in the output, the echo there)
    started = time.monotonic()
    try:
        if not term.wait_for(lambda: in_raw_mode(term.slave), START_SECONDS):
            return None, "never reached raw mode (%s)" % describe(term.status), 0
        mark = 0
        for text, keys, line in session(game):
            if text is not None and not term.wait_for(lambda: text in term.output[mark:], STEP_SECONDS):
                return None, "waited in vain for %r (%s); the terminal showed:\n%s" % (
                    text, describe(term.status), term.output[mark:].decode(errors="replace")), 0
            if text is not None:
                term.settle()
            mark = len(term.output)
            if line:
                # The kit's line editor writes LF, which the terminal turns into CR LF.
                echoes.append((mark, keys + b"\r\n"))
                keys += ENTER
            for key in split_keys(keys):
                os.write(term.master, key)
                time.sleep(KEY_PAUSE)
        if not term.wait_for(lambda: False, END_SECONDS) and term.status is None:
            return None, "still running %.0f s after the last key; the terminal showed:\n%s" % (
                END_SECONDS, term.output[-2000:].decode(errors="replace")), 0
        seconds = time.monotonic() - started
        if not os.WIFEXITED(term.status) or os.WEXITSTATUS(term.status) != 0:
            return None, "the recording run ended with %s" % describe(term.status), seconds
        output = bytes(term.output)
    finally:
        term.close()
    # The echo of a typed line is the player's own keys shown back, written only when the input is
    # a terminal; it must stand where its line was typed. The replay reads no terminal, but echoes
    # what the recorded one showed, so its text must hold the same echoes.
    for place, echo in echoes:
        if output[place:place + len(echo)] != echo:
            return None, "the echo of %r is not where it was typed: %r" % (
                echo, output[place:place + len(echo) + 40]), seconds
    return output.replace(b"\r\n", b"\n"), None, seconds


def replay(program, folder, recording, snapshots):
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", GAMEKIT_REPLAY=recording,
               GAMEKIT_SNAPSHOT_DIR=snapshots)
    env.pop("GAMEKIT_RECORD", None)
    started = time.monotonic()
    with open(os.devnull, "rb") as nothing:
        run = subprocess.run([program], stdin=nothing, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             cwd=folder, env=env, timeout=REPLAY_SECONDS, check=False)
    return run, time.monotonic() - started


def pictures(folder):
    names = sorted(n for n in os.listdir(folder) if n.endswith(".png"))
    result = []
    for name in names:
        with open(os.path.join(folder, name), "rb") as f:
            result.append((name, f.read()))
    return result


def first_difference(a, b):
    at = next((i for i in range(min(len(a), len(b))) if a[i] != b[i]), min(len(a), len(b)))
    return "at byte %d: recorded %r, replayed %r" % (at, a[max(0, at - 40):at + 40],
                                                     b[max(0, at - 40):at + 40])


def check(game, program, rundir):
    if not os.environ.get("DISPLAY"):
        print("window_replay %s: DISPLAY is not set; run it under xvfb-run" % game)
        return False
    scratch = tempfile.mkdtemp(prefix="window-replay-%s-" % game)
    recording = os.path.join(scratch, "session.rec")
    shots = {side: os.path.join(scratch, "snapshots-" + side) for side in ("recorded", "replayed")}
    for folder in shots.values():
        os.mkdir(folder)
    failures = []
    text, problem, recorded_seconds = record(game, program,
                                             working_folder(game, rundir, os.path.join(scratch, "a")),
                                             recording, shots["recorded"])
    if problem:
        failures.append("recording: " + problem)
    else:
        run, replay_seconds = replay(program, working_folder(game, rundir, os.path.join(scratch, "b")),
                                     recording, shots["replayed"])
        if run.returncode != 0:
            failures.append("the replay ended with status %d: %s" %
                            (run.returncode, run.stderr.decode(errors="replace")))
        if run.stdout != text:
            failures.append("the replay's console text differs " + first_difference(text, run.stdout))
        recorded, replayed = pictures(shots["recorded"]), pictures(shots["replayed"])
        if not recorded:
            failures.append("the recording run left no picture")
        elif [n for n, _ in recorded] != [n for n, _ in replayed]:
            failures.append("pictures: recorded %s, replayed %s" % ([n for n, _ in recorded],
                                                                    [n for n, _ in replayed]))
        elif recorded != replayed:
            failures.append("the replay ends on another picture")
        print("window_replay %s: recorded in %.1f s, replayed in %.2f s, %d bytes of console text" %
              (game, recorded_seconds, replay_seconds, len(text)))
    print("window_replay %s: %s" % (game, "FAILED" if failures else "same text and picture"))
    for f in failures:
        print("  " + f)
    if failures:
        print("  files kept in " + scratch)
    else:
        shutil.rmtree(scratch, ignore_errors=True)
    return not failures


def main(argv):
    if len(argv) != 4 or argv[1] not in game_scripts.names():
        print(__doc__, file=sys.stderr)
        return 2
    return 0 if check(argv[1], os.path.abspath(argv[2]), os.path.abspath(argv[3])) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))

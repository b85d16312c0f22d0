#!/usr/bin/env python3
"""Plays a game headless in a pseudo-terminal of its own, with random keys, and checks that it never
crashes, never stops answering, reports no sanitizer fault or leak, and leaves the terminal exactly as
it found it. A second mode ends the game by signals, a crash and the end of piped input instead.

  soak.py soak GAME PROGRAM RUNDIR SECONDS [SEED]
  soak.py signals GAME PROGRAM RUNDIR

Each run starts the program in a copy of RUNDIR (its data files), so a run cannot damage them."""

import hashlib
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import game_scripts
from game_terminal import ENTER, GameTerminal, describe, in_raw_mode, \
    terminal_state, working_folder

# The longest a game may go without showing anything new (terminal output or a changed picture)
# while keys keep coming. Every game's longest designed pause (title animations, the final pages)
# is well below it, even under a sanitizer.
HANG_SECONDS = 20.0
SNAPSHOT_EVERY = 2.0
START_SECONDS = 45.0  # From exec to raw mode (after a title animation), a busy sanitizer build included.
END_SECONDS = 15.0  # From a signal or the last key to the process's end.

SANITIZER_MARKS = (b"ERROR: AddressSanitizer", b"ERROR: LeakSanitizer", b"runtime error:",
                   b"WARNING: ThreadSanitizer", b"ERROR: ThreadSanitizer")

# (weight, key) per game, towards the keys each game uses, from its scripts.json; the rare keys that
# leave the program keep runs short enough that every soak sees many starts and ends. A game that reads
# typed lines has weighted lines instead: menu choices, columns, stray words, empty lines; "C" stands
# for a random column and "W" for a random word.
#
# Its probes: keys that every screen of the game answers (a page that waits for one key, the end of a
# game), sent in turn once half the hang time has passed without anything new: a player who presses
# what the screen asks for must see it answer.
def soak_table(game):
    table = game_scripts.scripts(game).get("soak")
    if not isinstance(table, dict) or not table.get("probes") or not (table.get("keys") or table.get("lines")):
        raise SystemExit("%s: its scripts.json has no soak keys (or lines) and probes" % game)
    return {"keys": [(w, game_scripts.keys(k)) for w, k in table.get("keys", [])],
            "lines": [(w, game_scripts.keys(k)) for w, k in table.get("lines", [])],
            "probes": [game_scripts.keys(k) for k in table["probes"]]}


def weighted(rng, table):
    total = sum(w for w, _ in table)
    pick = rng.uniform(0, total)
    for w, item in table:
        pick -= w
        if pick <= 0:
            return item
    return table[-1][1]


def next_input(rng, table):
    if not table["lines"]:
        return weighted(rng, table["keys"])
    line = weighted(rng, table["lines"])
    if line == b"C":
        line = str(rng.randint(1, 7)).encode()
    elif line == b"W":
        line = bytes(rng.choice(b"abcxyz jn") for _ in range(rng.randint(1, 12)))
    return line + ENTER


class Run(GameTerminal):
    """One start of the program headless, its terminal and its stderr log."""

    def __init__(self, program, folder, snapshots, log_path):
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy",
                   GAMEKIT_SNAPSHOT_DIR=snapshots, TERM="xterm")
        super().__init__(program, folder, env, log_path)
        self.output = 0

    def drain(self):
        """Reads what the program wrote to the terminal; the number of new bytes."""
        got = len(self.read_new())
        self.output += got
        return got

    def wait(self, seconds):
        limit = time.monotonic() + seconds
        while self.poll() is None and time.monotonic() < limit:
            self.drain()
            time.sleep(0.02)
        return self.status

    def wait_raw(self):
        limit = time.monotonic() + START_SECONDS
        while time.monotonic() < limit:
            self.drain()
            if self.poll() is not None:
                return False
            if in_raw_mode(self.slave):
                return True
            time.sleep(0.01)
        return False

    def write(self, data):
        try:
            os.write(self.master, data)
        except BlockingIOError:
            pass  # The program is not reading: the hang check sees it.

    def faults(self):
        """What is wrong once the program has ended: sanitizer reports, and a changed terminal."""
        problems = []
        with open(self.log_path, "rb") as f:
            log = f.read()
        for mark in SANITIZER_MARKS:
            if mark in log:
                at = log.index(mark)
                problems.append("sanitizer: " + log[max(0, at - 200):at + 1500].decode(errors="replace"))
                break
        if terminal_state(self.slave) != self.before:
            problems.append("the terminal was left changed: %r, was %r" % (terminal_state(self.slave),
                                                                          self.before))
        return problems


def picture_digest(snapshots):
    names = sorted(n for n in os.listdir(snapshots) if n.endswith(".png"))
    if not names:
        return None
    with open(os.path.join(snapshots, names[-1]), "rb") as f:
        digest = hashlib.sha1(f.read()).hexdigest()
    for n in names[:-1]:  # Only the newest one is compared.
        os.remove(os.path.join(snapshots, n))
    return digest


def stacks(pid, scratch, start):
    """Where the threads of a program that stopped answering are, when gdb is at hand."""
    gdb = shutil.which("gdb")
    if gdb is None:
        return ""
    path = os.path.join(scratch, "stacks-%d.txt" % start)
    with open(path, "w") as out:
        subprocess.run([gdb, "-p", str(pid), "-batch", "-ex", "thread apply all bt"], stdout=out,
                       stderr=subprocess.STDOUT, timeout=120, check=False)
    return "; its threads: " + path


def soak(game, program, rundir, seconds, seed):
    table = soak_table(game)
    probes = table["probes"]
    rng = random.Random(seed)
    scratch = tempfile.mkdtemp(prefix="soak-%s-" % game)
    folder = working_folder(game, rundir, scratch)
    snapshots = os.path.join(scratch, "snapshots")
    os.mkdir(snapshots)
    end = time.monotonic() + seconds
    starts, keys, failures = 0, 0, []
    while time.monotonic() < end and not failures:
        starts += 1
        # Each start numbers its pictures from 001 again.
        for name in os.listdir(snapshots):
            os.remove(os.path.join(snapshots, name))
        run = Run(program, folder, snapshots, os.path.join(scratch, "stderr-%d.txt" % starts))
        try:
            if not run.wait_raw():
                failures.append("start %d: never reached raw mode (%s)" % (starts, describe(run.status)))
                break
            last_progress = time.monotonic()
            last_snapshot = 0.0
            digest = None
            probe = 0
            while run.poll() is None and time.monotonic() < end:
                if time.monotonic() - last_progress > HANG_SECONDS / 2:
                    run.write(probes[probe % len(probes)])
                    probe += 1
                else:
                    run.write(next_input(rng, table))
                keys += 1
                time.sleep(rng.uniform(0.005, 0.08))
                now = time.monotonic()
                if run.drain():
                    last_progress = now
                if now - last_snapshot >= SNAPSHOT_EVERY and run.poll() is None:
                    os.kill(run.pid, signal.SIGUSR1)
                    last_snapshot = now
                    d = picture_digest(snapshots)
                    if d is not None and d != digest:
                        digest = d
                        last_progress = now
                if now - last_progress > HANG_SECONDS:
                    failures.append("start %d: nothing new for %.0f s after %d keys%s" %
                                    (starts, HANG_SECONDS, keys, stacks(run.pid, scratch, starts)))
                    break
            if failures:
                break
            if run.poll() is None:
                # Time is up: a player closing the terminal's tab ends it the same way.
                os.kill(run.pid, signal.SIGTERM)
                if run.wait(END_SECONDS) is None:
                    failures.append("start %d: did not end %.0f s after SIGTERM" % (starts, END_SECONDS))
                    break
            elif not os.WIFEXITED(run.status) or os.WEXITSTATUS(run.status) != 0:
                failures.append("start %d: ended with %s" % (starts, describe(run.status)))
            failures += ["start %d: %s" % (starts, p) for p in run.faults()]
        finally:
            run.close()
    print("soak %s: %d starts, %d keys in %.0f s, seed %d: %s" %
          (game, starts, keys, seconds, seed, "FAILED" if failures else "no fault"))
    for f in failures:
        print("  " + f)
    if not failures:
        shutil.rmtree(scratch, ignore_errors=True)
    else:
        print("  logs kept in " + scratch)
    return not failures


# How each way of ending is delivered, and what the end must look like. Ctrl-C comes through the
# terminal's own signal key, twice in a row for the second case.
ENDINGS = [
    ("Ctrl-C", lambda run: run.write(b"\x03"), signal.SIGINT),
    ("Ctrl-C twice", lambda run: run.write(b"\x03\x03"), signal.SIGINT),
    ("SIGINT twice", lambda run: (os.kill(run.pid, signal.SIGINT), os.kill(run.pid, signal.SIGINT)),
     signal.SIGINT),
    ("SIGTERM", lambda run: os.kill(run.pid, signal.SIGTERM), signal.SIGTERM),
    ("SIGHUP", lambda run: os.kill(run.pid, signal.SIGHUP), signal.SIGHUP),
    ("crash", lambda run: os.kill(run.pid, signal.SIGSEGV), signal.SIGSEGV),
    ("SIGPIPE", lambda run: os.kill(run.pid, signal.SIGPIPE), signal.SIGPIPE),
    ("SIGUSR2", lambda run: os.kill(run.pid, signal.SIGUSR2), signal.SIGUSR2),
]


def piped_input_ends(program, folder, log_path):
    """A script piped into the game: once it is used up the game ends by itself, with status 0,
    whether it reads lines, waits for keys or polls. A problem, or None."""
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    with open(log_path, "wb") as log:
        game = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=log,
                                cwd=folder, env=env, restore_signals=True)
        game.stdin.write(b"x\n")
        game.stdin.close()
        try:
            status = game.wait(START_SECONDS + END_SECONDS)
        except subprocess.TimeoutExpired:
            game.kill()
            game.wait()
            return "piped input: still running %.0f s after its end" % (START_SECONDS + END_SECONDS)
    if status != 0:
        return "piped input: ended with status %d, not 0" % status
    return None


def signals(game, program, rundir):
    scratch = tempfile.mkdtemp(prefix="signals-%s-" % game)
    folder = working_folder(game, rundir, scratch)
    snapshots = os.path.join(scratch, "snapshots")
    os.mkdir(snapshots)
    failures = []
    # All endings at once, each in a terminal of its own: a game that takes long to reach its
    # first key read (a title animation) costs that time only once.
    runs = [Run(program, folder, snapshots, os.path.join(scratch, "stderr-%d.txt" % n))
            for n in range(len(ENDINGS))]
    try:
        for run, (name, deliver, expected) in zip(runs, ENDINGS):
            if not run.wait_raw():
                failures.append("%s: never reached raw mode (%s)" % (name, describe(run.status)))
                continue
            time.sleep(0.3)  # Into the game's own loop, past the start.
            deliver(run)
            if run.wait(END_SECONDS) is None:
                failures.append("%s: still running %.0f s later" % (name, END_SECONDS))
                continue
            # Under a sanitizer a crash is reported and ends with the sanitizer's own status.
            sanitized_crash = expected == signal.SIGSEGV and os.WIFEXITED(run.status)
            if not sanitized_crash and not (os.WIFSIGNALED(run.status) and
                                            os.WTERMSIG(run.status) == expected):
                failures.append("%s: ended with %s, not by %s" % (name, describe(run.status),
                                                                  expected.name))
            problems = run.faults()
            if expected == signal.SIGSEGV:  # The report of the crash we caused is expected.
                problems = [p for p in problems if not p.startswith("sanitizer:")]
            failures += ["%s: %s" % (name, p) for p in problems]
    finally:
        for run in runs:
            run.close()
    # On its own, after the others: it plays the game's start through, animations included.
    problem = piped_input_ends(program, folder, os.path.join(scratch, "stderr-piped.txt"))
    if problem:
        failures.append(problem)
    print("signals %s: %d endings and the end of piped input: %s" %
          (game, len(ENDINGS), "FAILED" if failures else "terminal restored"))
    for f in failures:
        print("  " + f)
    shutil.rmtree(scratch, ignore_errors=True)
    return not failures


def main(argv):
    argv = argv[:3] + [os.path.abspath(a) for a in argv[3:5]] + argv[5:]
    if len(argv) >= 6 and argv[1] == "soak":
        seed = int(argv[6]) if len(argv) > 6 else random.SystemRandom().randrange(1 << 31)
        return 0 if soak(argv[2], argv[3], argv[4], float(argv[5]), seed) else 1
    if len(argv) == 5 and argv[1] == "signals":
        return 0 if signals(argv[2], argv[3], argv[4]) else 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))

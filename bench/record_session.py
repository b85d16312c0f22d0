#!/usr/bin/env python3
"""Plays blokaz3d headless for five minutes of real time, as a player who keeps pressing keys, and
keeps the recording under bench/sessions/ for the replay benchmark: blokaz3d-five-minutes.rec, the
console text (.txt), the last picture (.png) and how long it took (.seconds). Run it again after a change to the game or the
recording format (a replay that is refused says so):

  bench/record_session.py BUILD_DIR

The keys are drawn from a fixed seed: moves, turns and drops about three times a second, now and then
Enter and space, which end a name on the score page and start the next game once the pit is full."""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(SOURCE, "tools"))
from headless_play import blokaz3d_folder, environment, type_keys  # noqa: E402

SESSION = os.path.join(SOURCE, "bench", "sessions", "blokaz3d-five-minutes")
SECONDS = 300.0
ARROWS = [b"\x1b[A", b"\x1b[B", b"\x1b[C", b"\x1b[D"]
KEYS = ARROWS * 3 + [b"4", b"5", b"6", b"7", b"8", b"9"] + [b"0"] * 4 + [b"\r", b" "]


def main():
    program = os.path.join(os.path.abspath(sys.argv[1]), "blokaz3d", "blokaz3d")
    folder = tempfile.mkdtemp(prefix="blokaz3d-session-")
    try:
        blokaz3d_folder(folder)
        recording = os.path.join(folder, "session.rec")
        shots = os.path.join(folder, "snapshots")
        os.makedirs(shots)
        env = environment(GAMEKIT_RECORD=recording, GAMEKIT_SNAPSHOT_DIR=shots)
        start = time.monotonic()
        game = subprocess.Popen([program], cwd=folder, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                env=env)
        # Read as it comes: a full pipe would hold the game up.
        output = []
        reader = threading.Thread(target=lambda: output.append(game.stdout.read()))
        reader.start()
        pick = random.Random(1994)
        type_keys(game.stdin, b" ")
        while time.monotonic() - start < SECONDS:
            wait = pick.uniform(0.15, 0.5)
            type_keys(game.stdin, pick.choice(KEYS), wait)
        # Leave: end a name being typed, quit the game, then the score page.
        type_keys(game.stdin, b"\rq")
        type_keys(game.stdin, b"\rq", 1)
        game.stdin.close()
        status = game.wait(timeout=60)
        reader.join()
        text = output[0]
        seconds = time.monotonic() - start
        if status != 0:
            sys.exit(f"blokaz3d ended with status {status}")
        shutil.copy(recording, SESSION + ".rec")
        shutil.copy(os.path.join(shots, "snapshot-001.png"), SESSION + ".png")
        with open(SESSION + ".txt", "wb") as f:
            f.write(text)
        with open(SESSION + ".seconds", "w") as f:
            f.write(f"{seconds:.1f}\n")
        print(f"recorded {seconds:.1f} s into {os.path.relpath(SESSION, SOURCE)}.rec")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()

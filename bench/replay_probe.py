#!/usr/bin/env python3
"""Measures how fast each game replays a recorded session headless, against the time the session
took when it was recorded. hivegrid and skyraid replay the sessions kept under their tests/sessions/
(their titles take too long to record each time), and a five-minute blokaz3d game is kept under
bench/sessions/ (bench/record_session.py makes it); the other games record a short session here
first, with piped keys, and replay that.

Usage: replay_probe.py BUILD_DIR RUNS   Prints one JSON object: recorded_<game> (seconds, one value)
and replay_<game> (seconds, one value a run)."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LIMIT = 120


def beginner_sweep():
    """To (1, 1), then ENTER on every cell of the beginner field, row by row, until a bee stings."""
    keys = "1" * 8 + "7" * 8
    for j in range(1, 10):
        along = "9" if j % 2 == 1 else "1"
        for step in range(1, 10):
            keys += "\r" + (along if step < 9 else "")
        keys += "3"
    return keys


def run(program, cwd, keys, setting):
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    for name in ("GAMEKIT_RECORD", "GAMEKIT_REPLAY", "GAMEKIT_REPLAY_SPEED", "GAMEKIT_SNAPSHOT_DIR"):
        env.pop(name, None)
    env.update(setting)
    start = time.monotonic()
    done = subprocess.run([program], cwd=cwd, input=keys.encode("latin-1"), stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, env=env, timeout=LIMIT)
    seconds = time.monotonic() - start
    if done.returncode != 0:
        raise RuntimeError(f"{program}: status {done.returncode}: {done.stderr.decode(errors='replace')}")
    return seconds


def empty_table():
    """Ten empty entries and their checksum: the score 0 of a game quit at once enters it."""
    return bytes(240) + (0xFEDC).to_bytes(4, "little")


def main():
    build, runs = os.path.abspath(sys.argv[1]), int(sys.argv[2])
    work = tempfile.mkdtemp(prefix="replay_probe_")
    figures = {}
    try:
        # Each game: a folder to run in, made again before every run, the keys and a kept recording.
        def blokaz3d(folder):
            shutil.copy(os.path.join(SOURCE, "blokaz3d", "data", "Blokaz3D.bmp"), folder)
            with open(os.path.join(folder, "highscore.dat"), "wb") as f:
                f.write(empty_table())

        def skyraid(folder):
            for name in ("Trompa.wav", "Thx.wav", "boom.wav"):
                shutil.copy(os.path.join(SOURCE, "skyraid", "data", name), folder)

        # (figure's name, program, folder, keys to record with, or the kept recording to replay)
        games = [
            ("blokaz3d", "blokaz3d", blokaz3d, " qPim\r\x1b", None),
            ("blokaz3d-five-minutes", "blokaz3d", blokaz3d, None,
             os.path.join(SOURCE, "bench", "sessions", "blokaz3d-five-minutes")),
            ("armorclash", "armorclash", None, "Pim\n8888 9 q", None),
            ("discdrop", "discdrop", None, "\n2\n1\n1\n4\n4\n4\n5\n3\n2\n\n3\n\n4\n\n", None),
            ("hivegrid", "hivegrid", "run", None, os.path.join(SOURCE, "hivegrid", "tests", "sessions", "beginner")),
            ("skyraid", "skyraid", skyraid, None, os.path.join(SOURCE, "skyraid", "tests", "sessions", "mission")),
        ]
        for name, game, prepare, keys, kept in games:
            program = os.path.join(build, game, game)

            def folder():
                if prepare == "run":
                    return os.path.join(build, "run", game)
                f = os.path.join(work, name)
                shutil.rmtree(f, ignore_errors=True)
                os.makedirs(f)
                if prepare is not None:
                    prepare(f)
                return f

            if kept is None:
                recording = os.path.join(work, name + ".rec")
                figures[f"recorded_{name}"] = [run(program, folder(), keys, {"GAMEKIT_RECORD": recording})]
            else:
                recording = kept + ".rec"
                with open(kept + ".seconds") as f:
                    figures[f"recorded_{name}"] = [float(f.read())]
            figures[f"replay_{name}"] = [run(program, folder(), "", {"GAMEKIT_REPLAY": recording})
                                         for _ in range(runs)]
            print(f"replay: {name} done", file=sys.stderr)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(json.dumps(figures))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Measures how fast each game replays a recorded session headless, against the time the session
took when it was recorded. Each game's scripts.json gives its sessions: kept ones (a title that takes
too long to record each time, or the five-minute game bench/record_session.py makes), or keys piped
in to record a short session here first, which is then replayed.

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
sys.path.insert(0, os.path.join(SOURCE, "tools"))
import game_scripts  # noqa: E402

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


def sessions(build):
    """Every game's sessions from its scripts.json, in the order of the build's games.json: (figure's
    name, game, its data files, the session's record)."""
    with open(os.path.join(build, "games.json")) as f:
        games = json.load(f)
    return [(session["figure"], game["name"], game["data"], session)
            for game in games for session in game_scripts.scripts(game["name"], SOURCE).get("replay_probe", [])]


def main():
    build, runs = os.path.abspath(sys.argv[1]), int(sys.argv[2])
    work = tempfile.mkdtemp(prefix="replay_probe_")
    figures = {}
    try:
        # Each session: a folder to run in, made again before every run (or the build's own), the keys
        # to record with, or the kept recording to replay.
        for name, game, data, session in sessions(build):
            program = os.path.join(build, game, game)

            def folder():
                if session.get("in_run_folder"):
                    return os.path.join(build, "run", game)
                f = os.path.join(work, name)
                shutil.rmtree(f, ignore_errors=True)
                os.makedirs(f)
                if session.get("data"):
                    for file in data:
                        shutil.copy(os.path.join(SOURCE, file), f)
                if session.get("empty_high_scores"):
                    with open(os.path.join(f, "highscore.dat"), "wb") as table:
                        table.write(empty_table())
                return f

            if "kept" not in session:
                recording = os.path.join(work, name + ".rec")
                figures[f"recorded_{name}"] = [run(program, folder(), session["keys"],
                                                   {"GAMEKIT_RECORD": recording})]
            else:
                kept = os.path.join(SOURCE, session["kept"])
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

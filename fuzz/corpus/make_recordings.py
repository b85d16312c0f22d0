#!/usr/bin/env python3
"""Records the session seeds of the recording fuzz targets (fuzz/corpus/recording/ and
fuzz/corpus/replay/) by playing the games headless with keys piped at set times, and checks that
each whole one replays with status 0. Run it again after a change to the recording format or to a
game (a replay that is refused says so):

  fuzz/corpus/make_recordings.py BUILD_DIR      (a build with the five games, any kind)

blokaz3d plays in a folder with an empty high-score table, the one fuzz/replay_fuzz.cpp gives its
replays, so the recorded file's digest matches there."""
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "tools"))
from headless_play import blokaz3d_folder, environment, type_keys  # noqa: E402
CORPUS = os.path.join(SOURCE, "fuzz", "corpus")
LIMIT = 60
LEFT, RIGHT, UP, DOWN = b"\x1b[D", b"\x1b[C", b"\x1b[A", b"\x1b[B"


def folder_for(game, work):
    folder = os.path.join(work, game)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    if game == "blokaz3d":
        blokaz3d_folder(folder)
    return folder


def record(build, work, game, steps, target, kill_after=None):
    """Plays game with steps, a list of (seconds to wait, bytes to type), into target. With kill_after
    the pipe stays open and the game gets SIGTERM that many seconds after the last step."""
    recording = os.path.join(work, "session.rec")
    program = os.path.join(build, game, game)
    player = subprocess.Popen([program], cwd=folder_for(game, work), stdin=subprocess.PIPE,
                              stdout=subprocess.DEVNULL, env=environment(GAMEKIT_RECORD=recording))
    for wait, keys in steps:
        type_keys(player.stdin, keys, wait)
    if kill_after is not None:
        time.sleep(kill_after)
        player.send_signal(signal.SIGTERM)
        player.wait(timeout=LIMIT)
        player.stdin.close()
    else:
        player.stdin.close()
        status = player.wait(timeout=LIMIT)
        if status != 0:
            sys.exit(f"{game}: status {status} while recording {target}")
    shutil.copy(recording, target)


def replay_status(build, work, game, recording):
    done = subprocess.run([os.path.join(build, game, game)], cwd=folder_for(game, work), stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=LIMIT,
                          env=environment(GAMEKIT_REPLAY=recording))
    return done.returncode, done.stderr.decode(errors="replace")


def blokaz3d_play(seconds, seed):
    """Space starts a game; moves, turns and drops a few times a second; q ends it, a name enters the
    table, Esc leaves the title."""
    pick = random.Random(seed)
    keys = [LEFT, RIGHT, UP, DOWN, b"4", b"5", b"6", b"7", b"8", b"9", b"0"]
    steps = [(0.3, b" ")]
    spent = 0.0
    while spent < seconds:
        wait = pick.uniform(0.1, 0.4)
        spent += wait
        steps.append((wait, pick.choice(keys)))
    return steps + [(0.3, b"q"), (0.5, b"Pim\r"), (0.5, b"\x1b")]


def main():
    build = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="fuzz-recordings-")
    try:
        whole = [
            # The parser's seeds, small (tools/fuzz.sh gives that target 4096 bytes an input).
            ("blokaz3d", blokaz3d_play(1.2, 7), "recording/blokaz3d_keys_clock_file.rec"),
            ("discdrop", [(0, b"\n2\n1\n1\n4\n4\n4\n5\n3\n2\n\n3\n\n4\n\n")], "recording/discdrop_match.rec"),
            # The replay target's own: a longer game with a checkpoint (one every 5 s of play), a battle,
            # and a match of two players with the rules page.
            ("blokaz3d", blokaz3d_play(6.5, 1994), "replay/blokaz3d_game.rec"),
            ("armorclash", [(0.3, b"Pim\n"), (0.5, b"8888"), (0.8, b"9"), (0.3, b" "), (0.8, b"44"), (0.5, b"6 "),
                            (1.0, b"2"), (0.5, b" 7"), (2.5, b"q"), (0.5, b"q")], "replay/armorclash_battle.rec"),
            ("discdrop", [(0, b"\n1\n"), (0.5, b"4\n3\n4\n3\n4\n3\n4\n"), (1.5, b"\n3\n\n4\n\n")],
             "replay/discdrop_two_players.rec"),
        ]
        for game, steps, name in whole:
            target = os.path.join(CORPUS, name)
            record(build, work, game, steps, target)
            status, errors = replay_status(build, work, game, target)
            if status != 0:
                sys.exit(f"{name}: its replay ended with status {status}: {errors}")
            print(f"{name}: {os.path.getsize(target)} bytes")
        # Killed by SIGTERM in a match while it waits for a column: cut short after its last wait.
        target = os.path.join(CORPUS, "recording", "discdrop_cut_short.rec")
        record(build, work, "discdrop", [(0, b"\n2\n1\n1\n"), (0.3, b"4\n"), (0.3, b"4\n"), (0.3, b"5\n")], target,
               kill_after=1.0)
        status, errors = replay_status(build, work, "discdrop", target)
        if status != 1 or "stops before its end record" not in errors:
            sys.exit(f"discdrop_cut_short.rec: its replay was not cut short: status {status}: {errors}")
        print(f"recording/discdrop_cut_short.rec: {os.path.getsize(target)} bytes")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

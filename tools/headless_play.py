"""A game played headless with keys through a pipe, as the recording scripts play one: the
environment of such a run, blokaz3d's working folder with an empty high-score table, and keys typed
at set times. Shared by bench/record_session.py and fuzz/corpus/make_recordings.py."""

import os
import shutil
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def empty_table():
    """Ten empty entries and their checksum, so that any score enters the table."""
    return bytes(240) + (0xFEDC).to_bytes(4, "little")


def blokaz3d_folder(folder):
    """Fills folder for blokaz3d: its title picture and an empty high-score table."""
    shutil.copy(os.path.join(SOURCE, "blokaz3d", "data", "Blokaz3D.bmp"), folder)
    with open(os.path.join(folder, "highscore.dat"), "wb") as f:
        f.write(empty_table())


def environment(**extra):
    """SDL's dummy drivers, none of a recording, replay or snapshot inherited, then extra."""
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    for name in ("GAMEKIT_RECORD", "GAMEKIT_REPLAY", "GAMEKIT_REPLAY_SPEED", "GAMEKIT_SNAPSHOT_DIR"):
        env.pop(name, None)
    env.update(extra)
    return env


def type_keys(pipe, keys, wait=0.0):
    """Writes keys to the game's input after wait seconds, at once: a key waits in no buffer."""
    if wait:
        time.sleep(wait)
    pipe.write(keys)
    pipe.flush()

#!/usr/bin/env python3
"""A recording replays only through the game that made it, and a cut one says so.

  tools/replay_check.py SOURCE_DIR RUN_DIR GAME=PROGRAM ...

RUN_DIR holds each game's working folder (RUN_DIR/GAME) and what they share; it is copied, not
changed.
Each game's session (its scripts.json's: a kept recording, or keys piped in and recorded) replays
through its own program to status 0; through every other game's program, started by a link named
after the recording's game, it is refused with one line naming both; and cut by one byte it replays
as far as it goes and ends with status 1 and a line that says it stops early. As a player (the user
nobody, when this runs as root): a recording that cannot be read is refused with one line, and one
that cannot be written leaves the game playing. Prints one line a case and 'N passed, N failed'
(', N skipped') at the end."""
import os
import shutil
import subprocess
import sys
import tempfile

import game_scripts

TIME_LIMIT = 120


def session(source, game):
    """The game's session from its scripts.json: (keys to pipe in and record, or None; the kept
    recording's path in source, or None)."""
    entry = game_scripts.scripts(game, source).get("replay_check", {})
    if "kept" in entry:
        return None, entry["kept"]
    if "keys" in entry:
        return game_scripts.keys(entry["keys"]), None
    raise SystemExit("%s: its scripts.json gives no replay_check keys or kept recording" % game)


def environment(**extra):
    env = {k: v for k, v in os.environ.items() if not k.startswith("GAMEKIT_")}
    env.update(SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", LANG="C.UTF-8")
    env.update(extra)
    return env


PLAYER = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]


def as_player(argv):
    """argv run as an unprivileged user: as it is when this is not root; None when it cannot be."""
    if os.geteuid() != 0:
        return argv
    if shutil.which("setpriv") is None:
        return None
    probe = subprocess.run(PLAYER + ["test", "-x", argv[0]], stdin=subprocess.DEVNULL)
    return PLAYER + argv if probe.returncode == 0 else None


def run(argv, folder, keys=b"", **extra):
    """Status and standard error of one run; a run past the time limit is killed and fails."""
    try:
        done = subprocess.run(argv, cwd=folder, input=keys, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                              env=environment(**extra), timeout=TIME_LIMIT)
    except subprocess.TimeoutExpired:
        return None, "still running after %d s" % TIME_LIMIT
    return done.returncode, done.stderr.decode("utf-8", "replace")


def main():
    source, run_dir, specs = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3:]
    games = {}
    for spec in specs:
        name, program = spec.split("=", 1)
        games[name] = (os.path.abspath(program), session(source, name))
    scratch = tempfile.mkdtemp(prefix="replay-check-")
    shutil.copytree(run_dir, os.path.join(scratch, "run"), symlinks=True)
    passed = failed = skipped = 0

    def skip(what, why):
        nonlocal skipped
        print("skip  " + what + ": " + why)
        skipped += 1

    def check(what, ok, detail=""):
        nonlocal passed, failed
        print(("ok    " if ok else "FAIL  ") + what + ("" if ok else ": " + detail.strip()))
        passed, failed = passed + ok, failed + (not ok)

    try:
        recordings = {}
        for name, (program, (keys, kept)) in games.items():
            folder = os.path.join(scratch, "run", name)
            os.makedirs(folder, exist_ok=True)
            recording = os.path.join(scratch, name + ".rec")
            if kept is not None:
                shutil.copyfile(os.path.join(source, kept), recording)
            else:
                status, err = run([program], folder, keys, GAMEKIT_RECORD=recording)
                check(name + ": recorded", status == 0, "status %s: %s" % (status, err))
            recordings[name] = recording

        for name, recording in recordings.items():
            program, _ = games[name]
            folder = os.path.join(scratch, "run", name)
            status, err = run([program], folder, GAMEKIT_REPLAY=recording)
            check(name + ": replays through its own program", status == 0 and "GAMEKIT_REPLAY" not in err,
                  "status %s: %s" % (status, err))

            with open(recording, "rb") as f:
                whole = f.read()
            cut = os.path.join(scratch, name + "-cut.rec")
            with open(cut, "wb") as f:
                f.write(whole[:-1])
            status, err = run([program], folder, GAMEKIT_REPLAY=cut)
            lines = [line for line in err.splitlines() if line.startswith("GAMEKIT_REPLAY:")]
            check(name + ": cut by one byte, says so", status == 1 and len(lines) == 1 and
                  "the recording stops" in lines[0] and "replayed as far as it was recorded" in lines[0],
                  "status %s: %s" % (status, err))

            for other, (other_program, _) in games.items():
                if other == name:
                    continue
                links = os.path.join(scratch, "links-" + other)
                os.makedirs(links, exist_ok=True)
                link = os.path.join(links, name)
                if not os.path.lexists(link):
                    os.symlink(other_program, link)
                status, err = run([link], folder, GAMEKIT_REPLAY=recording)
                expected = "a recording of %s, not of %s" % (name, other)
                check("%s's recording through %s named %s: refused" % (name, other, name),
                      status == 1 and expected in err, "status %s: %s" % (status, err))

        # As a player: a folder of the player's own where the recordings are not theirs.
        program, (player_keys, _) = games["discdrop"]
        player = os.path.join(scratch, "player")
        os.makedirs(os.path.join(player, "closed"))
        os.chmod(scratch, 0o755)
        os.chmod(os.path.join(scratch, "run"), 0o755)
        os.chmod(player, 0o777)
        os.chmod(os.path.join(player, "closed"), 0o555)
        unreadable = os.path.join(player, "unreadable.rec")
        shutil.copyfile(recordings["discdrop"], unreadable)
        os.chmod(unreadable, 0o200 if os.geteuid() == 0 else 0)
        kept = os.path.join(player, "kept.rec")
        shutil.copyfile(recordings["discdrop"], kept)
        os.chmod(kept, 0o444)
        folder = os.path.join(scratch, "run", "discdrop")
        argv = as_player([program])
        cases = [
            ("an unreadable recording is refused", dict(GAMEKIT_REPLAY=unreadable), 1,
             "unreadable.rec: cannot open the recording: Permission denied"),
            ("a folder that takes no recording leaves the game playing",
             dict(GAMEKIT_RECORD=os.path.join(player, "closed", "new.rec")), 0,
             "new.rec: cannot create the recording: Permission denied; playing on without recording"),
            ("a read-only recording is left as it is, the game plays on", dict(GAMEKIT_RECORD=kept), 0,
             "kept.rec: cannot create the recording: Permission denied; playing on without recording"),
        ]
        for what, variables, expected_status, line in cases:
            if argv is None:
                skip("as a player: " + what, "cannot run %s as the user nobody (setpriv, or a folder on the way "
                     "that user cannot enter)" % program)
                continue
            before = open(kept, "rb").read() if os.geteuid() == 0 and variables.get("GAMEKIT_RECORD") == kept else None
            status, err = run(argv, folder, player_keys, **variables)
            check("as a player: " + what, status == expected_status and line in err and
                  err.count("\n") == 1, "status %s: %s" % (status, err))
            if before is not None:
                check("as a player: %s: the recording unchanged" % what, open(kept, "rb").read() == before)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("%d passed, %d failed" % (passed, failed) + (", %d skipped" % skipped if skipped else ""))
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())

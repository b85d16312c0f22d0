#!/usr/bin/env python3
"""The replay's peak memory against its recording's size: bench_replay_memory (bench/replay_memory.cpp)
writes a whole recording of itself of 100 MiB and replays it to its end, RUNS times; each run's peak
resident memory (the child's own, from wait4) and time are kept. A recording one byte over the
reader's 1 GiB limit must be refused at once, with one line that names the limit. Also the size of
blokaz3d's kept five-minute session, per minute of play.

Usage: replay_memory.py BUILD_DIR RUNS [MiB]   Prints one JSON object:
  file_bytes, peak_mb (one a run), seconds (one a run), played_seconds (the recorded time the file
  holds), refused_{status,lines,seconds}, session_bytes and session_seconds.
       replay_memory.py BUILD_DIR check          The test that such recordings stay right, at 2 MiB:
  the whole one replays to its end with status 0 and nothing on standard error, cut inside a block
  it replays as far as its whole blocks with the one line of a cut, and one over the limit is refused
  with one line naming it."""
import json
import os
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SESSION = os.path.join(SOURCE, "bench", "sessions", "blokaz3d-five-minutes")
MIB = 1 << 20
LIMIT = 600
FRAME_SECONDS = 0.01  # The program waits 10 ms a frame.


def environment(recording):
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", GAMEKIT_REPLAY=recording)
    for name in ("GAMEKIT_RECORD", "GAMEKIT_REPLAY_SPEED", "GAMEKIT_SNAPSHOT_DIR"):
        env.pop(name, None)
    return env


def replay(program, recording):
    """Status, standard error, seconds and the child's peak resident memory in MiB."""
    with tempfile.TemporaryFile() as errors:
        start = time.monotonic()
        child = subprocess.Popen([program], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=errors,
                                 env=environment(recording))
        try:
            _, status, usage = os.wait4(child.pid, 0)
        except BaseException:
            child.kill()
            child.wait()
            raise
        seconds = time.monotonic() - start
        child.returncode = os.waitstatus_to_exitcode(status)
        errors.seek(0)
        text = errors.read().decode(errors="replace")
    return child.returncode, text, seconds, usage.ru_maxrss / 1024


def make(program, recording, size):
    """Writes the recording; the recorded seconds it holds."""
    made = subprocess.run([program, "make", recording, str(size)], check=True, timeout=LIMIT, stdout=subprocess.PIPE,
                          text=True)
    return int(made.stdout.split()[0]) * FRAME_SECONDS


def too_large(work):
    """A file of the limit and one byte more, with no blocks on disk: refused by its size alone."""
    path = os.path.join(work, "too-large.rec")
    with open(path, "wb") as f:
        f.truncate((1 << 30) + 1)
    return path


def check(build):
    program = os.path.join(build, "bench", "bench_replay_memory")
    failures = []
    with tempfile.TemporaryDirectory(prefix="replay_memory_check_") as work:
        recording = os.path.join(work, "whole.rec")
        make(program, recording, 2 * MIB)
        size = os.path.getsize(recording)
        status, errors, _, _ = replay(program, recording)
        if status != 0 or errors:
            failures.append(f"the whole recording ({size} bytes): status {status}, standard error {errors!r}")
        # Half of it: the cut falls inside a block, so the replay stops after the whole ones before.
        with open(recording, "r+b") as f:
            f.truncate(size // 2)
        status, errors, _, _ = replay(program, recording)
        lines = errors.splitlines()
        if status != 1 or len(lines) != 1 or not lines[0].startswith(f"GAMEKIT_REPLAY: {recording}: the block at byte ") \
                or "the recording stops inside this block" not in lines[0]:
            failures.append(f"cut to {size // 2} bytes: status {status}, standard error {errors!r}")
        status, errors, _, _ = replay(program, too_large(work))
        lines = errors.splitlines()
        if status != 1 or len(lines) != 1 or "larger than the 1 GiB a replay reads" not in lines[0]:
            failures.append(f"1 GiB and a byte: status {status}, standard error {errors!r}")
    for failure in failures:
        print(f"replay_memory check: {failure}", file=sys.stderr)
    sys.exit(1 if failures else 0)


def main():
    if len(sys.argv) == 3 and sys.argv[2] == "check":
        check(os.path.abspath(sys.argv[1]))
    build, runs = os.path.abspath(sys.argv[1]), int(sys.argv[2])
    size = int(sys.argv[3]) * MIB if len(sys.argv) > 3 else 100 * MIB
    program = os.path.join(build, "bench", "bench_replay_memory")
    figures = {}
    with tempfile.TemporaryDirectory(prefix="replay_memory_") as work:
        recording = os.path.join(work, "whole.rec")
        figures["played_seconds"] = make(program, recording, size)
        figures["file_bytes"] = os.path.getsize(recording)
        figures["peak_mb"], figures["seconds"] = [], []
        for _ in range(runs):
            status, errors, seconds, peak = replay(program, recording)
            if status != 0 or errors:
                sys.exit(f"replay_memory: the whole recording replayed with status {status}: {errors}")
            figures["peak_mb"].append(peak)
            figures["seconds"].append(seconds)
            print(f"replay_memory: {peak:.1f} MiB at most, {seconds:.1f} s", file=sys.stderr)
        os.remove(recording)

        status, errors, seconds, _ = replay(program, too_large(work))
        figures["refused_status"] = status
        figures["refused_lines"] = errors.splitlines()
        figures["refused_seconds"] = seconds

    figures["session_bytes"] = os.path.getsize(SESSION + ".rec")
    with open(SESSION + ".seconds") as f:
        figures["session_seconds"] = float(f.read())
    print(json.dumps(figures))


if __name__ == "__main__":
    main()

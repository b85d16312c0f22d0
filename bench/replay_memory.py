#!/usr/bin/env python3
"""The replay's peak memory against its recording's size: bench_replay_memory (bench/replay_memory.cpp)
writes a whole recording of itself of 100 MiB and replays it to its end, RUNS times; each run's peak
resident memory (the child's own, from wait4) and time are kept. A recording one byte over the
reader's 1 GiB limit must be refused at once, with one line that names the limit. Also the size of
blokaz3d's kept five-minute session, per minute of play.

Usage: replay_memory.py BUILD_DIR RUNS [MiB]   Prints one JSON object:
  file_bytes, peak_mb (one a run), seconds (one a run), played_seconds (the recorded time the file
  holds), refused_{status,lines,seconds}, session_bytes and session_seconds."""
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


def main():
    build, runs = os.path.abspath(sys.argv[1]), int(sys.argv[2])
    size = int(sys.argv[3]) * MIB if len(sys.argv) > 3 else 100 * MIB
    program = os.path.join(build, "bench", "bench_replay_memory")
    figures = {}
    with tempfile.TemporaryDirectory(prefix="replay_memory_") as work:
        recording = os.path.join(work, "whole.rec")
        made = subprocess.run([program, "make", recording, str(size)], check=True, timeout=LIMIT,
                              stdout=subprocess.PIPE, text=True)
        figures["file_bytes"] = os.path.getsize(recording)
        figures["played_seconds"] = int(made.stdout.split()[0]) * FRAME_SECONDS
        figures["peak_mb"], figures["seconds"] = [], []
        for _ in range(runs):
            status, errors, seconds, peak = replay(program, recording)
            if status != 0:
                sys.exit(f"replay_memory: the whole recording replayed with status {status}: {errors}")
            figures["peak_mb"].append(peak)
            figures["seconds"].append(seconds)
            print(f"replay_memory: {peak:.1f} MiB at most, {seconds:.1f} s", file=sys.stderr)
        os.remove(recording)

        # A file of the limit and one byte more, with no blocks on disk: refused by its size alone.
        too_large = os.path.join(work, "too-large.rec")
        with open(too_large, "wb") as f:
            f.truncate((1 << 30) + 1)
        status, errors, seconds, _ = replay(program, too_large)
        figures["refused_status"] = status
        figures["refused_lines"] = errors.splitlines()
        figures["refused_seconds"] = seconds

    figures["session_bytes"] = os.path.getsize(SESSION + ".rec")
    with open(SESSION + ".seconds") as f:
        figures["session_seconds"] = float(f.read())
    print(json.dumps(figures))


if __name__ == "__main__":
    main()

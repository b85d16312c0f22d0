"""The games and each game's own data for the scripts and tests, for Python scripts that may run
without a configured build: the names from games.cmake, and GAME/tests/scripts.json.

A game's scripts.json holds what the scripts need to drive that game, each part read by one of them:
  probe          bench/game_probe.py: settle_seconds at its intro, prompts [question, answer] it asks
                 on the terminal before it draws
  replay_probe   bench/replay_probe.py: its sessions; each a figure's name, the keys to record it with
                 or a kept recording (kept: its path without .rec), the folder it runs in (data: with
                 the game's data files, empty_high_scores: with a table of empty entries,
                 in_run_folder: the build's own), and the goals bench/bench_table.py sets it
                 (limit_seconds, least_speedup)
  replay_check   tools/replay_check.py: keys piped in to record a session, or a kept recording
  soak           tools/soak.py: weighted keys (or, for a game that reads typed lines, weighted lines),
                 and probes, keys every screen answers
  window_replay  tools/window_replay.py: steps [text to wait for or null, keys, typed as a line]
  page           the pages' tests and probes (web/tests/harness.mjs reads it for them): still_ms of
                 its first picture, its replay session, soak_keys and soak_ending (tools/web_soak.mjs),
                 answer typed when first asked (answer_is: what it is), first_text when the page shows
                 text long before a picture, sound_files counted apart from its transfer
  bench          bench/bench_table.py: frames [{benchmark, figure, goal_ms, in_page}] of its benchmark
                 program (in_page: bench/web_frames.cpp times it in a page too), page_transfer_kb, the
                 goal of a cold load of its page
Keys are text; a script that writes bytes takes each character as one byte (latin-1)."""
import json
import os
import re

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def names(root=ROOT):
    """The games' names in the order of games.cmake."""
    path = os.path.join(root, "games.cmake")
    with open(path) as manifest:
        found = re.findall(r"^gamekit_game\(([a-z][a-z0-9_]*)", manifest.read(), re.MULTILINE)
    if not found:
        raise SystemExit(f"{path} names no game")
    return found


def scripts(game, root=ROOT):
    """The game's scripts.json; a missing or broken one stops the script with a line naming it."""
    path = os.path.join(root, game, "tests", "scripts.json")
    try:
        with open(path) as f:
            data = json.load(f)
    except (OSError, ValueError) as e:
        raise SystemExit(f"{game}: cannot read {os.path.relpath(path, root)}: {e}")
    if not isinstance(data, dict):
        raise SystemExit(f"{game}: {os.path.relpath(path, root)} is not one JSON object")
    return data


def keys(text):
    """Keys of a scripts.json as the bytes a terminal sends."""
    return text.encode("latin-1")

#!/usr/bin/env python3
"""The speed table on small made-up results: rows found by their benchmarks' names whatever their
run options, goals judged against the references of the same run, and a row whose result is absent
said to be missing, in the table, under it and in the exit status."""
import io
import json
import math
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import bench_table  # noqa: E402

# One made-up game: three frames, one within its goal, one over it, one its program does not report.
DEMO = ("demo", {"bench": {"frames": [
    {"benchmark": "BM_Frame/0/1", "figure": "one frame", "goal_ms": 2.0},
    {"benchmark": "BM_Slow", "figure": "a slow frame", "goal_ms": 1.0},
    {"benchmark": "BM_Gone", "figure": "a frame not run", "goal_ms": 1.0}]}})


def run(name, ns, unit="ns", **extra):
    scale = bench_table.TO_NS[unit]
    return {"name": name, "run_name": name, "run_type": "iteration", "real_time": ns / scale, "time_unit": unit,
            **extra}


def aggregate(name, what, ns):
    return {"name": f"{name}_{what}", "run_name": name, "run_type": "aggregate", "aggregate_name": what,
            "real_time": ns, "time_unit": "ns"}


class Folder(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.folder = self.scratch.name

    def tearDown(self):
        self.scratch.cleanup()

    def write(self, file, benchmarks):
        with open(os.path.join(self.folder, file), "w") as f:
            json.dump({"benchmarks": benchmarks}, f)

    def lines(self, rows):
        results = bench_table.Results(self.folder)
        return {line.figure: line for line in (bench_table.work_out(row, results) for row in rows)}


class StableNames(unittest.TestCase):
    def test_run_options_go_and_arguments_stay(self):
        cases = [("BM_TekenExplosie/iterations:20/manual_time", "BM_TekenExplosie"),
                 ("BM_GraphPlot/min_time:0.500/repeats:9", "BM_GraphPlot"),
                 ("BM_PresentRect/160/process_time", "BM_PresentRect/160"),
                 ("BM_PutImageCopy501BesideMemcpy/cold:1/iterations:2000/manual_time",
                  "BM_PutImageCopy501BesideMemcpy/cold:1"),
                 ("BM_GameFrame/1/10/iterations:50", "BM_GameFrame/1/10"),
                 ("BM_RedrawAfterKey/0/1", "BM_RedrawAfterKey/0/1"),
                 ("skyraid/BM_TekenExplosie/iterations:20/manual_time", "skyraid/BM_TekenExplosie"),
                 ("BM_Work/threads:4/real_time", "BM_Work")]
        for name, stable in cases:
            self.assertEqual(bench_table.stable_name(name), stable, name)


class Rows(Folder):
    def test_a_frame_is_found_whatever_its_run_options(self):
        for options in ["", "/iterations:20/manual_time", "/iterations:7/repeats:3"]:
            with self.subTest(options=options):
                self.write("demo.json", [run("BM_Frame/0/1" + options, 1.5e6, "ms"), run("BM_Slow", 3e6, "ms"),
                                         run("BM_Frame/1/1" + options, 9e6, "ms")])
                lines = self.lines(bench_table.frame_rows([DEMO]))
                frame = lines["demo: one frame"]
                self.assertAlmostEqual(frame.value, 1.5)
                self.assertEqual((frame.unit, frame.goal, frame.holds, frame.missing), ("ms", "< 2.00 ms", True, []))
                slow = lines["demo: a slow frame"]
                self.assertAlmostEqual(slow.value, 3.0)
                self.assertEqual((slow.goal, slow.holds, slow.missing), ("< 1.00 ms", False, []))

    def test_an_absent_result_is_missing_and_fails(self):
        self.write("demo.json", [run("BM_Frame/0/1", 1e6)])
        lines = self.lines(bench_table.frame_rows([DEMO]))
        gone = lines["demo: a frame not run"]
        self.assertTrue(math.isnan(gone.value))
        self.assertEqual((gone.holds, gone.missing), (False, ["demo.json: BM_Gone"]))
        # A program that did not run at all: every one of its rows.
        os.remove(os.path.join(self.folder, "demo.json"))
        self.assertTrue(all(line.missing for line in self.lines(bench_table.frame_rows([DEMO])).values()))

    def test_two_benchmarks_of_one_name_are_not_guessed_between(self):
        self.write("demo.json", [run("BM_Frame/0/1/iterations:20", 1e6), run("BM_Frame/0/1/iterations:40", 5e6)])
        frame = self.lines(bench_table.frame_rows([DEMO]))["demo: one frame"]
        self.assertTrue(math.isnan(frame.value))
        self.assertEqual(len(frame.missing), 1)
        self.assertIn("names 2 benchmarks", frame.missing[0])

    def test_repetitions_give_their_median_and_spread(self):
        name = "BM_Frame/0/1/repeats:3"
        self.write("demo.json", [run(name, 9e6), run(name, 1e6), run(name, 2e6), aggregate(name, "median", 2e6),
                                 aggregate(name, "stddev", 0.5e6)])
        frame = self.lines(bench_table.frame_rows([DEMO]))["demo: one frame"]
        self.assertAlmostEqual(frame.value, 2.0)
        self.assertAlmostEqual(frame.spread, 0.5)
        # Without aggregates: the runs' own median and spread.
        self.write("demo.json", [run(name, 3e6), run(name, 1e6), run(name, 2e6)])
        frame = self.lines(bench_table.frame_rows([DEMO]))["demo: one frame"]
        self.assertAlmostEqual(frame.value, 2.0)
        self.assertAlmostEqual(frame.spread, math.sqrt(2 / 3))

    def test_goals_against_references_of_the_same_run(self):
        call = "handoff: 1-pixel drawing call, first build"
        for mutex, holds in [(4000, True), (2000, False)]:
            with self.subTest(mutex=mutex):
                self.write("handoff.json", [run("BM_GraphPlot/iterations:100000/repeats:9", 300),
                                            run("BM_ReferenceMutexHandoff/iterations:100000/repeats:9", mutex)])
                line = self.lines(bench_table.handoff_rows())[call]
                self.assertEqual((line.value, line.goal, line.holds, line.missing),
                                 (300, f"<= mutex reference / 10 ({mutex // 10} ns)", holds, []))
        # The reference absent: the figure is shown, its goal cannot hold, and the row says what it lacks.
        self.write("handoff.json", [run("BM_GraphPlot/iterations:100000/repeats:9", 300)])
        line = self.lines(bench_table.handoff_rows())[call]
        self.assertEqual((line.value, line.holds, line.missing), (300, False, ["handoff.json: BM_ReferenceMutexHandoff"]))

    def test_a_replay_goal_comes_from_the_game_and_a_figure_has_none(self):
        games = [("demo", {"replay_probe": [{"figure": "demo", "keys": "q", "limit_seconds": 0.2},
                                            {"figure": "demo-long", "kept": "x", "least_speedup": 1000}]})]
        with open(os.path.join(self.folder, "replay.json"), "w") as f:
            json.dump({"recorded_demo": [2.0], "replay_demo": [0.1, 0.3, 0.1],
                       "recorded_demo-long": [300.0], "replay_demo-long": [0.5]}, f)
        lines = self.lines(bench_table.replay_rows(games))
        own = lines["demo: replay of a session recorded in 2.0 s"]
        self.assertEqual((own.value, own.goal, own.holds), (100, "< 200 ms", True))
        self.assertEqual(lines["demo: replay speed-up over real time"].holds, None)
        long = lines["demo-long: replay speed-up over real time"]
        self.assertEqual((long.value, long.goal, long.holds), (600, ">= 1000 x", False))


class Table(Folder):
    def test_the_table_shows_verdicts_and_what_is_missing(self):
        self.write("demo.json", [run("BM_Frame/0/1/iterations:20/manual_time", 1.5e6, "ms"), run("BM_Slow", 3e6, "ms")])
        out = io.StringIO()
        results = bench_table.Results(self.folder)
        ok = bench_table.show([bench_table.work_out(row, results) for row in bench_table.frame_rows([DEMO])], out)
        self.assertFalse(ok)
        self.assertEqual(out.getvalue().splitlines(), [
            "| figure                | median  | spread | goal      | holds |",
            "|-----------------------|---------|--------|-----------|-------|",
            "| demo: one frame       | 1.50 ms | ±0     | < 2.00 ms | yes   |",
            "| demo: a slow frame    | 3.00 ms | ±0     | < 1.00 ms | NO    |",
            "| demo: a frame not run | missing |        | < 1.00 ms | NO    |",
            "",
            "1 of 3 goals hold.",
            "1 rows lack results:",
            "  demo: a frame not run: demo.json: BM_Gone"])

    def test_every_row_of_the_games_says_missing_without_results_and_the_status_says_so(self):
        done = subprocess.run([sys.executable, os.path.join(HERE, "bench_table.py"), self.folder],
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 1, done.stderr)
        lines = done.stdout.splitlines()
        rows = lines[2:lines.index("")]
        self.assertTrue(rows)
        self.assertTrue(all("| missing " in row for row in rows), [r for r in rows if "| missing " not in r])
        self.assertIn(f"{len(rows)} rows lack results:", done.stdout)


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""Prints the speed table from one run's results: each figure with its median and spread, its goal,
and whether the goal holds. Goals that compare with references use the references of the same run.

Each row is a record (Row below): its figure's name, its unit, how its value comes from the run's
named results, its goal and the references measured beside it. A benchmark's result is looked up by
its name without the run's options that Google Benchmark adds to it (iterations:20, repeats:9,
min_time:0.500, manual_time, ...), so that changing how long a benchmark runs keeps its row; its
arguments stay in the name, for they say what is measured. A row whose result is absent shows
"missing", is listed under the table, and makes the exit status 1, as a goal that does not hold.

Each game's own rows (its heaviest frames, its replays' goals, its page's) come from the "bench",
"replay_probe" and "page" parts of its scripts.json (tools/game_scripts.py).

Usage: bench_table.py RESULTS_DIR   (the benchmark JSON files and probe.json the runner wrote)"""
import dataclasses
import json
import math
import os
import re
import statistics
import string
import sys
from typing import Callable, Optional

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tools"))
import game_scripts  # noqa: E402

TO_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
nan = math.nan

# The parts of a benchmark's name that say how it was run, not what it measures.
RUN_OPTIONS = re.compile(r"^((iterations|repeats|min_time|min_warmup_time|threads):.*|manual_time|process_time|"
                         r"real_time)$")


def stable_name(name):
    """A benchmark's name without its run options: BM_TekenExplosie/iterations:20/manual_time is
    BM_TekenExplosie, BM_RedrawAfterKey/0/1 stays."""
    return "/".join(part for part in name.split("/") if not RUN_OPTIONS.match(part))


def summarise(values):
    values = [v for v in values if not math.isnan(v)]
    if not values:
        return (nan, nan)
    return (statistics.median(values), statistics.pstdev(values) if len(values) > 1 else 0.0)


def percentile(values, p):
    ordered = sorted(values)
    if not ordered:
        return nan
    k = min(len(ordered) - 1, max(0, math.ceil(p / 100.0 * len(ordered)) - 1))
    return ordered[k]


def format_value(v):
    if v == 0:
        return "0"
    if abs(v) >= 100:
        return f"{v:.0f}"
    if abs(v) >= 10:
        return f"{v:.1f}"
    if abs(v) >= 1:
        return f"{v:.2f}"
    return f"{v:.3f}"


# ------------------------------------------------------------------------------------------------
# The run's results by name

class Results:
    """The files of one run, each read once. Whatever a row asks for and does not find is noted in
    missing, as "file: name", for the row to say so."""

    def __init__(self, folder):
        self.folder = folder
        self.files = {}
        self.missing = []

    def data(self, file):
        """A file's JSON, or None (noted) when it is absent or unreadable."""
        if file not in self.files:
            path = os.path.join(self.folder, file)
            try:
                with open(path) as f:
                    self.files[file] = json.load(f)
            except FileNotFoundError:
                self.files[file] = None
            except (OSError, ValueError) as e:
                print(f"bench_table: {path} unreadable ({e}); its figures are missing", file=sys.stderr)
                self.files[file] = None
        return self.files[file]

    def note(self, file, name):
        self.missing.append(f"{file}: {name}")

    def runs(self, file):
        """A benchmark file's runs without errors, each with its stable name."""
        data = self.data(file)
        return [] if data is None else [(stable_name(b.get("run_name", b["name"])), b)
                                         for b in data.get("benchmarks", []) if not b.get("error_occurred")]

    def benchmark(self, file, name):
        """(median, spread) in ns of real time of one benchmark: the median and spread of its
        repetitions' aggregates when it has them, else of its runs; (nan, nan) and noted when absent
        or when two benchmarks of the file share the name."""
        full = {b.get("run_name", b["name"]) for n, b in self.runs(file) if n == name}
        if len(full) != 1:
            self.note(file, name if not full else f"{name} (names {len(full)} benchmarks: {sorted(full)})")
            return (nan, nan)
        values, aggregates = [], {}
        for n, b in self.runs(file):
            if n != name:
                continue
            ns = b["real_time"] * TO_NS[b.get("time_unit", "ns")]
            if b.get("run_type") == "aggregate":
                aggregates[b["aggregate_name"]] = ns
            else:
                values.append(ns)
        if "median" in aggregates:
            return (aggregates["median"], aggregates.get("stddev", 0.0))
        return summarise(values)

    def counter(self, file, name, counter, aggregate=None):
        """One user counter of the first run of the benchmark, or with aggregate of that aggregate of
        its repetitions ("median"); nan and noted when absent."""
        for n, b in self.runs(file):
            if n == name and (aggregate is None or b.get("aggregate_name") == aggregate):
                value = b.get(counter)
                if isinstance(value, (int, float)):
                    return value
                break
        self.note(file, f"{name} {counter}" + (f" ({aggregate})" if aggregate else ""))
        return nan

    def rounds(self, prefix, name):
        """(median, spread) of a benchmark over the rounds of one program (PREFIX_1.json to
        PREFIX_5.json), every repetition of each pooled."""
        values = []
        for r in range(1, 6):
            values += [b["real_time"] * TO_NS[b.get("time_unit", "ns")] for n, b in self.runs(f"{prefix}_{r}.json")
                       if n == name and b.get("run_type") != "aggregate"]
        if not values:
            self.note(f"{prefix}_N.json", name)
        return summarise(values)

    def get(self, file, *path, default=None):
        """A value in a JSON file by its keys; default when it is absent, or None and noted when no
        default is given."""
        value = self.data(file)
        for key in path:
            if not isinstance(value, dict) or key not in value:
                if default is None:
                    self.note(file, "/".join(path))
                return default
            value = value[key]
        return value

    def values(self, file, *path):
        """A list of figures in a JSON file, [] and noted when absent."""
        found = self.get(file, *path)
        return found if isinstance(found, list) else []

    def number(self, file, *path):
        found = self.get(file, *path)
        return found if isinstance(found, (int, float)) and not isinstance(found, bool) else nan


# Ways to a row's value from the results: each returns (median, spread), spread None for one value.

def bench(file, name, scale=1.0):
    def value(r):
        v, s = r.benchmark(file, name)
        return v * scale, s * scale
    return value


def rounds(prefix, name, scale=1.0):
    def value(r):
        v, s = r.rounds(prefix, name)
        return v * scale, s * scale
    return value


def figures(file, *path, scale=1.0):
    def value(r):
        v, s = summarise(r.values(file, *path))
        return v * scale, s * scale
    return value


def median(source):
    """The median alone of another way to a value, as a reference."""
    return lambda r: source(r)[0]


# ------------------------------------------------------------------------------------------------
# The rows

@dataclasses.dataclass
class Row:
    """One row of the table. figure and goal are texts in which {name} stands for the reference of
    that name (a number shown as format_value shows it, unless a format follows: {recorded:.1f})."""
    figure: str
    unit: str
    value: Callable  # Results -> (median, spread or None), in unit
    goal: str
    # The goal's test on the reference values, the row's own as "value" and "spread"; None for a
    # figure or a reference, which has no goal.
    holds: Optional[Callable] = None
    refs: dict = dataclasses.field(default_factory=dict)  # name -> Results -> the reference's value


@dataclasses.dataclass
class Line:
    """A row worked out from one run's results."""
    figure: str
    value: float
    spread: Optional[float]
    unit: str
    goal: str
    holds: Optional[bool]
    missing: list


class Filled(string.Formatter):
    def format_field(self, value, format_spec):
        if format_spec or not isinstance(value, (int, float)):
            return super().format_field(value, format_spec)
        return format_value(value)


def work_out(row, results):
    results.missing = []
    value, spread = row.value(results)
    own_missing = bool(results.missing)
    refs = {name: ref(results) for name, ref in row.refs.items()}
    text = Filled()
    holds = None
    if row.holds is not None:
        holds = bool(row.holds({**refs, "value": value, "spread": spread}))
    if own_missing:
        value = nan
    return Line(text.format(row.figure, **refs), value, spread, row.unit, text.format(row.goal, **refs), holds,
                list(dict.fromkeys(results.missing)))


def handoff_rows():
    plot = bench("handoff.json", "BM_GraphPlot")
    mutex = bench("handoff.json", "BM_ReferenceMutexHandoff")
    beside = ("handoff.json", "BM_HandoffBesideFloor")
    direct_plot = bench("handoff_direct.json", "BM_GraphPlot")
    pinned_mutex = bench("handoff_pinned.json", "BM_ReferenceMutexHandoff")
    return [
        Row("handoff: 1-pixel drawing call, first build, beside the floor on one pair", "ns",
            lambda r: (r.counter(*beside, "kit_ns"), r.counter(*beside, "kit_sd_ns")),
            "<= 2 x cache-line floor on the same pair ({floor} ns; ratio {ratio})", lambda x: x["ratio"] <= 2,
            {"floor": lambda r: r.counter(*beside, "floor_ns"), "ratio": lambda r: r.counter(*beside, "ratio")}),
        Row("handoff: 1-pixel drawing call, first build", "ns", plot, "<= mutex reference / 10 ({tenth} ns)",
            lambda x: x["value"] <= x["tenth"], {"tenth": lambda r: median(mutex)(r) / 10}),
        Row("handoff: 5x5 filled rectangle call, first build", "ns",
            bench("handoff.json", "BM_GraphSmallFilledRectangle"), "(figure)"),
        # The second build draws on the game's thread while the window's thread takes the picture and
        # presents it at its frame rate; a window that stopped presenting would make the call look cheap.
        Row("handoff: 1-pixel drawing call, second build", "ns", direct_plot,
            "<= 10 ns (window presenting, {presents} presents/s, >= 30)",
            lambda x: x["value"] <= 10 and x["presents"] >= 30,
            {"presents": lambda r: r.counter("handoff_direct.json", "BM_GraphPlot", "presents_per_s", "median")}),
        Row("reference: the same pixel drawn by the rasterizer alone", "ns",
            bench("handoff_direct.json", "BM_ReferenceDirectPlot"), "(reference)"),
        Row("reference: mutex + 2 condition variables", "ns", mutex, "(reference)"),
        Row("reference: cache-line ping-pong, threads placed freely", "ns",
            bench("handoff.json", "BM_ReferencePingPong"), "(reference)"),
        Row("handoff on one CPU: 1-pixel call, first build", "ns", bench("handoff_pinned.json", "BM_GraphPlot"),
            "<= mutex reference on one CPU ({mutex} ns)", lambda x: x["value"] <= x["mutex"],
            {"mutex": median(pinned_mutex)}),
        Row("reference on one CPU: mutex + 2 condition variables", "ns", pinned_mutex, "(reference)"),
        Row("burst: 1440 small filled rectangles after a pause", "ms",
            bench("handoff.json", "BM_BurstAfterPause", 1e-6), "< 3 ms (plane-raid explosion)",
            lambda x: x["value"] < 3),
    ]


def raster_rows():
    rows = []

    def ours_theirs(name):
        ours, theirs = bench("raster_reference.json", "Ours" + name), bench("raster_reference.json", "Theirs" + name)
        refs = {"theirs": median(theirs), "theirs_spread": lambda r: theirs(r)[1],
                "ratio": lambda r: ours(r)[0] / theirs(r)[0] if theirs(r)[0] > 0 else nan}
        return ours, refs

    # Small fills at the floor of hand-tuned code: a share of the reference's time.
    for label, name, share in [("3x3 filled rectangle", "Rectangle/3", 0.25),
                               ("20x20 filled rectangle", "Rectangle/20", 0.6)]:
        ours, refs = ours_theirs(name)
        rows.append(Row(f"raster: {label}", "ns", ours,
                        f"<= {share:g} x pixman ({{theirs}} ±{{theirs_spread}} ns; ratio {{ratio}})",
                        lambda x, share=share: x["ratio"] <= share, refs))
    for label, name in [("whole-picture filled rectangle", "Rectangle/1024"), ("filled hexagon, side 18", "Hexagon"),
                        ("filled disc, radius 45", "Disc"), ("300-character text", "Text")]:
        ours, refs = ours_theirs(name)
        # Both fill a whole picture at the speed of memory: a gap within the runs' own spread is a tie.
        rows.append(Row(f"raster: {label}", "ns", ours, "<= pixman ({theirs} ±{theirs_spread} ns)",
                        lambda x: x["value"] <= x["theirs"] + max(x["spread"], x["theirs_spread"]), refs))

    def per_second(r):
        line, line_s = r.benchmark("raster.json", "BM_Line100")
        rate = 1e9 / line if line > 0 else nan
        return rate / 1e6, (line_s / line) * rate / 1e6 if line > 0 else nan
    rows.append(Row("raster: 1-pixel line of 100 pixels", "M/s", per_second, ">= 3 M/s", lambda x: x["value"] >= 3))

    # Pixels a second, shallow lines against lines at any angle, in the same run.
    def pixel_rate(name):
        def rate(r):
            v, s = r.benchmark("raster.json", name)
            pixels = r.counter("raster.json", name, "pixels_per_line")
            per_second = pixels * 1e9 / v if v > 0 else nan
            return per_second / 1e6, (s / v) * per_second / 1e6 if v > 0 else nan
        return rate
    angled, shallow = pixel_rate("BM_Line100RandomAngle"), median(pixel_rate("BM_Line100"))
    rows.append(Row("raster: 1-pixel lines of 100 pixels at random angles", "Mpixel/s", angled,
                    "time a pixel <= 1.2 x the shallow line's: >= {least} Mpixel/s (shallow {shallow}; "
                    "ratio of times {ratio})", lambda x: x["value"] >= x["shallow"] / 1.2,
                    {"least": lambda r: shallow(r) / 1.2, "shallow": shallow,
                     "ratio": lambda r: shallow(r) / angled(r)[0]}))

    # blokaz3d's pit restore, in rounds that take turns with a memcpy of the same rows; the medians of
    # the program's repetitions. The goal is on copies from memory, as the game's are; from the caches
    # every way of copying runs at their speed, a figure.
    for cold, label in [(1, ""), (0, ", caches warm")]:
        put = ("raster.json", f"BM_PutImageCopy501BesideMemcpy/cold:{cold}")
        against = "memcpy of the same rows ({copy} ns; ratio {ratio})"
        rows.append(Row(f"raster: 501x501 picture put (copy){label}", "ns",
                        lambda r, put=put: (r.counter(*put, "ours_ns", "median"), r.counter(*put, "ours_sd_ns", "median")),
                        f"<= 1.2 x {against}" if cold else f"(figure; {against})",
                        (lambda x: x["ratio"] <= 1.2) if cold else None,
                        {"copy": lambda r, put=put: r.counter(*put, "memcpy_ns", "median"),
                         "ratio": lambda r, put=put: r.counter(*put, "ratio", "median")}))
    return rows


def frame_rows(games):
    """The heaviest frames of each game, through the first build, from its scripts.json."""
    return [Row(f"{game}: {frame['figure']}", "ms", bench(f"{game}.json", frame["benchmark"], 1e-6),
                f"< {format_value(frame['goal_ms'])} ms", lambda x, goal=frame["goal_ms"]: x["value"] < goal)
            for game, scripts in games for frame in scripts.get("bench", {}).get("frames", [])]


def loop_rows():
    # The game's loop step recorded and not, in rounds of runs of the same program taken in turn. A
    # step as the game takes it, its 10 ms wait included, is the goal; the work alone, without the wait,
    # shows what the recording adds to it (a write of the recording at every wait).
    rows = []
    for args, label in [("1/10", "with a key and its redraw"), ("0/10", "without a key")]:
        rows.append(Row(f"blokaz3d: loop step {label}, session recorded", "us",
                        rounds("blokaz3d_recorded", f"BM_GameFrame/{args}", 1e-3), "<= 1.05 x unrecorded ({plain} us)",
                        lambda x: x["value"] <= 1.05 * x["plain"],
                        {"plain": median(rounds("blokaz3d_frames", f"BM_GameFrame/{args}", 1e-3))}))
    for args, label in [("1/0", "with a key and its redraw"), ("0/0", "without a key")]:
        rows.append(Row(f"blokaz3d: loop step {label}, no wait, recorded", "us",
                        rounds("blokaz3d_recorded", f"BM_GameFrame/{args}", 1e-3), "(figure; unrecorded {plain} us)",
                        refs={"plain": median(rounds("blokaz3d_frames", f"BM_GameFrame/{args}", 1e-3))}))
    rows.append(Row("window: copy of a 160x160 change (Xvfb), CPU", "ms",
                    bench("present.json", "BM_PresentRect/160", 1e-6), "< 0.1 ms", lambda x: x["value"] < 0.1))
    rows.append(Row("window: copy of a 760x760 change (Xvfb), CPU", "ms",
                    bench("present.json", "BM_PresentRect/760", 1e-6), "(figure)"))
    return rows


def program_rows(games):
    """The games as programs (bench/game_probe.py)."""
    names = [game for game, _ in games]
    rows = [Row(f"{g}: CPU waiting at its intro, 10 s", "%", figures("probe.json", f"idle_{g}"), "< 1 %",
                lambda x: x["value"] < 1) for g in names]
    rows.append(Row("blokaz3d: CPU of the game loop, 10 s", "%", figures("probe.json", "idle_blokaz3d-loop"), "< 5 %",
                    lambda x: x["value"] < 5))
    for gap in ("60ms", "200ms"):
        apart, key = gap.replace("ms", " ms"), f"key_to_picture_{gap}"
        rows.append(Row(f"blokaz3d: key to picture, keys in turn {apart} apart, median", "ms",
                        figures("probe.json", key), "<= 7 ms", lambda x: x["value"] <= 7))
        rows.append(Row(f"blokaz3d: key to picture, keys in turn {apart} apart, 99th percentile", "ms",
                        lambda r, key=key: (percentile(r.values("probe.json", key), 99), None), "<= 12 ms",
                        lambda x: x["value"] <= 12))
    rows += [Row(f"{g}: peak resident memory, headless", "MB", figures("probe.json", f"memory_{g}"), "< 40 MB",
                 lambda x: x["value"] < 40) for g in names]
    rows += [Row(f"{g}: start to first picture", "ms", figures("probe.json", f"start_{g}"), "< 300 ms",
                 lambda x: x["value"] < 300) for g in names]
    return rows


def replay_rows(games):
    """Replays of recorded sessions, headless, against the time each session took when recorded
    (bench/replay_probe.py): each game's own session, then the longer ones. A short session that hardly
    waits has its speed-up as a figure, not a goal."""
    sessions = [s for _, scripts in games for s in scripts.get("replay_probe", [])]
    own = {game for game, _ in games}
    rows = []
    for s in [s for s in sessions if s["figure"] in own] + [s for s in sessions if s["figure"] not in own]:
        g, limit, least = s["figure"], s.get("limit_seconds"), s.get("least_speedup")
        recorded = median(figures("replay.json", f"recorded_{g}"))
        played = figures("replay.json", f"replay_{g}")

        def speedup(r, recorded=recorded, played=played):
            v = played(r)[0]
            return (recorded(r) / v if v > 0 else 0.0), None
        rows.append(Row(f"{g}: replay of a session recorded in {{recorded:.1f}} s", "ms",
                        figures("replay.json", f"replay_{g}", scale=1000),
                        f"< {limit * 1000:.0f} ms" if limit else "(figure)",
                        (lambda x, limit=limit: x["value"] < limit * 1000) if limit else None, {"recorded": recorded}))
        rows.append(Row(f"{g}: replay speed-up over real time", "x", speedup, f">= {least} x" if least else "(figure)",
                        (lambda x, least=least: x["value"] >= least) if least else None))
    return rows


def replay_memory_rows():
    # A replay's memory against its recording's size (bench/replay_memory.py), and the size of a
    # recording of play.
    file = "replay_memory.json"
    size = lambda r: r.number(file, "file_bytes") / 2**20  # noqa: E731
    played = lambda r: r.number(file, "played_seconds")  # noqa: E731
    seconds = figures(file, "seconds")

    def speed(r):
        v = seconds(r)[0]
        return (played(r) / v if v > 0 else nan), None

    def refused(r):
        return r.number(file, "refused_seconds") * 1000, None

    def named(r):
        lines = r.get(file, "refused_lines", default=[])
        return r.get(file, "refused_status", default=0) == 1 and len(lines) == 1 and "1 GiB" in lines[0]

    def session(r):
        kb, minutes = r.number(file, "session_bytes") / 1024, r.number(file, "session_seconds") / 60
        return kb, minutes, (kb / minutes if minutes > 0 else nan)
    return [
        Row("replay: peak resident memory, whole {size:.0f} MB recording", "MB", figures(file, "peak_mb"),
            "<= 1.5 x size + 32 MB ({limit} MB)", lambda x: x["value"] <= x["limit"],
            {"size": size, "limit": lambda r: 1.5 * size(r) + 32}),
        Row("replay: whole {size:.0f} MB recording to its end", "s", seconds,
            "(figure; {days} days of 10 ms frames)", refs={"size": size, "days": lambda r: played(r) / 86400}),
        Row("replay: speed over the recorded time, whole {size:.0f} MB recording", "x", speed,
            ">= 1000 x real time", lambda x: x["value"] >= 1000, {"size": size}),
        Row("replay: a recording of 1 GiB + 1 byte refused", "ms", refused,
            "at once (< 100 ms), status 1, one line naming the 1 GiB limit",
            lambda x: x["named"] and x["value"] < 100, {"named": named}),
        Row("blokaz3d: recording, bytes per minute of play", "KB", lambda r: (session(r)[2], None),
            "<= 12.8 KB (64 KB in five minutes; the kept session {kb} KB in {minutes} min)",
            lambda x: x["value"] <= 64 / 5, {"kb": lambda r: session(r)[0], "minutes": lambda r: session(r)[1]}),
    ]


def page_rows(games):
    """The games in their web pages (bench/web_probe.mjs, headless Chromium on this machine)."""
    file = "web.json"
    rows = []
    for g, _ in games:
        rows.append(Row(f"{g} in a page: download, wasm and scripts", "MB",
                        lambda r, g=g: (r.number(file, "download", g, "code") / 1e6, None),
                        "< 2 MB (with data, page and style {total} MB)", lambda x: x["value"] < 2,
                        {"total": lambda r, g=g: r.number(file, "download", g, "total") / 1e6}))
    # What a cold load of each page transfers, as the browser counts it (headers included), beside the
    # same load asking for no compression; a game's sound files apart.
    for g, scripts in games:
        def against(r, g=g):
            v, plain = r.number(file, "transferred", g, "page") / 1e3, r.number(file, "transferred", g, "plain_page") / 1e3
            sound = r.get(file, "transferred", g, "sound", default=0) / 1e3
            plain_sound = r.get(file, "transferred", g, "plain_sound", default=0) / 1e3
            text = f"uncompressed {format_value(plain)} KB, ratio {format_value(v / plain if plain > 0 else nan)}"
            if plain_sound:
                text += f"; sound apart {format_value(sound)} KB, uncompressed {format_value(plain_sound)} KB"
            return text
        limit = scripts.get("bench", {}).get("page_transfer_kb")
        rows.append(Row(f"{g} in a page: transferred on a cold load", "KB",
                        lambda r, g=g: (r.number(file, "transferred", g, "page") / 1e3, None),
                        f"<= {limit} KB ({{against}})" if limit else "(figure; {against})",
                        (lambda x, limit=limit: x["value"] <= limit) if limit else None, {"against": against}))
    # blokaz3d's page at its title, idle, beside the same page with the terminal widget's own cursor blink.
    def idle(part):
        return figures(file, "idle", part, "renderer")
    rows += [
        Row("blokaz3d in a page, idle, console focused: processor per 10 s", "s", idle("console_idle"),
            "<= 0.1 s (widget's own cursor blink {widget} s, ratio {ratio})", lambda x: x["value"] <= 0.1,
            {"widget": median(idle("console_widget_blink_idle")),
             "ratio": lambda r: (idle("console_idle")(r)[0] / idle("console_widget_blink_idle")(r)[0]
                                 if idle("console_widget_blink_idle")(r)[0] > 0 else nan)}),
        Row("blokaz3d in a page, idle, canvas focused: processor per 10 s", "s", idle("canvas_idle"), "<= 0.1 s",
            lambda x: x["value"] <= 0.1),
        Row("blokaz3d in a page, console just focused, its cursor blinking: processor per 10 s", "s",
            idle("console_blinking"), "(figure; widget's own blink {widget} s)",
            refs={"widget": median(idle("console_widget_blink_blinking"))}),
    ]
    for g, scripts in games:
        page = scripts.get("page", {})
        if page.get("first_text"):
            continue
        asked = f", {page['answer_is']} typed when asked" if page.get("answer") else ""
        rows.append(Row(f"{g} in a page: load to first picture{asked}", "ms", figures(file, "first_picture", g),
                        "< 1000 ms", lambda x: x["value"] < 1000))
    # A game whose window opens only for a match, after its title page and a menu answer.
    for g, scripts in games:
        if scripts.get("page", {}).get("first_text"):
            rows.append(Row(f"{g} in a page: load to its first console text", "ms", figures(file, "first_text", g),
                            "(figure; no picture before a match)"))
    # The frames bench/web_frames.cpp times in a page, beside the same run's native ones.
    for g, scripts in games:
        for frame in scripts.get("bench", {}).get("frames", []):
            if not frame.get("in_page"):
                continue
            native = median(bench(f"{g}.json", frame["benchmark"], 1e-6))
            page_frame = figures(file, "frames", f"{g}/{frame['benchmark']}", scale=1e-6)
            rows.append(Row(f"{g} in a page: {frame['figure']}", "ms", page_frame,
                            "<= 2 x native ({native} ms; ratio {ratio})", lambda x: x["ratio"] <= 2,
                            {"native": native, "ratio": lambda r, native=native, page_frame=page_frame:
                             page_frame(r)[0] / native(r) if native(r) > 0 else nan}))
    rows.append(Row("discdrop in a page: overrun of the row's two 30 ms pauses", "ms",
                    figures(file, "frames", "discdrop/pauses", scale=1e-6), "(figure; inside the row's figure)"))
    plot = median(bench("handoff.json", "BM_GraphPlot"))
    page_plot = figures(file, "frames", "handoff/BM_GraphPlot")
    rows.append(Row("handoff in a page: 1-pixel drawing call, first build", "ns", page_plot,
                    "(figure; native {plot} ns, ratio {ratio})",
                    refs={"plot": plot, "ratio": lambda r: page_plot(r)[0] / plot(r) if plot(r) > 0 else nan}))

    # A whole picture's present in a game's page, from the kit's call to the canvas (its conversion and
    # the page's copy), beside the page's earlier way, which converted every pixel in its script.
    present = figures(file, "present", "present")
    reference = figures(file, "present", "reference")
    rows += [
        Row("a whole 1024x760 present in a page", "ms", present,
            "<= 1.5 ms (the page's thread {page} ms; ratio to the reference {ratio})", lambda x: x["value"] <= 1.5,
            {"page": median(figures(file, "present", "present_page")),
             "ratio": lambda r: present(r)[0] / reference(r)[0] if reference(r)[0] > 0 else nan}),
        Row("reference: the same present, every pixel converted in the page's script", "ms", reference,
            "(reference; the page's thread {page} ms)", refs={"page": median(figures(file, "present", "reference_page"))}),
    ]
    return rows


def all_rows(games):
    """Every row in the table's order; games: (name, scripts.json) in the order of games.cmake."""
    return (handoff_rows() + raster_rows() + frame_rows(games) + loop_rows() + program_rows(games) +
            replay_rows(games) + replay_memory_rows() + page_rows(games))


# ------------------------------------------------------------------------------------------------
# The table

def web_frames_by_stable_name(results):
    """The page's frames file keeps the native benchmarks' full names; they are looked up as the
    native ones are, without the run options."""
    data = results.data("web.json")
    if isinstance(data, dict) and isinstance(data.get("frames"), dict):
        data["frames"] = {stable_name(k): v for k, v in data["frames"].items()}


def show(lines, out=sys.stdout):
    """Prints the table, the goals that hold and the rows that lack a result; True when every goal
    holds and no row lacks one."""
    header = ("figure", "median", "spread", "goal", "holds")
    cells = []
    for line in lines:
        shown = "missing" if line.value is None or math.isnan(line.value) else f"{format_value(line.value)} {line.unit}"
        spread_text = "" if line.spread is None or math.isnan(line.spread) else f"±{format_value(line.spread)}"
        holds_text = "-" if line.holds is None else ("yes" if line.holds else "NO")
        cells.append((line.figure, shown, spread_text, line.goal, holds_text))
    widths = [max(len(str(row[i])) for row in [header] + cells) for i in range(5)]
    fmt = "| " + " | ".join("{:<%d}" % w for w in widths) + " |"
    print(fmt.format(*header), file=out)
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|", file=out)
    for row in cells:
        print(fmt.format(*row), file=out)
    judged = [line for line in lines if line.holds is not None]
    held = sum(1 for line in judged if line.holds)
    print(f"\n{held} of {len(judged)} goals hold.", file=out)
    lacking = [line for line in lines if line.missing]
    if lacking:
        print(f"{len(lacking)} rows lack results:", file=out)
        for line in lacking:
            print(f"  {line.figure}: {', '.join(line.missing)}", file=out)
    return held == len(judged) and not lacking


def table(folder, games, out=sys.stdout):
    results = Results(folder)
    web_frames_by_stable_name(results)
    return show([work_out(row, results) for row in all_rows(games)], out)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    games = [(name, game_scripts.scripts(name)) for name in game_scripts.names()]
    sys.exit(0 if table(sys.argv[1], games) else 1)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Prints the speed table from one run's results: each figure with its median and spread, its goal,
and whether the goal holds. Goals that compare with references use the references of the same run.

Usage: bench_table.py RESULTS_DIR   (the benchmark JSON files and probe.json the runner wrote)"""
import json
import math
import os
import re
import statistics
import sys

TO_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def load_benchmarks(path):
    """Figures of one benchmark program: run name -> (median, spread) in ns of real time."""
    try:
        with open(path) as f:
            data = json.load(f)
    except (OSError, ValueError) as e:
        print(f"bench_table: {path} unreadable ({e}); its figures are missing", file=sys.stderr)
        return {}
    runs, aggregates = {}, {}
    for b in data.get("benchmarks", []):
        if b.get("error_occurred"):
            continue
        scale = TO_NS[b.get("time_unit", "ns")]
        name = b.get("run_name", b["name"])
        if b.get("run_type") == "aggregate":
            aggregates.setdefault(name, {})[b["aggregate_name"]] = b["real_time"] * scale
        else:
            runs.setdefault(name, []).append(b["real_time"] * scale)
    figures = {}
    for name, values in runs.items():
        figures[name] = summarise(values)
    for name, agg in aggregates.items():
        if "median" in agg:
            figures[name] = (agg["median"], agg.get("stddev", 0.0))
    return figures


def load_rounds(paths):
    """Figures of several runs of one benchmark program, every repetition of each pooled."""
    runs = {}
    for path in paths:
        try:
            with open(path) as f:
                data = json.load(f)
        except (OSError, ValueError) as e:
            print(f"bench_table: {path} unreadable ({e}); its figures are missing", file=sys.stderr)
            continue
        for b in data.get("benchmarks", []):
            if b.get("error_occurred") or b.get("run_type") == "aggregate":
                continue
            runs.setdefault(b.get("run_name", b["name"]), []).append(b["real_time"] * TO_NS[b.get("time_unit", "ns")])
    return {name: summarise(values) for name, values in runs.items()}


def load_counters(path, name, aggregate=None):
    """The user counters of one benchmark run (the first run of that name), or with aggregate those of
    that aggregate of its repetitions ("median"), or {}."""
    try:
        with open(path) as f:
            data = json.load(f)
    except (OSError, ValueError):
        return {}
    for b in data.get("benchmarks", []):
        if b.get("run_name", b["name"]) == name and not b.get("error_occurred") and \
                (aggregate is None or b.get("aggregate_name") == aggregate):
            return {k: v for k, v in b.items() if isinstance(v, (int, float))}
    return {}


def load_aggregate_counter(path, name, counter, aggregate="median"):
    """One user counter of a benchmark's aggregate (by default its median over the repetitions), or nan."""
    try:
        with open(path) as f:
            data = json.load(f)
    except (OSError, ValueError):
        return math.nan
    for b in data.get("benchmarks", []):
        if (b.get("run_name") == name and b.get("run_type") == "aggregate"
                and b.get("aggregate_name") == aggregate and not b.get("error_occurred")):
            return b.get(counter, math.nan)
    return math.nan


def summarise(values):
    values = [v for v in values if not math.isnan(v)]
    if not values:
        return (math.nan, math.nan)
    return (statistics.median(values), statistics.pstdev(values) if len(values) > 1 else 0.0)


def percentile(values, p):
    ordered = sorted(values)
    if not ordered:
        return math.nan
    k = min(len(ordered) - 1, max(0, math.ceil(p / 100.0 * len(ordered)) - 1))
    return ordered[k]


class Table:
    def __init__(self):
        self.rows = []

    def add(self, figure, value, spread, unit, goal_text, holds):
        self.rows.append((figure, value, spread, unit, goal_text, holds))

    def show(self):
        header = ("figure", "median", "spread", "goal", "holds")
        lines = []
        for figure, value, spread, unit, goal, holds in self.rows:
            shown = "missing" if value is None or math.isnan(value) else f"{format_value(value)} {unit}"
            spread_text = "" if spread is None or math.isnan(spread) else f"±{format_value(spread)}"
            holds_text = "-" if holds is None else ("yes" if holds else "NO")
            lines.append((figure, shown, spread_text, goal, holds_text))
        widths = [max(len(str(row[i])) for row in [header] + lines) for i in range(5)]
        fmt = "| " + " | ".join("{:<%d}" % w for w in widths) + " |"
        print(fmt.format(*header))
        print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
        for row in lines:
            print(fmt.format(*row))
        judged = [r for r in self.rows if r[5] is not None]
        held = sum(1 for r in judged if r[5])
        print(f"\n{held} of {len(judged)} goals hold.")
        return held == len(judged)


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


def main():
    results = sys.argv[1]

    def bench(file):
        path = os.path.join(results, file)
        return load_benchmarks(path) if os.path.exists(path) else {}

    def get(figures, name):
        return figures.get(name, (math.nan, math.nan))

    t = Table()
    nan = math.nan

    # The handoff.
    first, second, pinned = bench("handoff.json"), bench("handoff_direct.json"), bench("handoff_pinned.json")
    plot_name = "BM_GraphPlot/iterations:100000/repeats:9"
    rect_name = "BM_GraphSmallFilledRectangle/iterations:100000/repeats:9"
    mutex_name = "BM_ReferenceMutexHandoff/iterations:100000/repeats:9"
    ping_name = "BM_ReferencePingPong/iterations:100000/repeats:9"
    plot, plot_s = get(first, plot_name)
    mutex, mutex_s = get(first, mutex_name)
    ping, ping_s = get(first, ping_name)
    beside = load_counters(os.path.join(results, "handoff.json"), "BM_HandoffBesideFloor/iterations:40/manual_time")
    kit, kit_s, floor, ratio = (beside.get(k, nan) for k in ("kit_ns", "kit_sd_ns", "floor_ns", "ratio"))
    t.add("handoff: 1-pixel drawing call, first build, beside the floor on one pair", kit, kit_s, "ns",
          f"<= 2 x cache-line floor on the same pair ({format_value(floor)} ns; ratio {format_value(ratio)})",
          ratio <= 2)
    t.add("handoff: 1-pixel drawing call, first build", plot, plot_s, "ns",
          f"<= mutex reference / 10 ({format_value(mutex / 10)} ns)", plot <= mutex / 10)
    v, s = get(first, rect_name)
    t.add("handoff: 5x5 filled rectangle call, first build", v, s, "ns", "(figure)", None)
    # The second build draws on the game's thread while the window's thread takes the picture and
    # presents it at its frame rate; a window that stopped presenting would make the call look cheap.
    direct_name = "BM_GraphPlot/min_time:0.500/repeats:9"
    v, s = get(second, direct_name)
    presents = load_aggregate_counter(os.path.join(results, "handoff_direct.json"), direct_name, "presents_per_s")
    direct, direct_s = get(second, "BM_ReferenceDirectPlot/min_time:0.500/repeats:9")
    t.add("handoff: 1-pixel drawing call, second build", v, s, "ns",
          f"<= 10 ns (window presenting, {format_value(presents)} presents/s, >= 30)", v <= 10 and presents >= 30)
    t.add("reference: the same pixel drawn by the rasterizer alone", direct, direct_s, "ns", "(reference)", None)
    t.add("reference: mutex + 2 condition variables", mutex, mutex_s, "ns", "(reference)", None)
    t.add("reference: cache-line ping-pong, threads placed freely", ping, ping_s, "ns", "(reference)", None)
    pplot, pplot_s = get(pinned, plot_name)
    pmutex, pmutex_s = get(pinned, mutex_name)
    t.add("handoff on one CPU: 1-pixel call, first build", pplot, pplot_s, "ns",
          f"<= mutex reference on one CPU ({format_value(pmutex)} ns)", pplot <= pmutex)
    t.add("reference on one CPU: mutex + 2 condition variables", pmutex, pmutex_s, "ns", "(reference)", None)
    v, s = get(first, "BM_BurstAfterPause/iterations:40/repeats:9")
    t.add("burst: 1440 small filled rectangles after a pause", v / 1e6, s / 1e6, "ms",
          "< 3 ms (plane-raid explosion)", v / 1e6 < 3)

    # The rasterizer beside the reference library.
    ref = bench("raster_reference.json")
    # Small fills at the floor of hand-tuned code: a share of the reference's time.
    for label, ours, theirs, share in [("3x3 filled rectangle", "OursRectangle/3", "TheirsRectangle/3", 0.25),
                                       ("20x20 filled rectangle", "OursRectangle/20", "TheirsRectangle/20", 0.6)]:
        o, os_ = get(ref, ours)
        th, th_s = get(ref, theirs)
        ratio = o / th if th > 0 else nan
        t.add(f"raster: {label}", o, os_, "ns",
              f"<= {share:g} x pixman ({format_value(th)} ±{format_value(th_s)} ns; "
              f"ratio {format_value(ratio)})", ratio <= share)
    for label, ours, theirs in [("whole-picture filled rectangle", "OursRectangle/1024", "TheirsRectangle/1024"),
                                ("filled hexagon, side 18", "OursHexagon", "TheirsHexagon"),
                                ("filled disc, radius 45", "OursDisc", "TheirsDisc"),
                                ("300-character text", "OursText", "TheirsText")]:
        o, os_ = get(ref, ours)
        th, th_s = get(ref, theirs)
        # Both fill a whole picture at the speed of memory: a gap within the runs' own spread is a tie.
        t.add(f"raster: {label}", o, os_, "ns", f"<= pixman ({format_value(th)} ±{format_value(th_s)} ns)",
              o <= th + max(os_, th_s))
    raster = bench("raster.json")
    line, line_s = get(raster, "BM_Line100")
    per_second = 1e9 / line if line > 0 else nan
    t.add("raster: 1-pixel line of 100 pixels", per_second / 1e6, (line_s / line) * per_second / 1e6
          if line > 0 else nan, "M/s", ">= 3 M/s", per_second >= 3e6)
    # Pixels a second, shallow lines against lines at any angle, in the same run.
    def pixel_rate(name):
        v, s = get(raster, name)
        pixels = load_counters(os.path.join(results, "raster.json"), name).get("pixels_per_line", nan)
        rate = pixels * 1e9 / v if v > 0 else nan
        return rate, (s / v) * rate if v > 0 else nan
    shallow, _ = pixel_rate("BM_Line100")
    rate, rate_s = pixel_rate("BM_Line100RandomAngle")
    t.add("raster: 1-pixel lines of 100 pixels at random angles", rate / 1e6, rate_s / 1e6, "Mpixel/s",
          f"time a pixel <= 1.2 x the shallow line's: >= {format_value(shallow / 1.2 / 1e6)} Mpixel/s "
          f"(shallow {format_value(shallow / 1e6)}; ratio of times {format_value(shallow / rate)})",
          rate >= shallow / 1.2)
    # blokaz3d's pit restore, in rounds that take turns with a memcpy of the same rows; the medians of
    # the program's repetitions. The goal is on copies from memory, as the game's are; from the caches
    # every way of copying runs at their speed, a figure.
    for cold, label in [(1, ""), (0, ", caches warm")]:
        put = load_counters(os.path.join(results, "raster.json"),
                            f"BM_PutImageCopy501BesideMemcpy/cold:{cold}/iterations:2000/manual_time", "median")
        ours, ours_s, copy, ratio = (put.get(k, nan) for k in ("ours_ns", "ours_sd_ns", "memcpy_ns", "ratio"))
        against = f"memcpy of the same rows ({format_value(copy)} ns; ratio {format_value(ratio)})"
        t.add(f"raster: 501x501 picture put (copy){label}", ours, ours_s, "ns",
              f"<= 1.2 x {against}" if cold else f"(figure; {against})", ratio <= 1.2 if cold else None)

    # The heaviest frames, through the first build.
    frames = [("blokaz3d.json", "BM_RedrawAfterKey/0/1", "blokaz3d: redraw after a key (64-cube block)", 1.0),
              ("blokaz3d.json", "BM_RedrawAfterKey/1/1", "blokaz3d: redraw after a key, pit full", 1.0),
              ("blokaz3d.json", "BM_FullPitRender", "blokaz3d: full pit render (768 cubes)", 1.0),
              ("hivegrid.json", "BM_MarkedCell", "hivegrid: a marked bee cell", 5.0),
              ("hivegrid.json", "BM_WholeBoard", "hivegrid: whole professional board", 5.0),
              ("armorclash.json", "BM_BattleFrame", "armorclash: one battle frame", 5.0),
              ("skyraid.json", "BM_MissionFrame", "skyraid: one mission frame", 4.0),
              ("skyraid.json", "BM_TekenExplosie/iterations:20/manual_time", "skyraid: explosion (1440 cells + erase)", 3.0),
              ("discdrop.json", "BM_FallingDiscRow/iterations:20/manual_time", "discdrop: one falling disc row", 3.0)]
    native_frames = {}
    for file, name, label, goal in frames:
        v, s = get(bench(file), name)
        t.add(label, v / 1e6, s / 1e6, "ms", f"< {format_value(goal)} ms", v / 1e6 < goal)
        native_frames[f"{file[:-len('.json')]}/{name}"] = (label, v)
    # The game's loop step recorded and not, in rounds of runs of the same program taken in turn.
    def rounds(prefix):
        return load_rounds([os.path.join(results, f"{prefix}_{r}.json") for r in range(1, 6)
                            if os.path.exists(os.path.join(results, f"{prefix}_{r}.json"))])
    plain, recorded = rounds("blokaz3d_frames"), rounds("blokaz3d_recorded")
    # A step as the game takes it, its 10 ms wait included, is the goal; the work alone, without the
    # wait, shows what the recording adds to it (a write of the recording at every wait).
    for args, label in [("1/10/iterations:50", "with a key and its redraw"), ("0/10/iterations:50", "without a key")]:
        p, _ = get(plain, f"BM_GameFrame/{args}")
        v, s = get(recorded, f"BM_GameFrame/{args}")
        t.add(f"blokaz3d: loop step {label}, session recorded", v / 1e3, s / 1e3, "us",
              f"<= 1.05 x unrecorded ({format_value(p / 1e3)} us)", v <= 1.05 * p)
    for args, label in [("1/0", "with a key and its redraw"), ("0/0", "without a key")]:
        p, _ = get(plain, f"BM_GameFrame/{args}")
        v, s = get(recorded, f"BM_GameFrame/{args}")
        t.add(f"blokaz3d: loop step {label}, no wait, recorded", v / 1e3, s / 1e3, "us",
              f"(figure; unrecorded {format_value(p / 1e3)} us)", None)
    v, s = get(bench("present.json"), "BM_PresentRect/160/process_time")
    t.add("window: copy of a 160x160 change (Xvfb), CPU", v / 1e6, s / 1e6, "ms", "< 0.1 ms", v / 1e6 < 0.1)
    v, s = get(bench("present.json"), "BM_PresentRect/760/process_time")
    t.add("window: copy of a 760x760 change (Xvfb), CPU", v / 1e6, s / 1e6, "ms", "(figure)", None)

    # The games as programs.
    probe_path = os.path.join(results, "probe.json")
    probe = json.load(open(probe_path)) if os.path.exists(probe_path) else {}
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "games.cmake")) as manifest:
        games = re.findall(r"^gamekit_game\(([a-z][a-z0-9_]*)", manifest.read(), re.MULTILINE)
    for g in games:
        v, s = summarise(probe.get(f"idle_{g}", []))
        t.add(f"{g}: CPU waiting at its intro, 10 s", v, s, "%", "< 1 %", v < 1)
    v, s = summarise(probe.get("idle_blokaz3d-loop", []))
    t.add("blokaz3d: CPU of the game loop, 10 s", v, s, "%", "< 5 %", v < 5)
    for gap in ("60ms", "200ms"):
        keys = probe.get(f"key_to_picture_{gap}", [])
        apart = gap.replace("ms", " ms")
        med, spread = summarise(keys)
        t.add(f"blokaz3d: key to picture, keys in turn {apart} apart, median", med, spread, "ms", "<= 7 ms",
              med <= 7)
        p99 = percentile(keys, 99)
        t.add(f"blokaz3d: key to picture, keys in turn {apart} apart, 99th percentile", p99, None, "ms",
              "<= 12 ms", p99 <= 12)
    for g in games:
        v, s = summarise(probe.get(f"memory_{g}", []))
        t.add(f"{g}: peak resident memory, headless", v, s, "MB", "< 40 MB", v < 40)
    for g in games:
        v, s = summarise(probe.get(f"start_{g}", []))
        t.add(f"{g}: start to first picture", v, s, "ms", "< 300 ms", v < 300)

    # Replays of recorded sessions, headless, against the time each session took when recorded.
    # blokaz3d's and armorclash's short sessions hardly wait: their speed-up is a figure, not a goal.
    replay_path = os.path.join(results, "replay.json")
    replay = json.load(open(replay_path)) if os.path.exists(replay_path) else {}
    limits = {"hivegrid": 0.2, "blokaz3d-five-minutes": 3.0}
    for g in games + ["blokaz3d-five-minutes"]:
        recorded, _ = summarise(replay.get(f"recorded_{g}", []))
        v, s = summarise(replay.get(f"replay_{g}", []))
        limit = limits.get(g)
        goal = f"< {limit * 1000:.0f} ms" if limit else "(figure)"
        t.add(f"{g}: replay of a session recorded in {recorded:.1f} s", v * 1000, s * 1000, "ms", goal,
              v < limit if limit else None)
        speedup = recorded / v if v > 0 else 0.0
        # hivegrid's goal is its time: its title draws some 190 000 commands through the handoff.
        waits = g not in ("blokaz3d", "armorclash", "hivegrid")
        # Five minutes of play are the measure of a whole recording's replay.
        least = 1000 if g == "blokaz3d-five-minutes" else 100
        t.add(f"{g}: replay speed-up over real time", speedup, None, "x",
              f">= {least} x" if waits else "(figure)", speedup >= least if waits else None)

    # A replay's memory against its recording's size (bench/replay_memory.py), and the size of a
    # recording of play.
    memory_path = os.path.join(results, "replay_memory.json")
    memory = json.load(open(memory_path)) if os.path.exists(memory_path) else {}
    size = memory.get("file_bytes", nan) / 2**20
    v, s = summarise(memory.get("peak_mb", []))
    limit = 1.5 * size + 32
    t.add(f"replay: peak resident memory, whole {size:.0f} MB recording", v, s, "MB",
          f"<= 1.5 x size + 32 MB ({format_value(limit)} MB)", v <= limit)
    v, s = summarise(memory.get("seconds", []))
    played = memory.get("played_seconds", nan)
    t.add(f"replay: whole {size:.0f} MB recording to its end", v, s, "s",
          f"(figure; {format_value(played / 86400)} days of 10 ms frames)", None)
    speed = played / v if v > 0 else nan
    t.add(f"replay: speed over the recorded time, whole {size:.0f} MB recording", speed, None, "x",
          ">= 1000 x real time", speed >= 1000)
    refused = memory.get("refused_seconds", nan) * 1000
    lines = memory.get("refused_lines", [])
    named = memory.get("refused_status") == 1 and len(lines) == 1 and "1 GiB" in lines[0]
    t.add("replay: a recording of 1 GiB + 1 byte refused", refused, None, "ms",
          "at once (< 100 ms), status 1, one line naming the 1 GiB limit", named and refused < 100)
    session_kb = memory.get("session_bytes", nan) / 1024
    minutes = memory.get("session_seconds", nan) / 60
    per_minute = session_kb / minutes if minutes > 0 else nan
    t.add("blokaz3d: recording, bytes per minute of play", per_minute, None, "KB",
          f"<= 12.8 KB (64 KB in five minutes; the kept session {format_value(session_kb)} KB "
          f"in {format_value(minutes)} min)", per_minute <= 64 / 5)

    # The games in their web pages (bench/web_probe.mjs, headless Chromium on this machine).
    web_path = os.path.join(results, "web.json")
    web = json.load(open(web_path)) if os.path.exists(web_path) else {}
    for g in games:
        sizes = web.get("download", {}).get(g, {})
        code, total = sizes.get("code", nan) / 1e6, sizes.get("total", nan) / 1e6
        t.add(f"{g} in a page: download, wasm and scripts", code, None, "MB",
              f"< 2 MB (with data, page and style {format_value(total)} MB)", code < 2)
    # What a cold load of each page transfers, as the browser counts it (headers included), beside the
    # same load asking for no compression; skyraid's sound files apart.
    for g in games:
        sizes = web.get("transferred", {}).get(g, {})
        v, plain = sizes.get("page", nan) / 1e3, sizes.get("plain_page", nan) / 1e3
        sound, plain_sound = sizes.get("sound", 0) / 1e3, sizes.get("plain_sound", 0) / 1e3
        ratio = v / plain if plain > 0 else nan
        reference = f"uncompressed {format_value(plain)} KB, ratio {format_value(ratio)}"
        if plain_sound:
            reference += f"; sound apart {format_value(sound)} KB, uncompressed {format_value(plain_sound)} KB"
        if g == "blokaz3d":
            t.add(f"{g} in a page: transferred on a cold load", v, None, "KB", f"<= 400 KB ({reference})", v <= 400)
        else:
            t.add(f"{g} in a page: transferred on a cold load", v, None, "KB", f"(figure; {reference})", None)
    # blokaz3d's page at its title, idle, beside the same page with the terminal widget's own cursor blink.
    idle = web.get("idle", {})
    widget, _ = summarise(idle.get("console_widget_blink_idle", {}).get("renderer", []))
    v, s = summarise(idle.get("console_idle", {}).get("renderer", []))
    t.add("blokaz3d in a page, idle, console focused: processor per 10 s", v, s, "s",
          f"<= 0.1 s (widget's own cursor blink {format_value(widget)} s, ratio "
          f"{format_value(v / widget if widget > 0 else nan)})", v <= 0.1)
    v, s = summarise(idle.get("canvas_idle", {}).get("renderer", []))
    t.add("blokaz3d in a page, idle, canvas focused: processor per 10 s", v, s, "s", "<= 0.1 s", v <= 0.1)
    v, s = summarise(idle.get("console_blinking", {}).get("renderer", []))
    w, _ = summarise(idle.get("console_widget_blink_blinking", {}).get("renderer", []))
    t.add("blokaz3d in a page, console just focused, its cursor blinking: processor per 10 s", v, s, "s",
          f"(figure; widget's own blink {format_value(w)} s)", None)
    for g in ["blokaz3d", "hivegrid", "skyraid", "armorclash"]:
        v, s = summarise(web.get("first_picture", {}).get(g, []))
        asked = ", its name typed when asked" if g == "armorclash" else ""
        t.add(f"{g} in a page: load to first picture{asked}", v, s, "ms", "< 1000 ms", v < 1000)
    # discdrop's window opens only for a match, after its title page, a menu answer and a 1 s title.
    v, s = summarise(web.get("first_text", {}).get("discdrop", []))
    t.add("discdrop in a page: load to its first console text", v, s, "ms", "(figure; no picture before a match)", None)
    page_frames = web.get("frames", {})
    for key, (label, native) in native_frames.items():
        if key not in page_frames:
            continue
        v, s = summarise(page_frames[key])
        ratio = v / native if native > 0 else nan
        t.add(label.replace(": ", " in a page: ", 1), v / 1e6, s / 1e6, "ms",
              f"<= 2 x native ({format_value(native / 1e6)} ms; ratio {format_value(ratio)})", ratio <= 2)
    v, s = summarise(page_frames.get("discdrop/pauses", []))
    t.add("discdrop in a page: overrun of the row's two 30 ms pauses", v / 1e6, s / 1e6, "ms",
          "(figure; inside the row's figure)", None)
    v, s = summarise(page_frames.get(f"handoff/{plot_name}", []))
    t.add("handoff in a page: 1-pixel drawing call, first build", v, s, "ns",
          f"(figure; native {format_value(plot)} ns, ratio {format_value(v / plot if plot > 0 else nan)})", None)

    # A whole picture's present in a game's page, from the kit's call to the canvas (its conversion and
    # the page's copy), beside the page's earlier way, which converted every pixel in its script.
    present = web.get("present", {})
    v, s = summarise(present.get("present", []))
    ref, ref_s = summarise(present.get("reference", []))
    page, _ = summarise(present.get("present_page", []))
    ref_page, _ = summarise(present.get("reference_page", []))
    t.add("a whole 1024x760 present in a page", v, s, "ms",
          f"<= 1.5 ms (the page's thread {format_value(page)} ms; ratio to the reference "
          f"{format_value(v / ref if ref > 0 else nan)})", v <= 1.5)
    t.add("reference: the same present, every pixel converted in the page's script", ref, ref_s, "ms",
          f"(reference; the page's thread {format_value(ref_page)} ms)", None)

    sys.exit(0 if t.show() else 1)


if __name__ == "__main__":
    main()

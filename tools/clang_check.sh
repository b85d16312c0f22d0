#!/usr/bin/env bash
# Compiles every source of the tree with clang as the plain build does, warnings as errors, but with
# the compiler's checks only (-fsyntax-only): clang's warnings in half the time of a build with it.
# Usage: tools/clang_check.sh [build-dir]   (default build/clang-check; only configured, never built)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh --fuzz # clang comes with the fuzzing packages.

dir="${1:-build/clang-check}"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DGAMEKIT_BENCH=ON -DGAMEKIT_WERROR=ON >/dev/null
python3 - "$dir/compile_commands.json" "$(nproc)" <<'PYTHON'
import json, shlex, subprocess, sys
from concurrent.futures import ThreadPoolExecutor

def check(entry):
    words = shlex.split(entry["command"])
    at = words.index("-o")  # Nothing is written: no object file, no -c.
    command = [w for w in words[:at] + words[at + 2:] if w != "-c"] + ["-fsyntax-only"]
    done = subprocess.run(command, cwd=entry["directory"], capture_output=True, text=True)
    return done.returncode, done.stderr

entries = json.load(open(sys.argv[1]))
with ThreadPoolExecutor(int(sys.argv[2])) as pool:
    failed = [err for code, err in pool.map(check, entries) if code != 0]
for err in failed:
    sys.stdout.write(err)
print("clang check: %d files, %d with warnings or errors" % (len(entries), len(failed)))
sys.exit(1 if failed else 0)
PYTHON

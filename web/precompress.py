#!/usr/bin/env python3
"""Writes a gzip and a brotli copy beside each file of the site that compresses, for the server to send
to a browser that takes them (web/serve.py, or any static host: see the README).

Usage: web/precompress.py SITE_FOLDER

X.gz (gzip -9 -n) and X.br (brotli -q 11) are made beside X for the kinds of file listed below, and
only kept when smaller than X. A copy carries X's modification time to the nanosecond: it is made
again whenever the times differ, and web/serve.py sends it only when it is not older than X, so that a
file rebuilt after its copies is never met in its old form. Copies whose file has gone are removed.
The output is the same at every run, byte for byte (gzip's -n leaves out the name and the time)."""
import concurrent.futures
import os
import shutil
import subprocess
import sys

# Text, code and uncompressed data; pictures, sound and archives of compressed kinds are left alone.
KINDS = {".html", ".js", ".mjs", ".wasm", ".css", ".json", ".map", ".svg", ".txt", ".data", ".bmp", ".wav"}
CODINGS = {".gz": ["gzip", "-9", "-n", "-c"], ".br": ["brotli", "-q", "11", "-c"]}


def compressible(name):
    return os.path.splitext(name)[1].lower() in KINDS


def fresh(source, copy):
    try:
        return os.stat(copy).st_mtime_ns == os.stat(source).st_mtime_ns
    except FileNotFoundError:
        return False


def make(source, suffix):
    """Writes source's copy of one coding when it is missing or out of step; returns a line to say
    when something failed, else None."""
    copy = source + suffix
    if fresh(source, copy):
        return None
    before = os.stat(source)
    temporary = copy + ".tmp"
    try:
        with open(source, "rb") as reading, open(temporary, "wb") as writing:
            done = subprocess.run(CODINGS[suffix], stdin=reading, stdout=writing, stderr=subprocess.PIPE)
        if done.returncode != 0:
            return f"{CODINGS[suffix][0]} failed on {source}: {done.stderr.decode(errors='replace').strip()}"
        after = os.stat(source)
        if (after.st_mtime_ns, after.st_size) != (before.st_mtime_ns, before.st_size):
            return f"{source} changed while it was compressed"
        if os.path.getsize(temporary) >= before.st_size:
            # Nothing gained: the file is sent as it is.
            os.unlink(temporary)
            if os.path.lexists(copy):
                os.unlink(copy)
            return None
        os.utime(temporary, ns=(before.st_atime_ns, before.st_mtime_ns))
        # Whole at once: a server never sends half a copy.
        os.replace(temporary, copy)
        return None
    finally:
        if os.path.lexists(temporary):
            os.unlink(temporary)


def main():
    if len(sys.argv) != 2 or not os.path.isdir(sys.argv[1]):
        print("Usage: web/precompress.py SITE_FOLDER", file=sys.stderr)
        return 2
    for tool in ("gzip", "brotli"):
        if shutil.which(tool) is None:
            print(f"precompress.py: {tool} is missing (tools/web.sh deps installs it)", file=sys.stderr)
            return 1
    jobs = []
    for folder, _, names in os.walk(sys.argv[1]):
        for name in names:
            path = os.path.join(folder, name)
            base, suffix = os.path.splitext(path)
            if suffix in CODINGS or suffix == ".tmp" and os.path.splitext(base)[1] in CODINGS:
                # A copy (or a left-over temporary one) whose file has gone, or no longer compresses.
                original = base if suffix in CODINGS else os.path.splitext(base)[0]
                if suffix == ".tmp" or not compressible(original) or not os.path.isfile(original):
                    os.unlink(path)
                continue
            if compressible(name) and os.path.isfile(path) and not os.path.islink(path):
                jobs += [(path, suffix) for suffix in CODINGS]
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(4, os.cpu_count() or 1)) as pool:
        failures = [line for line in pool.map(lambda job: make(*job), jobs) if line]
    for line in failures:
        print(f"precompress.py: {line}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

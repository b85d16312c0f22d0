#!/usr/bin/env python3
"""Serves a folder of game pages on 127.0.0.1, with the headers that threads in a page need.

Usage: web/serve.py FOLDER [--port N] [--no-isolation]

Prints the address to open as its first line of output, then serves until stopped. Port 0 (the
default) takes a free one. --no-isolation leaves out the cross-origin isolation headers, to see what a
page does without them.
"""
import argparse
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    isolation = True

    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
    }

    def end_headers(self):
        if self.isolation:
            # Without both, a browser gives the page no SharedArrayBuffer, and wasm threads need one.
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
            self.send_header("Cross-Origin-Resource-Policy", "same-origin")
        # A rebuilt game must not meet an old copy of its other half.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        pass


def main():
    parser = argparse.ArgumentParser(description="Serve the game pages on 127.0.0.1.")
    parser.add_argument("folder")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--no-isolation", action="store_true")
    options = parser.parse_args()

    handler = functools.partial(Handler, directory=options.folder)
    Handler.isolation = not options.no_isolation
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", options.port), handler)
    except OSError as error:
        print(f"serve.py: cannot listen on 127.0.0.1:{options.port}: {error.strerror}", file=sys.stderr)
        return 1
    print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())

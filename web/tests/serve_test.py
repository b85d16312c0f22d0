#!/usr/bin/env python3
"""The page server (web/serve.py) by itself, without a browser: what it serves and what it refuses,
with which headers, and how it holds up against idle, slow and many clients and against running out
of descriptors. It serves a small folder of its own here: a page, a .wasm, a LICENSE, links inside and
out of the folder, folders with and without an index, and a FIFO.

A Host naming another server or port is refused with 421, a missing or repeated one with 400.
Compressed copies beside files (X.br, X.gz) are sent as Accept-Encoding asks, when they are fresh."""

import gzip
import os
import resource
import select
import selectors
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

SERVE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "serve.py")
TIMEOUT = 1.0  # The server's --timeout in these tests, short to keep them quick.
WAIT = 10.0  # The longest any answer may take here, however busy the machine.

FILES = {
    "index.html": b"<!DOCTYPE html>\n<title>games</title>\n",
    "game.wasm": b"\0asm\1\0\0\0" + bytes(range(256)) * 4,
    "game.js": b"'use strict';\n",
    "style.css": b"body { margin: 0; }\n",
    "data.json": b'{"games": 5}\n',
    "session.rec": b"\x01\x02recorded\x00",
    "picture.png": b"\x89PNG\r\n\x1a\n",
    "LICENSE": b"Permission is hereby granted, free of charge.\n",
    "caf\u00e9.txt": b"a name that is not ASCII\n",
    "sub/index.html": b"<!DOCTYPE html>\n<title>sub</title>\n",
    "empty/notes.bin": b"\xff\xfe",
}
BIG_SIZE = 64 << 20  # Far more than the sockets' buffers hold.

# Files with compressed copies beside them, in packed/. The brotli copies are marked bytes, not real
# brotli (the server never reads them); the gzip ones are real. big.wasm's copies are over the size
# the server reads into its answer, so they leave by sendfile.
SCRIPT = b"'use strict';\nconst answer = 42;\n" * 64
BIG_WASM = b"\0asm\1\0\0\0" + b"\0" * (1 << 20)
PACKED = {
    "page.js": SCRIPT,
    "page.js.br": b"brotli copy of page.js",
    "page.js.gz": gzip.compress(SCRIPT, mtime=0),
    "index.html": FILES["index.html"],
    "index.html.br": b"brotli copy of index.html",
    "only-gzip.css": FILES["style.css"] * 20,
    "only-gzip.css.gz": gzip.compress(FILES["style.css"] * 20, mtime=0),
    "plain.json": FILES["data.json"],
    "stale.js": SCRIPT,
    "stale.js.br": b"brotli copy of an older stale.js",
    "stale.js.gz": b"gzip copy of stale.js",
    "fifo.js": SCRIPT,
    "folder.js": SCRIPT,
    "folder.js.br/inside": b"a folder named as a copy",
    "outside.js": SCRIPT,
    "big.wasm": BIG_WASM,
    "big.wasm.br": bytes(range(256)) * 1200,
    "big.wasm.gz": gzip.compress(BIG_WASM, mtime=0),
}

folder = None
outside = None


def setUpModule():
    global folder, outside
    folder = tempfile.TemporaryDirectory(prefix="serve-test-")
    outside = tempfile.TemporaryDirectory(prefix="serve-test-outside-")
    root = folder.name
    for name, content in FILES.items():
        os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
        with open(os.path.join(root, name), "wb") as file:
            file.write(content)
    with open(os.path.join(outside.name, "secret.txt"), "wb") as file:
        file.write(b"outside the served folder\n")
    with open(os.path.join(root, "big.bin"), "wb") as file:
        file.truncate(BIG_SIZE)
    os.symlink("/etc", os.path.join(root, "etc"))
    os.symlink(os.path.join(outside.name, "secret.txt"), os.path.join(root, "outside.txt"))
    os.symlink(outside.name, os.path.join(root, "outside"))
    os.symlink("index.html", os.path.join(root, "alias.html"))
    os.symlink("sub", os.path.join(root, "subalias"))
    os.symlink("nowhere", os.path.join(root, "dangling"))
    os.symlink("loop", os.path.join(root, "loop"))
    os.mkfifo(os.path.join(root, "fifo"))
    packed = os.path.join(root, "packed")
    for name, content in PACKED.items():
        os.makedirs(os.path.dirname(os.path.join(packed, name)), exist_ok=True)
        with open(os.path.join(packed, name), "wb") as file:
            file.write(content)
    os.mkfifo(os.path.join(packed, "fifo.js.br"))
    os.symlink(os.path.join(outside.name, "secret.txt"), os.path.join(packed, "outside.js.br"))
    # Copies carry their file's time, as web/precompress.py makes them; stale.js's brotli copy is
    # older than stale.js by a nanosecond, as if stale.js were rebuilt after it.
    for name in PACKED:
        if "." in name and not name.endswith((".br", ".gz", "inside")):
            stamp = os.stat(os.path.join(packed, name)).st_mtime_ns
            for suffix in (".br", ".gz"):
                if os.path.lexists(os.path.join(packed, name + suffix)):
                    os.utime(os.path.join(packed, name + suffix), ns=(stamp, stamp), follow_symlinks=False)
    stamp = os.stat(os.path.join(packed, "stale.js")).st_mtime_ns
    os.utime(os.path.join(packed, "stale.js.br"), ns=(stamp - 1, stamp - 1))


def tearDownModule():
    folder.cleanup()
    outside.cleanup()


class Served:
    """A server started on a free port, its errors kept in a file."""

    def __init__(self, *options, before=()):
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen([*before, sys.executable, SERVE, folder.name, *options],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=self.log)
        ready, _, _ = select.select([self.process.stdout], [], [], WAIT)
        line = self.process.stdout.readline().decode() if ready else ""
        if not line.startswith("http://127.0.0.1:") or not line.endswith("/\n"):
            self.stop()
            raise AssertionError(f"web/serve.py printed {line!r}, not its address; it said: {self.errors()}")
        self.port = int(line.strip()[len("http://127.0.0.1:"):-1])
        self.host = f"127.0.0.1:{self.port}"

    def errors(self):
        if not self.log.closed:
            self.log.seek(0)
            self.said = self.log.read().decode(errors="replace")
        return self.said

    def stop(self):
        """Ends the server with SIGTERM unless it has ended; returns the processor time it used, in
        seconds, when it was still running."""
        try:
            if self.process.returncode is not None:
                return None
            self.process.send_signal(signal.SIGTERM)
            # Waited for here, not through the process object, for the processor time it used.
            for _ in range(int(WAIT * 20)):
                pid, status, usage = os.wait4(self.process.pid, os.WNOHANG)
                if pid:
                    self.process.returncode = os.waitstatus_to_exitcode(status)
                    return usage.ru_utime + usage.ru_stime
                time.sleep(0.05)
            self.process.kill()
            self.process.wait()
            raise AssertionError("web/serve.py did not stop on SIGTERM")
        finally:
            self.errors()
            self.log.close()
            self.process.stdout.close()


class Client:
    def __init__(self, port, timeout=WAIT):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        self.buffer = bytearray()

    def send(self, data):
        self.sock.sendall(data)

    def more(self):
        chunk = self.sock.recv(1 << 16)
        self.buffer += chunk
        return bool(chunk)

    def answer(self, head_only=False):
        """(status, headers, body) of the next answer; headers by lower-case name, each with its list
        of values."""
        while (end := self.buffer.find(b"\r\n\r\n")) < 0:
            if not self.more():
                raise AssertionError(f"the connection closed before a whole answer: {bytes(self.buffer[:80])}")
        lines = self.buffer[:end].decode("latin-1").split("\r\n")
        del self.buffer[:end + 4]
        status = int(lines[0].split(" ")[1])
        headers = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            headers.setdefault(name.strip().lower(), []).append(value.strip())
        length = 0 if head_only or status == 304 else int(headers.get("content-length", ["0"])[0])
        while len(self.buffer) < length:
            if not self.more():
                break
        body = bytes(self.buffer[:length])
        del self.buffer[:length]
        return status, headers, body

    def ends(self):
        """Whether the server closes the connection within the client's time limit, with nothing
        more sent (True), or keeps it open (False)."""
        try:
            while self.more():
                pass
            return True
        except ConnectionResetError:
            return True
        except socket.timeout:
            return False

    def close(self):
        self.sock.close()


def req(target, method="GET", host="HOST", headers=(), version="HTTP/1.1", body=b""):
    """A request as bytes; HOST stands for the server's 127.0.0.1:PORT, PORT for its port."""
    lines = [f"{method} {target} {version}"] + ([f"Host: {host}"] if host is not None else [])
    lines += list(headers) + ["Connection: close"]
    return ("\r\n".join(lines) + "\r\n\r\n").encode("utf-8") + body


def fill(message, served):
    return message.replace(b"HOST", served.host.encode()).replace(b"PORT", str(served.port).encode())


def exchange_all(sockets, message, seconds):
    """Sends the message on every socket (connecting, or connected) at once and reads each until the
    server closes it. Returns each one's bytes and the seconds it took."""
    selector = selectors.DefaultSelector()
    start = time.monotonic()
    states = []
    for sock in sockets:
        state = {"sock": sock, "out": message, "in": bytearray(), "seconds": None}
        states.append(state)
        selector.register(sock, selectors.EVENT_WRITE, state)
    pending = len(states)
    while pending and time.monotonic() - start < seconds:
        for key, events in selector.select(0.5):
            state = key.data
            sock = state["sock"]
            try:
                if events & selectors.EVENT_WRITE:
                    sent = sock.send(state["out"])
                    state["out"] = state["out"][sent:]
                    if not state["out"]:
                        selector.modify(sock, selectors.EVENT_READ, state)
                    continue
                data = sock.recv(1 << 16)
            except BlockingIOError:
                continue
            except OSError:
                data = b""
            if data:
                state["in"] += data
                continue
            state["seconds"] = time.monotonic() - start
            selector.unregister(sock)
            sock.close()
            pending -= 1
    for state in states:
        if state["seconds"] is None:
            selector.unregister(state["sock"])
            state["sock"].close()
    selector.close()
    return [(bytes(state["in"]), state["seconds"]) for state in states]


def raise_descriptor_limit(wanted):
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft < wanted:
        soft = min(wanted, hard)
        resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))
    return soft


HTML, TEXT, BYTES = "text/html; charset=utf-8", "text/plain; charset=utf-8", "application/octet-stream"

# Requests are bytes in which HOST and PORT stand for the server's.
# (what, request, its content type, the file it gets)
SERVED = [
    ("the folder's page", req("/"), HTML, "index.html"),
    ("a page", req("/index.html"), HTML, "index.html"),
    ("a module", req("/game.wasm"), "application/wasm", "game.wasm"),
    ("a script", req("/game.js"), "text/javascript; charset=utf-8", "game.js"),
    ("a style sheet", req("/style.css"), "text/css; charset=utf-8", "style.css"),
    ("JSON", req("/data.json"), "application/json", "data.json"),
    ("a recorded session", req("/session.rec"), BYTES, "session.rec"),
    ("a picture", req("/picture.png"), "image/png", "picture.png"),
    ("a licence is text", req("/LICENSE"), TEXT, "LICENSE"),
    ("a file of no known kind", req("/empty/notes.bin"), BYTES, "empty/notes.bin"),
    ("a name in percent-encoded UTF-8", req("/caf%C3%A9.txt"), TEXT, "caf\u00e9.txt"),
    ("a query is not part of the name", req("/index.html?v=2&x=%00"), HTML, "index.html"),
    ("a link inside the folder", req("/alias.html"), HTML, "index.html"),
    ("a link to a folder inside", req("/subalias/"), HTML, "sub/index.html"),
    ("a sub-folder's page", req("/sub/"), HTML, "sub/index.html"),
    ("a sub-folder's page with a query", req("/sub/?x=1"), HTML, "sub/index.html"),
    ("a GET with a body", req("/index.html", headers=["Content-Length: 2"], body=b"hi"), HTML, "index.html"),
    ("Host localhost:PORT", req("/", host="localhost:PORT"), HTML, "index.html"),
    ("Host LocalHost:PORT", req("/", host="LocalHost:PORT"), HTML, "index.html"),
    ("an absolute target on this server", req("http://HOST/index.html"), HTML, "index.html"),
    ("HEAD", req("/game.wasm", method="HEAD"), "application/wasm", "game.wasm"),
]

# (what, request, status)
NOT_SERVED = [
    ("a folder without its slash is redirected", req("/sub"), 301),
    ("doubled slashes redirect to this host only", req("//sub"), 301),
    ("no listing of a folder without a page", req("/empty/"), 404),
    ("nor without its slash", req("/empty"), 404),
    ("a link to /etc", req("/etc/"), 404),
    ("a link to /etc, no slash", req("/etc"), 404),
    ("a file through a link to /etc", req("/etc/passwd"), 404),
    ("a link to a file outside", req("/outside.txt"), 404),
    ("a file through a link to a folder outside", req("/outside/secret.txt"), 404),
    ("a dangling link", req("/dangling"), 404),
    ("a link to itself", req("/loop"), 404),
    ("a FIFO", req("/fifo"), 404),
    ("a missing file", req("/missing.html"), 404),
    ("a file asked for as a folder", req("/index.html/"), 404),
    ("a name longer than any file's", req("/" + "a" * 300), 404),
    ("a double-encoded .. is only a name", req("/%252e%252e/etc/passwd"), 404),
    ("HEAD of a missing file", req("/missing", method="HEAD"), 404),
    ("..", req("/../etc/passwd"), 400),
    (".. inside the path", req("/sub/../index.html"), 400),
    ("percent-encoded ..", req("/%2e%2e/etc/passwd"), 400),
    ("percent-encoded .. and slashes", req("/%2E%2E%2F%2E%2E%2Fetc%2Fpasswd"), 400),
    ("a percent-encoded slash after ..", req("/..%2fetc%2fpasswd"), 400),
    ("a lone percent sign", req("/%"), 400),
    ("a percent sign without hexadecimal digits", req("/%zz"), 400),
    ("a percent sign with one digit", req("/index.html%4"), 400),
    ("a percent-encoded NUL", req("/%00"), 400),
    ("a percent-encoded NUL before an extension", req("/index.html%00.png"), 400),
    ("a percent-encoded line feed", req("/index.html%0a"), 400),
    ("a NUL byte in the request line", b"GET /index.html\0 HTTP/1.1\r\nHost: HOST\r\n\r\n", 400),
    ("a NUL byte alone", b"\0\r\n\r\n", 400),
    ("a NUL byte in a header", b"GET / HTTP/1.1\r\nHost: HOST\r\nX-Note: a\0b\r\n\r\n", 400),
    ("an escape sequence in the path", b"GET /\x1b[2J HTTP/1.1\r\nHost: HOST\r\n\r\n", 400),
    ("raw UTF-8 in the path", req("/caf\u00e9.txt"), 400),
    ("a request line over 8 KiB", req("/" + "a" * 10000), 414),
    ("over 100 header lines", req("/", headers=[f"X-{i}: {i}" for i in range(150)]), 431),
    ("headers over 64 KiB", req("/", headers=["X-Long: " + "a" * 70000]), 431),
    ("no version", b"GET /\r\nHost: HOST\r\n\r\n", 400),
    ("HTTP/2.0 in text", req("/", version="HTTP/2.0"), 505),
    ("a version in lower case", req("/", version="http/1.1"), 400),
    ("two spaces in the request line", req(" /"), 400),
    ("a target without its slash", req("index.html"), 400),
    ("a target of *", req("*"), 400),
    ("a folded header", b"GET / HTTP/1.1\r\nHost: HOST\r\nX-A: a\r\n b\r\n\r\n", 400),
    ("a space before a header's colon", b"GET / HTTP/1.1\r\nHost : HOST\r\n\r\n", 400),
    ("a header without a colon", b"GET / HTTP/1.1\r\nHost: HOST\r\nnonsense\r\n\r\n", 400),
    ("a negative length", req("/", headers=["Content-Length: -1"]), 400),
    ("a length of 5,000 digits", req("/", headers=["Content-Length: " + "9" * 5000]), 400),
    ("two lengths", req("/", headers=["Content-Length: 1", "Content-Length: 2"], body=b"ab"), 400),
    ("Host evil.example", req("/", host="evil.example"), 421),
    ("Host evil.example:PORT", req("/", host="evil.example:PORT"), 421),
    ("Host 127.0.0.1 with another port", req("/", host="127.0.0.1:1"), 421),
    ("Host 127.0.0.1 without the port", req("/", host="127.0.0.1"), 421),
    ("Host localhost without the port", req("/", host="localhost"), 421),
    ("Host with a name after the port", req("/", host="HOST.evil.example"), 421),
    ("Host with a user", req("/", host="user@HOST"), 421),
    ("Host [::1]:PORT, not served", req("/", host="[::1]:PORT"), 421),
    ("Host missing", req("/", host=None), 400),
    ("Host missing in HTTP/1.0", req("/", host=None, version="HTTP/1.0"), 400),
    ("Host twice", req("/", headers=["Host: HOST"]), 400),
    ("Host missing on a refused method", req("/", method="POST", host=None), 400),
    ("Host evil.example on a refused method", req("/", method="POST", host="evil.example"), 421),
    ("an absolute target on another server", req("http://evil.example/index.html"), 421),
    ("POST", req("/index.html", method="POST", headers=["Content-Length: 3"], body=b"a=1"), 405),
    ("PUT", req("/new.html", method="PUT", headers=["Content-Length: 1"], body=b"x"), 405),
    ("DELETE", req("/index.html", method="DELETE"), 405),
    ("OPTIONS", req("/", method="OPTIONS"), 405),
    ("a method in lower case", req("/", method="get"), 405),
    ("a method that is no word", req("/", method="G(E)T"), 400),
]


class ServedCase(unittest.TestCase):
    """A server of the site of its own for the cases of a class, and one request's exchange with it."""

    @classmethod
    def setUpClass(cls):
        cls.served = Served("--timeout", str(TIMEOUT))

    @classmethod
    def tearDownClass(cls):
        cls.served.stop()

    def fill(self, message):
        return fill(message, self.served)

    def assertCommonHeaders(self, what, headers, isolation=True):
        self.assertEqual(headers.get("x-content-type-options"), ["nosniff"], what)
        self.assertEqual(headers.get("cache-control"), ["no-cache"], what)
        if isolation:
            self.assertEqual(headers.get("cross-origin-opener-policy"), ["same-origin"], what)
            self.assertEqual(headers.get("cross-origin-embedder-policy"), ["require-corp"], what)
        else:
            self.assertNotIn("cross-origin-opener-policy", headers, what)
            self.assertNotIn("cross-origin-embedder-policy", headers, what)

    def assertServerWell(self):
        self.assertIsNone(self.served.process.poll(), "web/serve.py ended")
        self.assertNotIn("Traceback", self.served.errors())

    def exchange(self, message):
        """(status, headers, body) of the answer to one request, which must end the connection."""
        client = Client(self.served.port)
        try:
            client.send(self.fill(message))
            answer = client.answer(head_only=message.startswith(b"HEAD "))
            # Nothing after the answer (a HEAD's body neither), and the connection ends.
            self.assertTrue(client.ends(), "the connection stays open after Connection: close")
            self.assertEqual(client.buffer, b"")
            return answer
        finally:
            client.close()


class Pages(ServedCase):
    def test_table(self):
        for what, message, kind, name in SERVED:
            with self.subTest(what):
                status, headers, body = self.exchange(message)
                self.assertEqual(status, 200, what)
                self.assertCommonHeaders(what, headers)
                self.assertEqual(headers.get("content-type"), [kind], what)
                self.assertEqual(headers.get("content-length"), [str(len(FILES[name]))], what)
                self.assertEqual(body, b"" if message.startswith(b"HEAD ") else FILES[name], what)
        for what, message, expected in NOT_SERVED:
            with self.subTest(what):
                status, headers, _ = self.exchange(message)
                self.assertEqual(status, expected, what)
                self.assertCommonHeaders(what, headers)
                if status == 301:
                    self.assertEqual(headers.get("location"), ["/sub/"], what)
                if status == 405:
                    self.assertEqual(headers.get("allow"), ["GET, HEAD"], what)
        self.assertServerWell()

    def test_answers_one_connection_many_times(self):
        client = Client(self.served.port)
        try:
            host = self.served.host.encode()
            # Two requests in one packet, then a third once they are answered.
            client.send(b"GET /index.html HTTP/1.1\r\nHost: %s\r\n\r\n"
                        b"GET /missing HTTP/1.1\r\nHost: %s\r\n\r\n" % (host, host))
            self.assertEqual(client.answer()[::2], (200, FILES["index.html"]))
            self.assertEqual(client.answer()[0], 404)
            client.send(b"GET /game.wasm HTTP/1.1\r\nHost: %s\r\n\r\n" % host)
            self.assertEqual(client.answer()[::2], (200, FILES["game.wasm"]))
        finally:
            client.close()

    def test_a_rebuilt_file_is_sent_again(self):
        path = os.path.join(folder.name, "changing.js")
        with open(path, "wb") as file:
            file.write(b"let a = 1;\n")
        client = Client(self.served.port)
        try:
            client.send(self.fill(b"GET /changing.js HTTP/1.1\r\nHost: HOST\r\n\r\n"))
            status, headers, _ = client.answer()
            tag = headers["etag"][0]
            unchanged = self.fill(b"GET /changing.js HTTP/1.1\r\nHost: HOST\r\nIf-None-Match: %s\r\n\r\n"
                                  % tag.encode())
            client.send(unchanged)
            status, headers, body = client.answer()
            self.assertEqual((status, body), (304, b""))
            self.assertCommonHeaders("304", headers)
            # Rebuilt within the same second, to the same size.
            stamp = os.stat(path).st_mtime_ns
            with open(path, "wb") as file:
                file.write(b"let b = 2;\n")
            os.utime(path, ns=(stamp + 1000, stamp + 1000))
            client.send(unchanged)
            self.assertEqual(client.answer()[::2], (200, b"let b = 2;\n"))
        finally:
            client.close()
            os.unlink(path)

    def test_without_isolation(self):
        served = Served("--no-isolation")
        try:
            for target in ("/index.html", "/missing"):
                client = Client(served.port)
                client.send(fill(req(target), served))
                _, headers, _ = client.answer()
                client.close()
                self.assertCommonHeaders(target, headers, isolation=False)
        finally:
            served.stop()

    def test_idle_and_slow_clients_are_dropped(self):
        start = time.monotonic()
        idle = Client(self.served.port, timeout=0.1)
        slow = Client(self.served.port, timeout=0.1)
        after_answer = Client(self.served.port, timeout=0.1)
        clients = {"an idle connection": idle, "a request sent a header a time": slow,
                   "a connection idle after its answer": after_answer}
        try:
            after_answer.sock.settimeout(WAIT)
            after_answer.send(self.fill(b"GET /index.html HTTP/1.1\r\nHost: HOST\r\n\r\n"))
            self.assertEqual(after_answer.answer()[0], 200)
            after_answer.sock.settimeout(0.1)
            slow.send(self.fill(b"GET /index.html HTTP/1.1\r\nHost: HOST\r\n"))
            ended = {}
            sent = 0
            while len(ended) < len(clients) and time.monotonic() - start < TIMEOUT + WAIT:
                if not slow.buffer and "a request sent a header a time" not in ended:
                    try:
                        slow.send(b"X-%d: 1\r\n" % sent)
                        sent += 1
                    except OSError:
                        pass
                for what, client in clients.items():
                    if what not in ended and client.ends():
                        ended[what] = time.monotonic() - start
            for what in clients:
                self.assertIn(what, ended, f"{what} is open {TIMEOUT + WAIT:.0f} s on (--timeout {TIMEOUT})")
                self.assertGreaterEqual(ended[what], TIMEOUT * 0.9, f"{what} was closed before its time")
            self.assertGreater(sent, 3)
            self.assertTrue(slow.buffer.startswith(b"HTTP/1.1 408 "), bytes(slow.buffer[:100]))
            self.assertEqual(idle.buffer, b"")
        finally:
            for client in clients.values():
                client.close()
        self.assertServerWell()

    def test_a_reader_that_stops_is_dropped(self):
        sock = socket.socket()
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        sock.settimeout(WAIT)
        sock.connect(("127.0.0.1", self.served.port))
        try:
            sock.sendall(self.fill(req("/big.bin")))
            time.sleep(TIMEOUT * 3)
            received = 0
            try:
                while chunk := sock.recv(1 << 16):
                    received += len(chunk)
            except ConnectionResetError:
                pass
            self.assertGreater(received, 0)
            self.assertLess(received, BIG_SIZE, "an answer nobody read for three times --timeout was kept up")
        finally:
            sock.close()
        self.assertServerWell()

    def test_a_thousand_requests_at_once(self):
        count = min(1000, raise_descriptor_limit(1100) - 100)
        sockets = []
        try:
            for _ in range(count):
                sock = socket.socket()
                sockets.append(sock)
                sock.setblocking(False)
                sock.connect_ex(("127.0.0.1", self.served.port))
            results = exchange_all(sockets, self.fill(req("/game.wasm")), 60)
        finally:
            for sock in sockets:
                sock.close()
        whole = [seconds for answer, seconds in results
                 if answer[8:13] == b" 200 " and answer.endswith(b"\r\n\r\n" + FILES["game.wasm"])]
        self.assertEqual(len(whole), count, f"{count - len(whole)} of {count} requests at once had no whole "
                         "answer")
        # A connection the listen queue has no room for waits for the kernel to send its first
        # packet again, after 1, 3, 7, 15 s...; serving them all takes a second or two.
        self.assertLess(max(whole), 6.5, "connections waited for the kernel to repeat their first packet, as "
                        "if the listen queue were short")
        self.assertServerWell()


# (what, Accept-Encoding lines, the coding packed/page.js comes in: None for none)
ACCEPT_ENCODING = [
    ("no Accept-Encoding", [], None),
    ("a browser's list", ["gzip, deflate, br, zstd"], "br"),
    ("gzip alone", ["gzip"], "gzip"),
    ("br alone", ["br"], "br"),
    ("names in capitals", ["GZIP"], "gzip"),
    ("x-gzip is gzip", ["x-gzip"], "gzip"),
    ("br refused", ["br;q=0, gzip"], "gzip"),
    ("spaces around the parameter", ["br ; q=0 ,\tgzip"], "gzip"),
    ("Q in capitals", ["br;Q=0, gzip"], "gzip"),
    ("the higher q-value", ["br;q=0.5, gzip;q=0.8"], "gzip"),
    ("a tie goes to br", ["gzip;q=0.5, br;q=0.500"], "br"),
    ("the least q-value above 0", ["br;q=0.000, gzip;q=0.001"], "gzip"),
    ("both refused", ["gzip;q=0, br;q=0"], None),
    ("*", ["*"], "br"),
    ("* refused", ["*;q=0"], None),
    ("* but br", ["br;q=0, *"], "gzip"),
    ("a named coding outweighs *", ["*;q=0.1, gzip"], "gzip"),
    ("identity only", ["identity"], None),
    ("codings without copies", ["deflate, zstd, compress"], None),
    ("a q-value that is no number", ["br;q=high, gzip"], "gzip"),
    ("a q-value above 1", ["br;q=1.5"], None),
    ("a q-value of four decimals", ["br;q=0.5000"], None),
    ("two header lines", ["br;q=0", "gzip"], "gzip"),
    ("an empty header", [""], None),
    ("empty items", [", ,br,"], "br"),
    ("a name that only starts as one", ["brotli, gzipped"], None),
]


class Compressed(ServedCase):
    """The compressed copies in packed/ (see PACKED and setUpModule)."""

    def get(self, target, accept, method="GET", headers=()):
        lines = [f"Accept-Encoding: {value}" for value in accept] + list(headers)
        return self.exchange(req(target, method=method, headers=lines))

    def assertSent(self, what, answer, name, coding, kind):
        """The answer is 200 with packed/NAME (its copy of CODING, or itself for None) as a file of KIND."""
        status, headers, body = answer
        sent = PACKED[name + {None: "", "br": ".br", "gzip": ".gz"}[coding]]
        self.assertEqual(status, 200, what)
        self.assertCommonHeaders(what, headers)
        self.assertEqual(headers.get("content-type"), [kind], what)
        self.assertEqual(headers.get("content-encoding"), None if coding is None else [coding], what)
        self.assertEqual(headers.get("vary"), ["Accept-Encoding"], what)
        self.assertEqual(headers.get("content-length"), [str(len(sent))], what)
        self.assertEqual(body, sent, f"{what}: the body is not packed/{name} in {coding or 'no coding'}")

    def test_accept_encoding(self):
        for what, accept, coding in ACCEPT_ENCODING:
            with self.subTest(what):
                self.assertSent(what, self.get("/packed/page.js", accept), "page.js", coding,
                                "text/javascript; charset=utf-8")
        self.assertEqual(gzip.decompress(self.get("/packed/page.js", ["gzip"])[2]), SCRIPT)

    def test_which_copy(self):
        both = ["br, gzip"]
        script = "text/javascript; charset=utf-8"
        cases = [
            ("a folder's page", "/packed/", both, "index.html", "br", HTML),
            ("gzip's copy alone", "/packed/only-gzip.css", both, "only-gzip.css", "gzip", "text/css; charset=utf-8"),
            ("no copy", "/packed/plain.json", both, "plain.json", None, "application/json"),
            ("a stale brotli copy: gzip's", "/packed/stale.js", both, "stale.js", "gzip", script),
            ("a stale copy alone taken: none", "/packed/stale.js", ["br"], "stale.js", None, script),
            ("a FIFO as the copy", "/packed/fifo.js", ["br"], "fifo.js", None, script),
            ("a folder as the copy", "/packed/folder.js", ["br"], "folder.js", None, script),
            ("a copy that links out of the folder", "/packed/outside.js", ["br"], "outside.js", None, script),
            ("a large copy", "/packed/big.wasm", both, "big.wasm", "br", "application/wasm"),
            ("a large copy of gzip", "/packed/big.wasm", ["gzip"], "big.wasm", "gzip", "application/wasm"),
            ("a copy by its name is a file as any", "/packed/page.js.gz", both, "page.js.gz", None, BYTES),
            ("a brotli copy by its name", "/packed/page.js.br", both, "page.js.br", None, BYTES),
        ]
        for what, target, accept, name, coding, kind in cases:
            with self.subTest(what):
                self.assertSent(what, self.get(target, accept), name, coding, kind)
        status, headers, body = self.get("/packed/page.js", ["br"], method="HEAD")
        self.assertEqual((status, body), (200, b""))
        self.assertEqual(headers.get("content-encoding"), ["br"])
        self.assertEqual(headers.get("content-length"), [str(len(PACKED["page.js.br"]))])

    def test_refusals_stay(self):
        cases = [
            ("..", req("/packed/../packed/page.js", headers=["Accept-Encoding: br"]), 400),
            ("a NUL before the copy's suffix", req("/packed/page.js%00.br", headers=["Accept-Encoding: br"]), 400),
            ("a missing file with a copy's name", req("/packed/missing.js", headers=["Accept-Encoding: br"]), 404),
            ("a link out of the folder", req("/outside.txt", headers=["Accept-Encoding: br, gzip"]), 404),
        ]
        for what, message, expected in cases:
            with self.subTest(what):
                status, headers, _ = self.exchange(message)
                self.assertEqual(status, expected, what)
                self.assertNotIn("content-encoding", headers, what)

    def test_tags_and_a_rebuilt_file(self):
        tags = {coding: self.get("/packed/page.js", [accept])[1]["etag"][0]
                for coding, accept in (("br", "br"), ("gzip", "gzip"), (None, "identity"))}
        self.assertEqual(len(set(tags.values())), 3, f"one tag for two codings: {tags}")
        # A client with the brotli copy cached, asking in brotli, has it; asking for none, it has not.
        status, headers, _ = self.get("/packed/page.js", ["br"], headers=[f"If-None-Match: {tags['br']}"])
        self.assertEqual(status, 304)
        self.assertEqual(headers.get("content-encoding"), ["br"])
        self.assertEqual(self.get("/packed/page.js", [], headers=[f"If-None-Match: {tags['br']}"])[0], 200)

        # A file rebuilt after its copies, within the same second: they are out of step until made again.
        path = os.path.join(folder.name, "packed", "rebuilt.js")
        with open(path, "wb") as file:
            file.write(SCRIPT)
        with open(path + ".br", "wb") as file:
            file.write(b"brotli copy of rebuilt.js")
        try:
            stamp = os.stat(path).st_mtime_ns
            os.utime(path + ".br", ns=(stamp, stamp))
            self.assertEqual(self.get("/packed/rebuilt.js", ["br"])[1].get("content-encoding"), ["br"])
            with open(path, "wb") as file:
                file.write(b"let rebuilt = true;\n")
            os.utime(path, ns=(stamp + 1000, stamp + 1000))
            status, headers, body = self.get("/packed/rebuilt.js", ["br"])
            self.assertEqual((status, headers.get("content-encoding"), body), (200, None, b"let rebuilt = true;\n"))
            os.utime(path + ".br", ns=(stamp + 1000, stamp + 1000))
            self.assertEqual(self.get("/packed/rebuilt.js", ["br"])[2], b"brotli copy of rebuilt.js")
        finally:
            os.unlink(path)
            os.unlink(path + ".br")
        self.assertIsNone(self.served.process.poll(), "web/serve.py ended")
        self.assertNotIn("Traceback", self.served.errors())


class OutOfDescriptors(unittest.TestCase):
    # The server started with almost every descriptor of a low limit taken, so that accepting fails.
    FILL = ("import os, resource, sys\n"
            "resource.setrlimit(resource.RLIMIT_NOFILE, (64, 64))\n"
            "taken = []\n"
            "try:\n"
            "    while True:\n"
            "        taken.append(os.open(os.devnull, os.O_RDONLY))\n"
            "except OSError:\n"
            "    pass\n"
            "for descriptor in taken[:6]:\n"  # Room to start: imports, the listener, the selector.
            "    os.close(descriptor)\n"
            "for descriptor in taken[6:]:\n"
            "    os.set_inheritable(descriptor, True)\n"
            "os.execv(sys.executable, sys.argv[1:])\n")

    def test_does_not_spin_and_keeps_serving(self):
        served = Served("--timeout", "30", before=[sys.executable, "-c", self.FILL])
        message = fill(req("/index.html"), served)
        sockets = []
        try:
            for _ in range(40):
                sock = socket.socket()
                sockets.append(sock)
                sock.setblocking(False)
                sock.connect_ex(("127.0.0.1", served.port))
            time.sleep(1.5)
            results = exchange_all(sockets, message, 30)
            sockets = []
            client = Client(served.port)
            client.send(message)
            afterwards = client.answer()[::2]
            client.close()
        finally:
            for sock in sockets:
                sock.close()
            cpu = served.stop()
        self.assertLess(cpu, 0.6, f"web/serve.py used {cpu:.2f} s of processor time, 1.5 s of it without a "
                        "descriptor to accept with: it does not wait when accepting fails")
        statuses = {answer[:12] for answer, _ in results}
        self.assertTrue(statuses <= {b"HTTP/1.1 200", b"HTTP/1.1 503"}, statuses)
        self.assertEqual(afterwards, (200, FILES["index.html"]))
        self.assertNotIn("Traceback", served.errors())


class CommandLine(unittest.TestCase):
    def run_serve(self, *arguments):
        return subprocess.run([sys.executable, SERVE, *arguments], stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=WAIT)

    def test_bad_options(self):
        cases = [["--port", value] for value in
                 ("99999", "65536", "-1", "abc", "", "1e3", "0x50", "+80", " 80", "80 ", "\uff18\uff10",
                  "\u0663", "8\x1b[2J")]
        cases += [["--timeout", value] for value in ("0", "-1", "nan", "inf", "soon", "")]
        cases += [["--port"], ["--colour"]]
        for arguments in cases:
            with self.subTest(arguments):
                result = self.run_serve(folder.name, *arguments)
                errors = result.stderr.decode()
                self.assertEqual(result.returncode, 2, errors)
                self.assertEqual(result.stdout, b"")
                lines = errors.splitlines()
                self.assertEqual(len(lines), 2, errors)
                self.assertTrue(lines[0].startswith("usage: serve.py FOLDER"), errors)
                self.assertNotIn("\x1b", errors)

    def test_not_a_folder(self):
        for path in (os.path.join(folder.name, "missing"), os.path.join(folder.name, "LICENSE")):
            with self.subTest(path):
                result = self.run_serve(path)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn("is not a folder", result.stderr.decode())

    def test_a_busy_port(self):
        served = Served()
        try:
            result = self.run_serve(folder.name, "--port", str(served.port))
        finally:
            served.stop()
        errors = result.stderr.decode()
        self.assertEqual(result.returncode, 1, errors)
        self.assertEqual(errors, f"serve.py: cannot listen on 127.0.0.1:{served.port}: Address already in "
                         "use\n")
        self.assertEqual(result.stdout, b"")

    def test_stops_on_interrupt(self):
        served = Served()
        client = Client(served.port)  # A connection open when it stops.
        served.process.send_signal(signal.SIGINT)
        try:
            self.assertEqual(served.process.wait(WAIT), 0)
        finally:
            client.close()
            served.stop()
        self.assertEqual(served.errors(), "")


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""Serves a folder of game pages on 127.0.0.1, with the headers that threads in a page need.

Usage: web/serve.py FOLDER [--port N] [--no-isolation] [--timeout SECONDS]

Prints the address to open as its first line of output, then serves until stopped (Ctrl-C or
SIGTERM). Port 0 (the default) takes a free one. --no-isolation leaves out the cross-origin isolation
headers, to see what a page does without them.

What it answers:
- GET and HEAD only (405 otherwise), for regular files whose real path lies inside FOLDER: a link
  inside the folder is followed, one that leads out of it is 404, as are FIFOs, devices and sockets.
  A folder answers with its index.html (after a redirect that adds the final slash), never with a
  listing: without index.html it is 404.
- The Host header must name the address served: 127.0.0.1:PORT or localhost:PORT (without the port
  only when it is 80). A missing or repeated Host is 400; any other name or port is 421, so a page of
  another site that has its own name rebound to 127.0.0.1 reads nothing.
- A request target with a NUL or another control character, a ".." segment (plain or percent-encoded)
  or a broken percent escape is 400; a request line over 8 KiB is 414, headers over 64 KiB or 100
  lines are 431.
- Every answer carries X-Content-Type-Options: nosniff and Cache-Control: no-cache (a rebuilt game
  must not meet an old copy of its other half; the ETag tells changed files from unchanged ones to
  the nanosecond), and unless --no-isolation the cross-origin isolation headers.
- A file X is sent compressed when the request's Accept-Encoding takes br or gzip (the one of higher
  q-value, br on a tie; q=0 refuses one) and X.br or X.gz lies beside it, a regular file inside the
  folder not older than X (web/precompress.py makes them; a copy older than its file is out of step
  and never sent): with Content-Encoding, X's Content-Type and an ETag of its own. Every file's answer
  carries Vary: Accept-Encoding. X.gz asked for by its name is sent as it is, as any file.

One thread serves every connection from one event loop. A request's headers must arrive within
--timeout seconds (default 20) of the connection's opening or of its previous answer, and an answer
the client stops reading for as long is abandoned. At most 256 connections are open at once (fewer
under a low descriptor limit); the others wait in a listen queue long enough for 1,000 at once. When
descriptors run out all the same, accepting pauses for a moment while the open connections go on.
"""
import argparse
import email.utils
import errno
import math
import os
import re
import selectors
import signal
import socket
import stat
import sys
import time
from http import HTTPStatus
from urllib.parse import quote

MAX_REQUEST_LINE = 8192
MAX_HEADER_BYTES = 65536
MAX_HEADER_LINES = 100
MAX_CONNECTIONS = 256
LISTEN_BACKLOG = 4096  # The kernel lowers it to its own limit (net.core.somaxconn).
SMALL_FILE = 256 * 1024  # Read into the answer, so that headers and body leave in one send.
SENDFILE_CHUNK = 1 << 20
LINGER_SECONDS = 2.0
BACKOFF_FIRST, BACKOFF_LAST = 0.05, 1.0

# Errors of accept(2) that belong to the one connection being accepted, not to the listener.
CONNECTION_GONE = {errno.ECONNABORTED, errno.EPROTO, errno.ENETDOWN, errno.ENOPROTOOPT, errno.EHOSTDOWN,
                   errno.ENONET, errno.EHOSTUNREACH, errno.EOPNOTSUPP, errno.ENETUNREACH, errno.EPERM,
                   errno.EINTR}

CONTENT_TYPES = {
    ".html": "text/html; charset=utf-8",
    ".htm": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".mjs": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".json": "application/json",
    ".map": "application/json",
    ".wasm": "application/wasm",
    ".png": "image/png",
    ".jpg": "image/jpeg",
    ".jpeg": "image/jpeg",
    ".gif": "image/gif",
    ".bmp": "image/bmp",
    ".ico": "image/x-icon",
    ".svg": "image/svg+xml",
    ".wav": "audio/wav",
    ".txt": "text/plain; charset=utf-8",
    ".md": "text/plain; charset=utf-8",
}
# Files without a known extension are bytes to download, except the usual text files of a package.
TEXT_NAMES = {"license", "licence", "copying", "copyright", "readme", "notice", "authors", "changelog"}
OTHER_TYPE = "application/octet-stream"

TOKEN = re.compile(rb"[!#$%&'*+\-.^_`|~0-9A-Za-z]+")
VERSION = re.compile(rb"HTTP/([0-9])\.([0-9])")
# Controls (but tab) are refused in header values; bytes from 0x80 up are allowed there, as HTTP does.
VALUE_CONTROL = re.compile(rb"[\x00-\x08\x0a-\x1f\x7f]")
# A request line is visible ASCII separated by single spaces.
LINE_OUTSIDE = re.compile(rb"[^\x21-\x7e ]")
PATH_CONTROL = re.compile(rb"[\x00-\x1f\x7f]")
HEADER_END = re.compile(rb"\r?\n\r?\n")
PORT = re.compile(r"[0-9]{1,5}")

CLOSING = {400, 405, 408, 414, 421, 431, 500, 503, 505}

# The codings of the copies beside a file: name in Content-Encoding, the copy's suffix; the first is
# taken when a client takes both equally.
CODINGS = [("br", b".br"), ("gzip", b".gz")]
CODING_ALIASES = {"x-gzip": "gzip"}  # An old name that HTTP still asks servers to take as gzip's.
QVALUE = re.compile(r"(?:0(?:\.[0-9]{0,3})?|1(?:\.0{0,3})?)")


def content_type(name):
    """The type of a file by the name it was asked for."""
    name = name.lower()
    _, dot, extension = name.rpartition(".")
    if dot and "." + extension in CONTENT_TYPES:
        return CONTENT_TYPES["." + extension]
    if name.partition(".")[0] in TEXT_NAMES:
        return "text/plain; charset=utf-8"
    return OTHER_TYPE


def accepted_codings(values):
    """The codings of CODINGS that Accept-Encoding's values take, the preferred first.

    A coding named with q=0 is refused; one not named takes the q-value of "*" when there is one; an
    item whose q-value is malformed counts as absent. Without the header no coding is taken."""
    weights = {}
    for item in b",".join(values).decode("latin-1").split(","):
        name, *parameters = [part.strip(" \t") for part in item.split(";")]
        name = name.lower()
        name = CODING_ALIASES.get(name, name)
        if not name:
            continue
        weight = 1.0
        for parameter in parameters:
            key, equals, value = parameter.partition("=")
            if key.strip(" \t").lower() == "q":
                value = value.strip(" \t")
                weight = float(value) if equals and QVALUE.fullmatch(value) else None
        if weight is not None:
            weights[name] = weight
    ranked = []
    for order, (coding, suffix) in enumerate(CODINGS):
        weight = weights.get(coding, weights.get("*", 0.0))
        if weight > 0:
            ranked.append((-weight, order, coding, suffix))
    return [(coding, suffix) for _, _, coding, suffix in sorted(ranked)]


def unquote_strict(raw):
    """Percent escapes decoded to bytes; None for a '%' without two hexadecimal digits."""
    if b"%" not in raw:
        return raw
    pieces = raw.split(b"%")
    decoded = bytearray(pieces[0])
    for piece in pieces[1:]:
        digits = piece[:2]
        if len(digits) < 2 or not all(c in b"0123456789abcdefABCDEF" for c in digits):
            return None
        decoded.append(int(digits, 16))
        decoded += piece[2:]
    return bytes(decoded)


class Refusal(Exception):
    def __init__(self, status, headers=()):
        super().__init__(status)
        self.status = status
        self.headers = list(headers)


class Connection:
    __slots__ = ("sock", "received", "scanned", "out", "file", "offset", "remaining", "close_after", "eof",
                 "busy", "lingering", "deadline", "events")

    def __init__(self, sock, deadline):
        self.sock = sock
        self.received = bytearray()
        self.scanned = 0  # How much of received is known to hold no header's end.
        self.out = b""  # What is left to send of the answer's head (and small body).
        self.file = None  # The descriptor of a large body being sent, from offset, remaining bytes.
        self.offset = 0
        self.remaining = 0
        self.close_after = False
        self.eof = False
        self.busy = False  # Sending an answer.
        self.lingering = False  # Answered for the last time; reading what the client still sends.
        self.deadline = deadline
        self.events = 0


class Server:
    def __init__(self, root, listener, isolation, timeout):
        self.root = root
        self.root_prefix = root if root.endswith(b"/") else root + b"/"
        self.listener = listener
        self.port = listener.getsockname()[1]
        self.isolation = isolation
        self.timeout = timeout
        hosts = {f"127.0.0.1:{self.port}", f"localhost:{self.port}"}
        if self.port == 80:
            hosts |= {"127.0.0.1", "localhost"}
        self.hosts = {host.encode() for host in hosts}
        soft, _ = _descriptor_limit()
        # Each connection holds its socket and at most one open file.
        self.capacity = max(1, min(MAX_CONNECTIONS, (soft - 32) // 2))
        self.selector = selectors.DefaultSelector()
        self.connections = {}
        self.listening = False
        self.resume_at = None
        self.backoff = 0.0
        self.listen()

    # The listener: watched while there is room, paused for a moment when descriptors run out.

    def listen(self):
        if not self.listening:
            self.selector.register(self.listener, selectors.EVENT_READ, None)
            self.listening = True
        self.resume_at = None

    def pause(self, until):
        if self.listening:
            self.selector.unregister(self.listener)
            self.listening = False
        self.resume_at = until

    def accept(self):
        for _ in range(64):
            if len(self.connections) >= self.capacity:
                self.pause(None)
                return
            try:
                sock, _ = self.listener.accept()
            except BlockingIOError:
                return
            except OSError as error:
                if error.errno in CONNECTION_GONE:
                    continue
                # Out of descriptors or memory: the listener stays readable, so waiting on it again
                # at once would spin. Wait on the open connections, then try again.
                self.backoff = min(BACKOFF_LAST, self.backoff * 2 if self.backoff else BACKOFF_FIRST)
                self.pause(time.monotonic() + self.backoff)
                return
            self.backoff = 0.0
            try:
                sock.setblocking(False)
                sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                connection = Connection(sock, time.monotonic() + self.timeout)
                self.watch(connection, selectors.EVENT_READ)
            except OSError:
                sock.close()
                self.pause(time.monotonic() + BACKOFF_FIRST)
                return
            self.connections[sock.fileno()] = connection

    def resume_if_due(self, now):
        if self.listening or len(self.connections) >= self.capacity:
            return
        if self.resume_at is None or now >= self.resume_at:
            self.listen()

    # Connections.

    def watch(self, connection, events):
        if connection.events == events:
            return
        if connection.events == 0:
            self.selector.register(connection.sock, events, connection)
        else:
            self.selector.modify(connection.sock, events, connection)
        connection.events = events

    def close(self, connection):
        if connection.file is not None:
            os.close(connection.file)
            connection.file = None
        if connection.events:
            connection.events = 0
            try:
                self.selector.unregister(connection.sock)
            except (KeyError, ValueError):
                pass
        self.connections.pop(connection.sock.fileno(), None)
        connection.sock.close()
        if not self.listening and self.resume_at is not None:
            # A descriptor has just come free: accepting may work again before the pause is over.
            self.resume_at = 0.0

    def finish(self, connection):
        """After the last answer: the client still gets all of it, though it may have sent more.

        Closing a socket with unread data resets the connection, and a reset can destroy the answer
        before the client has read it; so the sending side is shut and what arrives is read and
        dropped until the client closes its side or a short time passes."""
        try:
            connection.sock.shutdown(socket.SHUT_WR)
        except OSError:
            self.close(connection)
            return
        connection.lingering = True
        connection.received.clear()
        connection.deadline = time.monotonic() + min(LINGER_SECONDS, self.timeout)
        self.watch(connection, selectors.EVENT_READ)

    def readable(self, connection):
        try:
            data = connection.sock.recv(65536)
        except BlockingIOError:
            return
        except OSError:
            self.close(connection)
            return
        if connection.lingering:
            if not data:
                self.close(connection)
            return
        if data:
            connection.received += data
        else:
            connection.eof = True
        self.serve_waiting(connection)

    def serve_waiting(self, connection):
        """Answers the requests that have arrived whole, one after the other, while each answer
        leaves at once."""
        while not connection.busy and not connection.lingering:
            if not self.take_request(connection):
                if connection.eof:
                    self.close(connection)
                return
            self.send(connection)
            if connection.sock.fileno() not in self.connections:
                return

    def take_request(self, connection):
        """Puts the answer to the next whole request in place; False while none has come whole."""
        received = connection.received
        # Empty lines before a request are allowed.
        start = 0
        while start < len(received) and received[start] in b"\r\n":
            start += 1
        if start:
            del received[:start]
            connection.scanned = 0
        line_end = received.find(b"\n", 0, MAX_REQUEST_LINE + 2)
        if line_end < 0 and len(received) > MAX_REQUEST_LINE + 1 or line_end > MAX_REQUEST_LINE + 1:
            self.answer_refusal(connection, Refusal(414), head_only=False)
            return True
        # From a little before where the last look ended, so that a client sending a byte at a
        # time does not have the whole buffer searched for every byte.
        end = HEADER_END.search(received, max(0, connection.scanned - 3))
        if (end.start() if end else len(received)) > MAX_HEADER_BYTES:
            self.answer_refusal(connection, Refusal(431), head_only=False)
            return True
        if end is None:
            connection.scanned = len(received)
            return False
        head = bytes(received[:end.start()])
        del received[:end.end()]
        connection.scanned = 0
        head_only = head.startswith(b"HEAD ")
        try:
            self.answer(connection, head)
        except Refusal as refusal:
            self.answer_refusal(connection, refusal, head_only)
        return True

    def writable(self, connection):
        self.send(connection)
        if connection.sock.fileno() in self.connections:
            self.serve_waiting(connection)

    def send(self, connection):
        """Sends what the socket takes now; the answer's end either waits for the next request or
        ends the connection."""
        try:
            while connection.out:
                sent = connection.sock.send(connection.out)
                connection.out = connection.out[sent:]
                connection.deadline = time.monotonic() + self.timeout
            while connection.remaining:
                sent = os.sendfile(connection.sock.fileno(), connection.file, connection.offset,
                                   min(connection.remaining, SENDFILE_CHUNK))
                if sent == 0:
                    # The file became shorter while it was sent: the promised length cannot be kept.
                    self.close(connection)
                    return
                connection.offset += sent
                connection.remaining -= sent
                connection.deadline = time.monotonic() + self.timeout
        except BlockingIOError:
            self.watch(connection, selectors.EVENT_WRITE)
            return
        except OSError:
            self.close(connection)
            return
        if connection.file is not None:
            os.close(connection.file)
            connection.file = None
        connection.busy = False
        if connection.close_after:
            self.finish(connection)
            return
        connection.deadline = time.monotonic() + self.timeout
        self.watch(connection, selectors.EVENT_READ)

    def expire(self, now):
        for connection in [c for c in self.connections.values() if c.deadline <= now]:
            if not connection.busy and not connection.lingering and connection.received:
                # A request began but did not come whole in time: the client is told, if it reads.
                connection.received.clear()
                self.answer_refusal(connection, Refusal(408), head_only=False)
                self.send(connection)
            else:
                self.close(connection)

    def next_wake(self):
        times = [connection.deadline for connection in self.connections.values()]
        if not self.listening and self.resume_at is not None:
            times.append(self.resume_at)
        return min(times) if times else None

    def run(self):
        while True:
            wake = self.next_wake()
            wait = None if wake is None else max(0.0, wake - time.monotonic())
            for key, events in self.selector.select(wait):
                connection = key.data
                if connection is None:
                    self.accept()
                    continue
                if connection.sock.fileno() not in self.connections:
                    continue  # Closed by an earlier event of this round.
                try:
                    if connection.busy:
                        self.writable(connection)
                    else:
                        self.readable(connection)
                except Exception as error:  # One broken request must not end the server.
                    note(f"a request failed: {error!r}")
                    self.close(connection)
            now = time.monotonic()
            self.expire(now)
            self.resume_if_due(now)

    def shut(self):
        for connection in list(self.connections.values()):
            self.close(connection)
        if self.listening:
            self.selector.unregister(self.listener)
        self.listener.close()
        self.selector.close()

    # Answers.

    def head(self, status, headers):
        lines = [f"HTTP/1.1 {status} {HTTPStatus(status).phrase}",
                 f"Date: {email.utils.formatdate(usegmt=True)}",
                 "X-Content-Type-Options: nosniff",
                 # A rebuilt game must not meet an old copy of its other half.
                 "Cache-Control: no-cache"]
        if self.isolation:
            # Without the first two, a browser gives the page no SharedArrayBuffer, which wasm threads
            # need.
            lines += ["Cross-Origin-Opener-Policy: same-origin",
                      "Cross-Origin-Embedder-Policy: require-corp",
                      "Cross-Origin-Resource-Policy: same-origin"]
        lines += [f"{name}: {value}" for name, value in headers]
        return ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1")

    def put(self, connection, status, headers, body=b"", head_only=False):
        if status in CLOSING:
            connection.close_after = True
        if connection.close_after:
            headers.append(("Connection", "close"))
        connection.out = memoryview(self.head(status, headers) + (b"" if head_only else body))
        connection.busy = True
        connection.deadline = time.monotonic() + self.timeout

    def answer_refusal(self, connection, refusal, head_only):
        connection.close_after = connection.close_after or refusal.status in CLOSING
        body = f"{refusal.status} {HTTPStatus(refusal.status).phrase}\n".encode()
        headers = refusal.headers + [("Content-Type", "text/plain; charset=utf-8"),
                                     ("Content-Length", str(len(body)))]
        self.put(connection, refusal.status, headers, body, head_only)

    def answer(self, connection, head):
        lines = [line[:-1] if line.endswith(b"\r") else line for line in head.split(b"\n")]
        if LINE_OUTSIDE.search(lines[0]):
            raise Refusal(400)
        parts = lines[0].split(b" ")
        if len(parts) != 3 or not TOKEN.fullmatch(parts[0]):
            raise Refusal(400)
        method, target, version = parts
        version_match = VERSION.fullmatch(version)
        if version_match is None:
            raise Refusal(400)
        if version_match.group(1) != b"1":
            raise Refusal(505)
        if version == b"HTTP/1.0":
            connection.close_after = True

        if len(lines) - 1 > MAX_HEADER_LINES:
            raise Refusal(431)
        headers = {}
        for line in lines[1:]:
            name, colon, value = line.partition(b":")
            # Folded lines and space before the colon are refused, as HTTP asks.
            if not colon or not TOKEN.fullmatch(name):
                raise Refusal(400)
            value = value.strip(b" \t")
            if VALUE_CONTROL.search(value):
                raise Refusal(400)
            headers.setdefault(name.lower(), []).append(value)
        connection_options = b",".join(headers.get(b"connection", [])).lower()
        if b"close" in [option.strip() for option in connection_options.split(b",")]:
            connection.close_after = True
        # A body is never read: the connection ends after the answer, so its bytes are never taken
        # for a request.
        lengths = headers.get(b"content-length", [])
        if any(not length.isdigit() or len(length) > 18 for length in lengths) or len(set(lengths)) > 1:
            raise Refusal(400)
        if b"transfer-encoding" in headers or any(int(length) for length in lengths):
            connection.close_after = True

        hosts = headers.get(b"host", [])
        if len(hosts) != 1:
            raise Refusal(400)
        if hosts[0].lower() not in self.hosts:
            raise Refusal(421)
        if target[:7].lower() == b"http://":
            authority, slash, rest = target[7:].partition(b"/")
            if authority.lower() not in self.hosts:
                raise Refusal(421)
            target = b"/" + rest
        if method not in (b"GET", b"HEAD"):
            raise Refusal(405, [("Allow", "GET, HEAD")])
        if not target.startswith(b"/"):
            raise Refusal(400)

        path, question, query = target.partition(b"#")[0].partition(b"?")
        decoded = unquote_strict(path)
        if decoded is None or PATH_CONTROL.search(decoded):
            raise Refusal(400)
        segments = [segment for segment in decoded.split(b"/") if segment not in (b"", b".")]
        if b".." in segments:
            raise Refusal(400)
        wants_folder = decoded.endswith(b"/")
        inside = self.resolve(b"/".join(segments))
        mode = _mode(inside)
        name = segments[-1] if segments else b""
        if stat.S_ISDIR(mode):
            name = b"index.html"
            inside = self.resolve(b"/".join(segments + [name]))
            if not stat.S_ISREG(_mode(inside)):
                raise Refusal(404)
            if not wants_folder:
                # Relative links in the folder's page need the final slash; the address is rebuilt
                # from the clean segments, so it can never become another host's ("//host/").
                location = "/" + "".join(quote(segment) + "/" for segment in segments)
                if question:
                    location += "?" + query.decode("ascii")
                raise Refusal(301, [("Location", location)])
        elif not stat.S_ISREG(mode) or wants_folder:
            raise Refusal(404)
        self.answer_file(connection, inside, name.decode("utf-8", "replace"), headers, method == b"HEAD")

    def resolve(self, relative):
        """The real path of a path below the folder, or None when it leads out of the folder."""
        real = os.path.realpath(os.path.join(self.root, relative) if relative else self.root)
        if real != self.root and not real.startswith(self.root_prefix):
            return None
        return real

    def answer_file(self, connection, real, name, headers, head_only):
        try:
            # The path is real: a link here was swapped in since it was checked, so it is not
            # followed; nor is a FIFO swapped in waited on.
            descriptor = os.open(real, os.O_RDONLY | os.O_NONBLOCK | os.O_NOFOLLOW | os.O_CLOEXEC)
        except PermissionError:
            raise Refusal(403)
        except OSError as error:
            if error.errno in (errno.EMFILE, errno.ENFILE, errno.ENOMEM):
                raise Refusal(503, [("Retry-After", "1")])
            raise Refusal(404)
        try:
            status = os.fstat(descriptor)
            if not stat.S_ISREG(status.st_mode):
                raise Refusal(404)
            fields = [("Content-Type", content_type(name)), ("Vary", "Accept-Encoding")]
            coding = None
            if not name.lower().endswith((".br", ".gz")):
                for coding, suffix in accepted_codings(headers.get(b"accept-encoding", [])):
                    copy = self.open_copy(real + suffix, status)
                    if copy is not None:
                        os.close(descriptor)
                        descriptor, status = copy
                        fields.append(("Content-Encoding", coding))
                        break
                else:
                    coding = None
            # Each coding is a representation of its own, with a tag of its own.
            tag = f'"{status.st_ino:x}-{status.st_size:x}-{status.st_mtime_ns:x}'
            tag += f'-{coding}"' if coding else '"'
            fields.append(("ETag", tag))
            wanted = b",".join(headers.get(b"if-none-match", [])).decode("latin-1").split(",")
            if any(each.strip().removeprefix("W/") in (tag, "*") for each in wanted):
                self.put(connection, 304, fields, head_only=True)
                return
            if head_only:
                self.put(connection, 200, fields + [("Content-Length", str(status.st_size))], head_only=True)
                return
            if status.st_size <= SMALL_FILE:
                body = _read_all(descriptor, status.st_size)
                self.put(connection, 200, fields + [("Content-Length", str(len(body)))], body)
                return
            self.put(connection, 200, fields + [("Content-Length", str(status.st_size))])
            connection.file, connection.offset, connection.remaining = descriptor, 0, status.st_size
            descriptor = None
        except OSError:
            raise Refusal(404)
        finally:
            if descriptor is not None:
                os.close(descriptor)

    def open_copy(self, path, original):
        """The descriptor and status of a compressed copy at path, or None when there is none to send:
        missing, not a regular file inside the folder, or older than the original it was made from."""
        real = self.resolve(path)
        if real is None:
            return None
        try:
            descriptor = os.open(real, os.O_RDONLY | os.O_NONBLOCK | os.O_NOFOLLOW | os.O_CLOEXEC)
        except OSError:
            return None
        try:
            status = os.fstat(descriptor)
        except OSError:
            status = None
        # A copy older than its original was made from an earlier build of it.
        if status is not None and stat.S_ISREG(status.st_mode) and status.st_mtime_ns >= original.st_mtime_ns:
            return descriptor, status
        os.close(descriptor)
        return None


def note(text):
    try:
        print(f"serve.py: {text}", file=sys.stderr, flush=True)
    except (OSError, ValueError):
        pass  # Nowhere to say it.


def _mode(path):
    if path is None:
        return 0
    try:
        return os.stat(path).st_mode
    except (OSError, ValueError):
        return 0


def _read_all(descriptor, size):
    chunks = []
    while size > 0:
        chunk = os.read(descriptor, size)
        if not chunk:
            break
        chunks.append(chunk)
        size -= len(chunk)
    return b"".join(chunks)


def _descriptor_limit():
    try:
        import resource

        return resource.getrlimit(resource.RLIMIT_NOFILE)
    except (ImportError, OSError, ValueError):
        return 1024, 1024


def port_number(text):
    if not PORT.fullmatch(text) or int(text) > 65535:
        raise argparse.ArgumentTypeError(f"a number from 0 to 65535, not {text!r}")
    return int(text)


def seconds(text):
    try:
        value = float(text)
    except ValueError:
        value = math.nan
    if not math.isfinite(value) or value <= 0 or value > 86400:
        raise argparse.ArgumentTypeError(f"a number of seconds above 0, not {text!r}")
    return value


def _stop(signum, frame):
    raise KeyboardInterrupt


def main():
    parser = argparse.ArgumentParser(
        prog="serve.py", usage="serve.py FOLDER [--port N] [--no-isolation] [--timeout SECONDS]",
        description="Serve the game pages on 127.0.0.1.")
    parser.add_argument("folder")
    parser.add_argument("--port", type=port_number, default=0)
    parser.add_argument("--no-isolation", action="store_true")
    parser.add_argument("--timeout", type=seconds, default=20.0,
                        help="how long a request's headers may take, and an answer may wait to be read")
    options = parser.parse_args()
    if not os.path.isdir(options.folder):
        parser.error(f"{options.folder!r} is not a folder")

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        # A server started again at once takes its port back from connections still closing.
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("127.0.0.1", options.port))
        listener.listen(LISTEN_BACKLOG)
        listener.setblocking(False)
    except OSError as error:
        listener.close()
        print(f"serve.py: cannot listen on 127.0.0.1:{options.port}: {error.strerror}", file=sys.stderr)
        return 1
    server = Server(os.fsencode(os.path.realpath(options.folder)), listener, not options.no_isolation,
                    options.timeout)
    signal.signal(signal.SIGTERM, _stop)
    try:
        print(f"http://127.0.0.1:{server.port}/", flush=True)
        server.run()
    except KeyboardInterrupt:
        pass
    except BrokenPipeError:
        # Nobody reads the address: there is nobody to serve.
        sys.stdout = None
        print("serve.py: the address could not be written out", file=sys.stderr)
        return 1
    finally:
        server.shut()
    return 0


if __name__ == "__main__":
    sys.exit(main())

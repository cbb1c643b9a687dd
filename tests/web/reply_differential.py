#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The program's reply readers against an independent, strict HTTP/1.1
reader (h11, Debian's python3-h11), on the same bytes: a table of replies
(those of the bad-services table and of the readers' own tests) and
thousands of replies mutated from valid ones with a fixed seed (folded
lines, case, blanks, damaged names, interim heads, chunk forms, trailers,
line ends, lengths and codings, cuts). The two must agree on accepting or
refusing each, and on the body where both accept. Where they disagree on
purpose, the reply falls under one of DIFFERENCES below, which says why;
any other disagreement fails the test.

Usage: reply_differential.py PATH-TO-tonvale_reply_reader
"""
import random
import re
import subprocess
import sys

try:
    import h11
except ImportError:
    print("FAIL: h11 is missing: install python3-h11 (scripts/setup installs it) for "
          + sys.executable, file=sys.stderr)
    sys.exit(1)

SEED = 20261215
MUTATED = 4000
CRLF = b"\r\n"


# --- The independent reader ------------------------------------------------

def h11_read(data):
    """('accept', body) or ('refuse', why) for a reply to a GET, the end of
    `data` being the end of the connection."""
    conn = h11.Connection(h11.CLIENT, max_incomplete_event_size=1 << 20)
    conn.send(h11.Request(method="GET", target="/", headers=[("Host", "example")]))
    conn.send(h11.EndOfMessage())
    conn.receive_data(bytes(data))
    conn.receive_data(b"")
    body = b""
    status = None
    try:
        while True:
            event = conn.next_event()
            if isinstance(event, h11.InformationalResponse):
                continue
            if isinstance(event, h11.Response):
                status = event.status_code
            elif isinstance(event, h11.Data):
                body += event.data
            elif isinstance(event, h11.EndOfMessage):
                break
            else:
                return ("refuse", "no whole reply (%r)" % (event,))
    except h11.ProtocolError as error:
        return ("refuse", str(error))
    if not 200 <= status < 300:
        return ("refuse", "status %d" % status)
    return ("accept", body)


def program_read(path, replies):
    stdin = b"".join(b"%d\n" % len(r) + r for r in replies)
    out = subprocess.run([path], input=stdin, stdout=subprocess.PIPE, check=True).stdout
    results = []
    for line in out.decode("ascii").splitlines():
        verdict, _, rest = line.partition(" ")
        results.append(("accept", bytes.fromhex(rest)) if verdict == "accept" else ("refuse", rest))
    if len(results) != len(replies):
        sys.exit("FAIL: the reader answered %d of %d replies" % (len(results), len(replies)))
    return results


# --- What the two read differently on purpose ----------------------------

def split_reply(data):
    """The lines (without line ends) of every head up to the final one's
    blank line, those of the final head, and what follows; Nones without a
    blank line."""
    lines, rest = [], data
    while True:
        match = re.search(rb"\n\r?\n", rest)
        if not match:
            return None, None, None
        head = [l[:-1] if l.endswith(b"\r") else l for l in rest[:match.start() + 1].split(b"\n")[:-1]]
        lines += head
        rest = rest[match.end():]
        status = re.match(rb"HTTP/\d\.\d (\d\d\d)", head[0]) if head else None
        if not status or not 100 <= int(status.group(1)) < 200:
            return lines, head, rest


def fields(lines):
    out = []
    for line in lines:
        name, colon, value = line.partition(b":")
        if colon:
            out.append((name.lower(), value.strip(b" \t")))
    return out


def folded(data, h11_says, ours):
    # RFC 9112, 5.2: h11 unfolds a continuation line; the program refuses
    # it, because its transport (libcurl) reads such a line as it stands
    # and would frame the body otherwise than an unfolding reader.
    lines, _, rest = split_reply(data)
    trailers = [] if rest is None else re.findall(rb"(?:^|\n)0[^\n]*\n(.*)", rest, re.S)
    return ours == ("refuse", "bad-reply") and h11_says[0] == "accept" and (
        any(l[:1] in (b" ", b"\t") for l in (lines or [])[1:])
        or any(re.search(rb"\n[ \t]", t) or t[:1] in (b" ", b"\t") for t in trailers))


def length_beside_chunked(data, h11_says, ours):
    # RFC 9112, 6.3: Transfer-Encoding beside Content-Length "ought to be
    # handled as an error"; h11 lets the coding override the length.
    _, final, _ = split_reply(data)
    names = [n for n, _ in fields(final or [])]
    return (ours == ("refuse", "bad-reply") and h11_says[0] == "accept" and b"transfer-encoding" in names
            and b"content-length" in names)


def chunked_in_http10(data, h11_says, ours):
    # RFC 9112, 6.1: an HTTP/1.0 message with Transfer-Encoding must be
    # treated as if its framing were faulty; h11 reads the chunks.
    _, final, _ = split_reply(data)
    return (ours == ("refuse", "bad-reply") and h11_says[0] == "accept" and final and final[0].startswith(b"HTTP/1.0")
            and any(n == b"transfer-encoding" for n, _ in fields(final)))


def other_version(data, h11_says, ours):
    # The program speaks HTTP/1.1 and takes 1.0 replies; h11 takes any
    # "HTTP/d.d" status line.
    lines, _, _ = split_reply(data)
    return ours == ("refuse", "bad-reply") and h11_says[0] == "accept" and any(re.match(rb"HTTP/(?!1\.[01] )\d\.\d ", l) for l in lines or [])


def control_character(data, h11_says, ours):
    # RFC 9110, 5.5 and RFC 9112, 4: a field value and a reason phrase hold
    # visible characters, obs-text, blanks and tabs; h11 lets every other
    # control character but NUL and whitespace through.
    lines, _, rest = split_reply(data)
    heads = b"\n".join(lines or []) + (rest or b"")
    return ours == ("refuse", "bad-reply") and h11_says[0] == "accept" and re.search(
        rb"[\x01-\x08\x0e-\x1f\x7f]", heads)


def long_chunk_size(data, h11_says, ours):
    # The program and its transport read at most 16 hexadecimal digits of a
    # chunk size; h11 reads 20.
    _, _, rest = split_reply(data)
    return ours == ("refuse", "bad-reply") and h11_says[0] == "accept" and rest is not None and re.search(
        rb"(^|\n)[0-9A-Fa-f]{17,20}[;\r \t]", rest)


def blank_after_size(data, h11_says, ours):
    # RFC 9112, 7.1: blanks after a chunk size may only come before an
    # extension's ";"; h11 allows them before the line end.
    _, _, rest = split_reply(data)
    return ours == ("refuse", "bad-reply") and h11_says[0] == "accept" and rest is not None and re.search(
        rb"(^|\n)[0-9A-Fa-f]+[ \t]+\r\n", rest)


def blank_before_extension(data, h11_says, ours):
    # RFC 9112, 7.1.1: "chunk-ext = *( BWS ";" ..." allows blanks before
    # the ";"; h11's pattern does not.
    _, _, rest = split_reply(data)
    return ours[0] == "accept" and h11_says[0] == "refuse" and rest is not None and re.search(
        rb"(^|\n)[0-9A-Fa-f]+[ \t]+;", rest)


def odd_extension(data, h11_says, ours):
    # An extension is tokens and quoted strings; h11 takes any byte after
    # ";" up to the CRLF, the program refuses a NUL or a lone CR in it.
    _, _, rest = split_reply(data)
    return ours == ("refuse", "bad-reply") and h11_says[0] == "accept" and rest is not None and re.search(
        rb";[^\n]*(\x00|\r[^\n])", rest)


def compressed(data, h11_says, ours):
    # The program asks for no compression and reads none: a compressed reply
    # is refused as undecodable; h11 does not look at Content-Encoding.
    _, final, _ = split_reply(data)
    return ours == ("refuse", "undecodable") and h11_says[0] == "accept" and any(
        n == b"content-encoding" and v.lower() not in (b"", b"identity") for n, v in fields(final or []))

DIFFERENCES = [
    ("continuation line (obs-fold): h11 unfolds, the program refuses", folded),
    ("Transfer-Encoding beside Content-Length: h11 reads the chunks, the program refuses", length_beside_chunked),
    ("Transfer-Encoding in an HTTP/1.0 reply: h11 reads the chunks, the program refuses", chunked_in_http10),
    ("HTTP version other than 1.0 and 1.1: h11 reads it, the program refuses", other_version),
    ("control character in a value or reason: h11 reads it, the program refuses", control_character),
    ("chunk size of 17 to 20 digits: h11 reads it, the program refuses", long_chunk_size),
    ("blanks after a chunk size without extension: h11 reads them, the program refuses", blank_after_size),
    ("blanks before a chunk extension's ';': the program reads them, h11 refuses", blank_before_extension),
    ("NUL or lone CR in a chunk extension: h11 reads it, the program refuses", odd_extension),
    ("compressed content: h11 does not look, the program refuses it as undecodable", compressed),
]


# --- The table of replies ---------------------------------------------------

BELIEVABLE = (b"ok%S1%<?xml version=\"1.0\"?><XML_DIZ_INFO><Program_Version>9.9.1</Program_Version>"
              b"<Program_Change_Info>Everything is new</Program_Change_Info></XML_DIZ_INFO>")
USABLE = b"ok%S1%<?xml version=\"1.0\"?><XML_DIZ_INFO><Program_Version>1.0</Program_Version></XML_DIZ_INFO>"


def reply(status=b"HTTP/1.1 200 OK", headers=(), body=b""):
    return status + CRLF + b"".join(h + CRLF for h in headers) + CRLF + body


def chunk(data):
    return b"%x\r\n" % len(data) + data + CRLF


def chunked(body, size=None, after=CRLF, trailers=b""):
    size = b"%x" % len(body) if size is None else size
    return size + CRLF + body + after + b"0\r\n" + trailers + CRLF


def length(body):
    return b"Content-Length: %d" % len(body)


TE = b"Transfer-Encoding: chunked"

TABLE = [
    reply(headers=[length(USABLE)], body=USABLE),
    reply(headers=[length(USABLE)], body=USABLE + CRLF),
    reply(headers=[length(USABLE)], body=USABLE + b"#" * 20),
    reply(headers=[b"Connection: close"], body=USABLE),
    reply(headers=[TE], body=b"".join(b"1\r\n" + bytes([c]) + CRLF for c in USABLE) + b"0\r\n\r\n"),
    reply(headers=[TE], body=b"%016x\r\n" % len(USABLE) + USABLE + b"\r\n0\r\n\r\n"),
    reply(status=b"HTXP/1.1 200 OK", headers=[length(BELIEVABLE)], body=BELIEVABLE),
    reply(status=b"HTTP/1.1 304 Not Modified"),
    reply(status=b"HTTP/1.1 500 X", headers=[length(BELIEVABLE)], body=BELIEVABLE),
    reply(status=b"HTTP/1.1 302 X", headers=[length(BELIEVABLE), b"Location: https://127.0.0.1/elsewhere"],
          body=BELIEVABLE),
    reply(headers=[length(USABLE), b"Transfer-Encoding: identity"], body=USABLE),
    reply(headers=[length(USABLE), b"X-Note: one", b" Content-Length: 3"], body=USABLE),
    reply(headers=[length(BELIEVABLE), b"Content-Length: %d" % (len(BELIEVABLE) + 5)], body=BELIEVABLE),
    reply(headers=[b"X-Note: one"]).rstrip(CRLF) + CRLF,
    reply(headers=[length(BELIEVABLE), b"\0X-Note: one"], body=BELIEVABLE),
    reply(headers=[length(BELIEVABLE), b"Content-Encoding: gzip"], body=BELIEVABLE),
    reply(headers=[TE, b"Connection: close"], body=chunked(BELIEVABLE, b"%x;note=" % len(BELIEVABLE))),
    reply(headers=[TE], body=b"%x\r\n" % (len(BELIEVABLE) + 500) + BELIEVABLE),
    reply(headers=[b"Content-Length: 5000"], body=BELIEVABLE),
    reply(headers=[TE, b"Connection: close"], body=chunked(BELIEVABLE, b"0x1a")),
    reply(headers=[TE, b"Connection: close"], body=chunked(BELIEVABLE, b"+1a")),
    reply(headers=[TE, b"Connection: close"], body=chunked(BELIEVABLE, b" 1a ")),
    reply(headers=[TE, b"Connection: close"], body=chunked(BELIEVABLE, b"-5")),
    reply(headers=[TE, b"Connection: close"], body=chunked(BELIEVABLE, b"zz")),
    reply(headers=[TE, b"Connection: close"], body=chunked(BELIEVABLE, b"F" * 16)),
    reply(headers=[TE, b"Connection: close"], body=chunked(BELIEVABLE, after=b"")),
    reply(headers=[TE, b"Connection: close"], body=chunked(BELIEVABLE, after=b"X")),
    reply(headers=[b"Transfer-Encoding: identity,", b" chunked", b"Connection: close"], body=chunked(BELIEVABLE)),
    reply(headers=[b"Transfer-Encoding : chunked", length(chunked(BELIEVABLE))], body=chunked(BELIEVABLE)),
    reply(status=b"HTTP/2 200", headers=[length(BELIEVABLE)], body=BELIEVABLE),
    reply(status=b"HTTP/1.1 200x OK", headers=[length(BELIEVABLE)], body=BELIEVABLE),
    reply(headers=[length(BELIEVABLE), b"X-Note\r: one"], body=BELIEVABLE),
    reply(headers=[b" X-Note: one", length(BELIEVABLE)], body=BELIEVABLE),
    reply(status=b"HTTP/1.1 404 Not Found", headers=[length(BELIEVABLE), b"X-Note\r: one"], body=BELIEVABLE),
    reply(headers=[TE], body=chunked(USABLE, trailers=b"X-Trailer: " + b"a" * 4082 + CRLF)),
    reply(headers=[TE], body=chunked(b"hello", trailers=b"X-Sum: 1\r\nX-More: 2\r\n")),
    reply(headers=[TE], body=chunked(b"abc", b"3;name=value ; other")),
    reply(headers=[TE], body=chunked(b"abc", b"3;a\0")),
    reply(headers=[TE], body=chunked(b"abc", b"3;a\rb")),
    reply(headers=[TE], body=b"3\nabc\n0\n\n"),
    reply(status=b"HTTP/1.1 100 Continue") + reply(headers=[length(b"ok")], body=b"ok"),
    reply(status=b"HTTP/1.1 101 Switching Protocols") + reply(headers=[length(b"ok")], body=b"ok"),
    reply(status=b"HTTP/1.1 204 No Content", headers=[b"Content-Length: 9"]),
    reply(status=b"HTTP/1.0 200 OK", headers=[TE], body=chunked(b"abc")),
    reply(status=b"HTTP/1.1 200", headers=[length(b"x")], body=b"x"),
    reply(status=b"HTTP/1.1 099 Low") + reply(),
    b"HTTP/1.1 200 OK\nContent-Length: 3\n\nabc",
]


# --- Replies mutated from valid ones -----------------------------------------

BASES = [
    (b"HTTP/1.1 200 OK", [b"Content-Length: 5", b"X-Note: one"], b"hello"),
    (b"HTTP/1.1 200 OK", [TE, b"X-Note: one"], b"5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n"),
    (b"HTTP/1.1 200 OK", [TE], b"3;a=b\r\nabc\r\nA\r\n0123456789\r\n0\r\nX-Sum: 1\r\n\r\n"),
    (b"HTTP/1.1 200 OK", [b"X-Note: one", b"Connection: close"], b"the body to the end"),
    (b"HTTP/1.1 201 Created", [b"Content-Length: 2", b"Content-Type: text/plain"], b"ok"),
    (b"HTTP/1.1 204 No Content", [b"X-Note: one"], b""),
    (b"HTTP/1.0 200 OK", [b"Content-Length: 3"], b"abc"),
]

NAME_BREAKERS = [b" ", b"\t", b"@", b"(", b"\"", b"/", b"\x00", b"\x7f", b"\x01", b"\xe9", b"\r", b"=", b"[", b"?"]


class Reply:
    def __init__(self, rng, base):
        self.rng = rng
        self.interim = []
        self.status, headers, self.body = base
        self.headers = list(headers)
        self.chunked = TE in headers
        self.line_ends = None  # None: CRLF everywhere

    def bytes(self):
        head = self.status + CRLF + b"".join(h + CRLF for h in self.headers) + CRLF
        return b"".join(self.interim) + head + self.body

    # Each mutation changes one thing a reader must judge.
    def fold(self):
        if not self.headers:
            return
        i = self.rng.randrange(len(self.headers) + 1)
        self.headers.insert(i, self.rng.choice([b" x", b"\tmore", b"  chunked", b" ", b"\t"]))

    def fold_a_value(self):
        if not self.headers:
            return
        i = self.rng.randrange(len(self.headers))
        name, colon, value = self.headers[i].partition(b":")
        if colon and value.strip():
            self.headers[i:i + 1] = [name + b":", self.rng.choice([b" ", b"\t"]) + value.strip()]

    def case(self):
        if self.rng.random() < 0.3:
            self.status = self.rng.choice([self.status.lower(), self.status.replace(b"HTTP", b"Http")])
            return
        if not self.headers:
            return
        i = self.rng.randrange(len(self.headers))
        self.headers[i] = bytes(c ^ 0x20 if chr(c).isalpha() and self.rng.random() < 0.5 else c
                                for c in self.headers[i])

    def whitespace(self):
        where = self.rng.choice(["before colon", "after colon", "line start", "line end", "status", "value"])
        blank = self.rng.choice([b" ", b"\t", b"  ", b"\x0b", b"\x0c"])
        if where == "status":
            at = self.rng.randrange(len(self.status) + 1)
            self.status = self.status[:at] + blank + self.status[at:]
            return
        if not self.headers:
            return
        i = self.rng.randrange(len(self.headers))
        h = self.headers[i]
        c = h.find(b":")
        if where == "before colon" and c > 0:
            self.headers[i] = h[:c] + blank + h[c:]
        elif where == "after colon" and c >= 0:
            self.headers[i] = h[:c + 1] + blank + h[c + 1:]
        elif where == "line start":
            self.headers[i] = blank + h
        elif where == "line end":
            self.headers[i] = h + blank
        else:
            at = self.rng.randrange(c + 1, len(h) + 1) if c >= 0 else len(h)
            self.headers[i] = h[:at] + blank + h[at:]

    def bad_name(self):
        if not self.headers:
            return
        i = self.rng.randrange(len(self.headers))
        h = self.headers[i]
        c = h.find(b":")
        if c <= 0:
            return
        at = self.rng.randrange(c + 1)
        breaker = self.rng.choice(NAME_BREAKERS + [b""])
        self.headers[i] = h[:at] + breaker + h[at + (1 if at < c and self.rng.random() < 0.5 else 0):]
        if self.rng.random() < 0.2:
            self.headers[i] = self.headers[i].replace(b":", b"", 1)

    def value_byte(self):
        if not self.headers:
            return
        i = self.rng.randrange(len(self.headers))
        byte = bytes([self.rng.choice([0, 1, 8, 9, 0x0b, 0x1f, 0x7f, 0x80, 0xff, 0x0d])])
        self.headers[i] = self.headers[i] + byte + b"x"

    def interim_head(self):
        status = self.rng.choice([b"100 Continue", b"102 Processing", b"103 Early Hints", b"101 Switching",
                                  b"199 Odd", b"099 Low", b"100", b"100 Continue"])
        version = self.rng.choice([b"HTTP/1.1", b"HTTP/1.1", b"HTTP/1.0", b"HTTP/1.2"])
        fields = self.rng.choice([[], [b"Link: </a>; rel=preload"], [b"X-Interim: 1", b"X-Other: 2"]])
        self.interim.append(version + b" " + status + CRLF + b"".join(f + CRLF for f in fields) + CRLF)

    def status_line(self):
        self.status = self.rng.choice([
            b"HTTP/1.1 200", b"HTTP/1.1 200 ", b"HTTP/1.0 200 OK", b"HTTP/1.2 200 OK", b"HTTP/2 200",
            b"HTTP/2.0 200 OK", b"HTTP/1.1 200x OK", b"HTTP/1.1 20 OK", b"HTTP/1.1 2000 OK", b"HTTP/1.1  200 OK",
            b"HTTP/1.1 200\tOK", b" HTTP/1.1 200 OK", b"HTTP/1.1 200 \xe9t\xe9", b"HTTP/1.1 299 Odd",
            b"HTTP/1.1 206 Partial", b"HTTP/1.1 404 Not Found", b"HTTP/1.1 500 Oops", b"HTTP/1.1 302 Found",
            b"HTTP/1.1 304 Not Modified", b"HTTP/1.1 600 Odd", b"HTTP/1.1 200 O\x01K", b"HTTP/1.1 200 OK\t",
            b"HTTP/1.1 20O OK", b"HTTP/11 200 OK", b"HTTP /1.1 200 OK"])

    def chunk_form(self):
        if not self.chunked:
            self.headers = [h for h in self.headers if not h.lower().startswith(b"content-length")] + [TE]
            self.chunked = True
            self.body = chunked(self.body)
            return
        form = self.rng.randrange(13)
        parts = re.split(rb"(?<=\r\n)", self.body)
        sizes = [i for i, p in enumerate(parts) if re.match(rb"[0-9A-Fa-f]+(;[^\r]*)?\r\n$", p)]
        if not sizes:
            return
        data_ends = [j + 1 for j in sizes if j + 1 < len(parts) and int(re.match(
            rb"[0-9A-Fa-f]+", parts[j]).group(0), 16) > 0]
        i = self.rng.choice(sizes)
        digits = re.match(rb"[0-9A-Fa-f]+", parts[i]).group(0)
        rest = parts[i][len(digits):]
        if form == 0:
            digits = b"0" * self.rng.choice([1, 5, 12, 13, 14, 15, 16, 18]) + digits
        elif form == 1:
            digits = digits.upper() if self.rng.random() < 0.5 else digits.lower()
        elif form == 2:
            rest = self.rng.choice([b" ", b"\t", b" ;x", b"\t;x=1", b";", b";a=\"q s\"", b";a;b=c", b";\x00",
                                    b";a\rb", b"; a", b";x" * 50]) + rest
        elif form == 3:
            rest = rest.replace(CRLF, b"\n")
        elif form == 4:
            rest = rest.replace(CRLF, b"\r")
        elif form == 5:
            digits = self.rng.choice([b"0x", b"+", b"-", b" ", b"g"]) + digits
        parts[i] = digits + rest
        if form in (6, 7, 8) and data_ends:
            j = self.rng.choice(data_ends)
            parts[j] = parts[j][:-2] + self.rng.choice([b"X", b"\n", b"\r", b"", b"XY", b"\r\n\r\n"])
        elif form == 9:
            parts.insert(i, chunk(self.rng.choice([b"", b"x", b"0\r\n\r\n", b"\r\n"]) or b"z"))
        elif form == 10:
            parts = [b"".join(parts).replace(CRLF, b"\n")]
        self.body = b"".join(parts)

    def trailers(self):
        if not self.chunked or not self.body.endswith(b"0\r\n\r\n"):
            return
        trailer = self.rng.choice([b"X-Sum: 1\r\n", b"X-Sum: 1\r\nX-Two: 2\r\n", b"X-Sum 1\r\n", b"X-Sum : 1\r\n",
                                   b" X-Sum: 1\r\n", b"X-Sum: 1\r\n 2\r\n", b"X-Sum: 1\n", b"X-Sum: \x01\r\n",
                                   b"X-Sum: 1\r2\r\n", b": 1\r\n", b"X-Sum:\r\n", b"Content-Length: 9\r\n",
                                   b"X-Long: " + b"a" * self.rng.choice([100, 1000, 4000]) + b"\r\n"])
        self.body = self.body[:-2] + trailer + self.rng.choice([CRLF, CRLF, b"\n"])

    def line_end(self):
        target = self.rng.choice(["lf", "cr", "crcr"])
        if not self.headers:
            return
        i = self.rng.randrange(len(self.headers))
        if target == "lf":
            self.headers[i] = self.headers[i] + b"\n" + self.headers.pop(i + 1) if i + 1 < len(self.headers) else \
                self.headers[i]
        elif target == "cr":
            at = self.rng.randrange(len(self.headers[i]) + 1)
            self.headers[i] = self.headers[i][:at] + b"\r" + self.headers[i][at:]
        else:
            self.headers[i] = self.headers[i] + b"\r"

    def lengths(self):
        body_length = len(self.body)
        choice = self.rng.randrange(9)
        extra = [b"Content-Length: %d" % body_length, b"Content-Length: %d" % (body_length + 1),
                 b"Content-Length: 0%d" % body_length, b"Content-Length: %d, %d" % (body_length, body_length),
                 b"Content-Length: %d,%d" % (body_length, body_length + 1), b"Content-Length:",
                 b"Content-Length: +%d" % body_length, TE, b"Transfer-Encoding: " + self.rng.choice(
                     [b"identity", b"gzip, chunked", b"chunked, identity", b"CHUNKED", b"chunked,", b"chunked, chunked",
                      b"chunked;q=1", b"x-custom"])][choice]
        self.headers.insert(self.rng.randrange(len(self.headers) + 1), extra)

    def content_coding(self):
        self.headers.append(self.rng.choice([b"Content-Encoding: gzip", b"Content-Encoding: identity",
                                             b"Content-Encoding: br"]))

    def cut(self):
        data = self.bytes()
        at = self.rng.randrange(len(data) + 1)
        self.status, self.headers, self.body, self.interim = data[:at], [], b"", []
        self.bytes = lambda: self.status

    def flip(self):
        data = bytearray(self.bytes())
        head_end = data.find(b"\r\n\r\n")
        at = self.rng.randrange(max(head_end, 1))
        data[at] = self.rng.choice(b" \t\r\n:\x00\x7f,;Aa0")
        self.status, self.headers, self.body, self.interim = bytes(data), [], b"", []
        self.bytes = lambda: self.status


MUTATIONS = [Reply.fold, Reply.fold_a_value, Reply.case, Reply.whitespace, Reply.bad_name, Reply.value_byte,
             Reply.interim_head, Reply.status_line, Reply.chunk_form, Reply.chunk_form, Reply.trailers,
             Reply.trailers, Reply.line_end, Reply.lengths, Reply.content_coding]


def mutated(rng):
    r = Reply(rng, rng.choice(BASES))
    for _ in range(rng.choice([1, 1, 1, 2, 2, 3])):
        rng.choice(MUTATIONS)(r)
    last = rng.random()
    if last < 0.05:
        r.cut()
    elif last < 0.10:
        r.flip()
    return r.bytes()


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    rng = random.Random(SEED)
    cases = [("table", data) for data in TABLE]
    cases += [("mutated", mutated(rng)) for _ in range(MUTATED)]
    ours = program_read(sys.argv[1], [data for _, data in cases])
    agreed = {"accept": 0, "refuse": 0}
    listed = {name: 0 for name, _ in DIFFERENCES}
    unexplained = []
    for (kind, data), program in zip(cases, ours):
        independent = h11_read(data)
        if independent[0] == program[0] and (program[0] == "refuse" or independent[1] == program[1]):
            agreed[program[0]] += 1
            continue
        reason = next((name for name, applies in DIFFERENCES
                       if program[0] != independent[0] and applies(data, independent, program)), None)
        if reason is None:
            unexplained.append((kind, data, independent, program))
        else:
            listed[reason] += 1
    print("replies: %d from the table, %d mutated (seed %d)" % (len(TABLE), MUTATED, SEED))
    print("agreed: %d accepted with the same body, %d refused" % (agreed["accept"], agreed["refuse"]))
    for name, count in listed.items():
        print("listed difference, %d replies: %s" % (count, name))
    for kind, data, independent, program in unexplained[:40]:
        print("DISAGREE (%s) %r\n  h11: %r\n  program: %r" % (kind, data[:300], independent, program))
    if unexplained:
        print("FAIL: %d replies read differently with no listed reason" % len(unexplained))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the session corpora's hostile archives: central directory records
# whose extra fields hold what looks like another archive's frame (local
# headers, end records, directory records), and archives whose directory is
# damaged or cut short. Deterministic: running it again writes the same
# files. The same kinds of file are built by the container's tests.
#
#   fuzz/hostile_directories.py   (writes into fuzz/corpus/session_container
#                                  and fuzz/corpus/session_file)
import pathlib
import struct
import zlib

HERE = pathlib.Path(__file__).resolve().parent


def local_header(name, data=b"", flags=0, method=0, crc=None, sizes=True):
    crc = zlib.crc32(data) if crc is None else crc
    size = len(data) if sizes else 0
    return (b"PK\x03\x04" + struct.pack("<HHHHHIIIHH", 20, flags, method, 0, 0x21,
                                        crc if sizes else 0, size, size, len(name), 0) + name)


def fake_local_header(name):
    return b"PK\x03\x04" + b"\0" * 22 + struct.pack("<HH", len(name), 0) + name


def record(name, extra=b"", offset=0, flags=0, data=b"", method=0):
    return (b"PK\x01\x02" + struct.pack("<HHHHHHIIIHHHHHII", 20, 20, flags, method, 0, 0,
                                        zlib.crc32(data), len(data), len(data), len(name),
                                        len(extra), 0, 0, 0, 0, offset) + name + extra)


def end_record(count, size, offset):
    return b"PK\x05\x06" + struct.pack("<HHHHIIH", 0, 0, count, count, size, offset, 0)


def archive(entries, descriptor=False):
    """entries: (name, data). Returns the archive and where its directory starts."""
    out = b""
    directory = b""
    for name, data in entries:
        offset = len(out)
        flags = 0x0808 if descriptor else 0x0800
        out += local_header(name, data, flags, sizes=not descriptor) + data
        if descriptor:
            out += b"PK\x07\x08" + struct.pack("<III", zlib.crc32(data), len(data), len(data))
        directory += record(name, offset=offset, flags=flags, data=data)
    return out + directory + end_record(len(entries), len(directory), len(out)), len(out)


def files():
    for padding in (0, 4000, 60000):
        extra = b"\0" * padding + fake_local_header(b"\0")
        directory = record(b"\xff", extra, 0, 0x0800)
        yield f"fake-local-header-{padding}.zip", directory + end_record(1, len(directory), 0)
    session = [(b"prefsFile", b"runNum0\r0\r"), (b"run0/", b""),
               (b"run0/prefsFile", b"runName\rA\rmeasureSetNum\r1\r"), (b"run0/measureSet0/", b""),
               (b"run0/measureSet0/a.txt", b"CGATS.17\nBEGIN_DATA\n1 50 0 0 0\nEND_DATA\n")]
    whole, directory_at = archive(session[:1])
    entries = whole[:directory_at]
    real = whole[directory_at:-22]
    for flags in (0, 0x0800):
        tag = "-utf8" if flags else ""
        for padding in (0, 40, 4000):
            directory = record(b"\xfe", b"x" * padding + fake_local_header(b"\xfe"), 0, flags) + real
            yield (f"fake-local-header-before-entry-{padding}{tag}.zip",
                   entries + directory + end_record(2, len(directory), len(entries)))
        for count in (1, 9999, 65535):
            directory = record(b"e", end_record(count, 0xFFFFFF, 0xFFFFFFF0), 0, flags) + real
            yield (f"fake-end-record-{count}{tag}.zip",
                   entries + directory + end_record(2, len(directory), len(entries)))
        for offset in (0, 0x7FFFFFFF):
            directory = record(b"\xfd", record(b"prefsFile", fake_local_header(b"x"), offset, flags), 0, flags) + real
            yield (f"fake-directory-record-{offset:x}{tag}.zip",
                   entries + directory + end_record(2, len(directory), len(entries)))
            yield f"fake-directory-record-{offset:x}{tag}-no-end.zip", entries + directory
    # Damaged or missing directories, and names holding a NUL.
    for descriptor in (False, True):
        tag = "-descriptor" if descriptor else ""
        whole, directory_at = archive(session, descriptor)
        yield f"cut-at-directory{tag}.zip", whole[:directory_at]
        yield f"cut-inside-directory{tag}.zip", whole[:directory_at + 60]
        yield f"cut-inside-data{tag}.zip", whole[:directory_at - 20]
        yield f"no-end-record{tag}.zip", whole[:-22]
        garbled = bytearray(whole)
        garbled[directory_at + 3] ^= 0x40
        yield f"garbled-record{tag}.zip", bytes(garbled)
    for at in (4, 5):
        named = list(session)
        named.insert(at, (b"run0/measureSet0/a\0b.txt", b"x"))
        whole, directory_at = archive(named)
        yield f"nul-name-{at}.zip", whole
        yield f"nul-name-{at}-cut.zip", whole[:directory_at]


def main():
    for name, data in files():
        for corpus, suffix in (("session_container", ".zip"), ("session_file", ".sess2")):
            path = HERE / "corpus" / corpus / ("hostile-" + name[:-4] + suffix)
            path.write_bytes(data)


if __name__ == "__main__":
    main()

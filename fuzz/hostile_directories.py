#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the session corpora's hostile archives: central directory records
# whose extra fields hold what looks like another archive's frame (local
# headers, end records, directory records), and archives whose directory is
# damaged or cut short; archives whose comment or records hold copies of
# their end record; directories libzip takes that disagree with whole local
# headers, one a record whose name is not its local header's, in a folder or
# in its own name alone; names at the length cap made of hundreds of
# folders.
# Deterministic: running it again writes the same files. The same kinds of
# file are built by the container's tests.
#
#   fuzz/hostile_directories.py   (writes into fuzz/corpus/session_container
#                                  and fuzz/corpus/session_file)
#   fuzz/hostile_directories.py --large DIR
#                                 (writes the full-size files, up to the
#                                  256 MB cap, into DIR: too large to keep
#                                  in the corpora, for runs by hand)
import pathlib
import struct
import sys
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


def end_record_copies(count, copies, in_extras, comment=True):
    """`count` stored one-byte entries; `copies` copies of the end record in
    its comment; with in_extras, each record's extra field holds an end
    record of the records before it."""
    out = b""
    directory = b""
    offsets = []
    for k in range(count):
        name = b"run0/x%05d.txt" % k
        offsets.append(len(out))
        out += local_header(name, b"a") + b"a"
    for k in range(count):
        name = b"run0/x%05d.txt" % k
        extra = b""
        if in_extras:
            extra = struct.pack("<HH", 0x9999, 22) + end_record(k, len(directory), len(out))
        directory += record(name, extra, offsets[k], data=b"a")
    end = end_record(count, len(directory), len(out))
    tail = end[:-2] + struct.pack("<H", 22 * copies) + end * copies
    return out + directory + tail


def disagreeing():
    session = [(b"prefsFile", b"runNum0\r0\r"), (b"run0/", b""),
               (b"run0/prefsFile", b"runName\rA\rmeasureSetNum\r1\r"), (b"run0/measureSet0/", b""),
               (b"run0/measureSet0/a.txt", b"CGATS.17\nBEGIN_DATA\n1 50 0 0 0\nEND_DATA\n")]
    whole, directory_at = archive(session)
    records = []
    at = directory_at
    for _ in session:
        length = 46 + struct.unpack_from("<H", whole, at + 28)[0]
        records.append(at)
        at += length
    crc = bytearray(whole)
    crc[records[4] + 16] ^= 1
    yield "record-checksum-wrong.zip", bytes(crc)
    offset = bytearray(whole)
    offset[records[2] + 42] ^= 3
    yield "record-offset-wrong.zip", bytes(offset)
    locals_at = [struct.unpack_from("<I", whole, r + 42)[0] for r in records]
    a, b, c = locals_at[2], locals_at[3], locals_at[4]
    yield "local-entries-swapped.zip", whole[:a] + whole[b:c] + whole[a:b] + whole[c:]
    cut = bytearray(whole)
    struct.pack_into("<I", cut, locals_at[2] + 18, 0x7FFFFFF)
    cut[records[0] + 3] ^= 0x40
    yield "local-size-past-end-garbled-record.zip", bytes(cut)
    renamed = bytearray(whole)
    renamed[records[2] + 46] ^= 0x5A
    yield "record-name-not-its-local-header.zip", bytes(renamed)
    # The set's own name alone, in its record and in its local header.
    own = len(b"run0/measureSet0/")
    renamed = bytearray(whole)
    renamed[records[4] + 46 + own] ^= 0x01
    yield "record-own-name-not-its-local-header.zip", bytes(renamed)
    renamed = bytearray(whole)
    renamed[locals_at[4] + 30 + own] ^= 0x01
    yield "local-header-own-name-not-its-record.zip", bytes(renamed)


def costly_local_header(name_length, flags=0, size=1, crc=0xE8B7BE43):
    # A stored local header naming `name_length` bytes that follow it.
    sized = not flags & 0x08
    return b"PK\x03\x04" + struct.pack("<HHHHHIIIHH", 20, flags, 0, 0, 0x21, crc if sized else 0,
                                        size if sized else 0, size if sized else 0, name_length, 0)


def end_records_in_the_tail(sixty_four_bit_look=True, zero_before_end=False, entries=700, copies=1480):
    # Many one-byte entries, then copies of their end record in its comment
    # (the last looking like one of the 64-bit format), or one zero byte
    # between the directory and its end record.
    data = archive([(f"run0/x{k}.txt".encode(), b"a") for k in range(entries)])[0]
    end = data[-22:]
    out = data[:-22] + (b"\0" if zero_before_end else b"")
    out += end[:20] + struct.pack("<H", copies * 22)
    for k in range(copies):
        copy = end
        if sixty_four_bit_look and k == copies - 1:
            copy = end[:16] + struct.pack("<I", 0xFFFFFFFF) + end[20:]
        out += copy
    return out


def costly_header(name_length, with_sizes):
    # A local header without a zero byte, so that its name (which runs over
    # the headers after it) holds no NUL: 16 MB and an unknown method where
    # it has sizes, deflated with its sizes left to a descriptor otherwise.
    return b"PK\x03\x04" + struct.pack("<HHHHHIIIHH", 0x1414, 0x0202 if with_sizes else 0x0A0A,
                                        0x0909 if with_sizes else 8, 0x0101, 0x2121, 0xE8B7BE43,
                                        0x01010101, 0x01010101, name_length, 0x0101)


def long_named_headers(headers, with_sizes, records, apart=30):
    # Local headers `apart` bytes apart under names of 65,535 bytes (that run
    # over the headers after them), with records of other, short names.
    out = b""
    offsets = []
    for k in range(headers):
        offsets.append(len(out))
        out += costly_header(0xFFFF, with_sizes).ljust(apart, b"n")
    out += b"n" * (0xFFFF + 0x0101) + b"a"
    start = len(out)
    if records:
        for k in range(headers):
            out += record(f"run0/r{k}".encode(), offset=offsets[k], data=b"a")
        out += end_record(headers, len(out) - start, start)
    return out


def long_names_after_a_header_cut_short(size):
    # No directory: the entries are looked for by their local headers.
    out = costly_local_header(len(b"run0/prefsFile"), size=0x7FFFFFFF, crc=0) + b"run0/prefsFile"
    while len(out) < size - 0x10000 - 64:
        out += costly_local_header(0xFFFF).ljust(32, b"n")
    return out + b"n" * 0xFFFF


def slashed_name(k, length=1024, slashes=640):
    # `length` bytes with `slashes` '/' in them, told apart by k in their
    # first part, the other parts as long as the length allows.
    name = b"%06d" % k
    letters = length - len(name) - slashes
    for s in range(slashes):
        name += b"/" + b"a" * (letters * (s + 1) // slashes - letters * s // slashes)
    return name


def slashed_names(entries, directory, data_bytes=0, length=1024, slashes=640):
    # Stored entries under names at the length cap made of hundreds of
    # folders: with their directory, or found by their local headers alone.
    whole, directory_at = archive([(slashed_name(k, length, slashes), b"n" * data_bytes)
                                   for k in range(entries)])
    return whole if directory else whole[:directory_at]


def costly_files(scale):
    # The kinds of file that cost a reader far more than one reading of
    # them, at `scale` (1: as the container's tests make them).
    yield "end-records-in-the-tail-64-bit.zip", end_records_in_the_tail(entries=700 // scale,
                                                                       copies=1480 // scale)
    yield "end-records-in-the-tail-zero-before-end.zip", end_records_in_the_tail(
        False, True, entries=700 // scale, copies=1480 // scale)
    yield "headers-named-otherwise-than-their-records.zip", long_named_headers(2000 // scale, True, True)
    yield "long-named-headers-without-sizes.zip", long_named_headers(10000 // scale, False, False)
    yield "long-names-after-a-header-cut-short.zip", long_names_after_a_header_cut_short((4 << 20) // scale)
    yield "names-of-640-folders-by-local-headers.zip", slashed_names(800 // scale, False)
    yield "names-of-640-folders-with-their-directory.zip", slashed_names(420 // scale, True)


def small_files():
    yield from costly_files(8)
    for copies in (1, 100, 2978):
        yield f"end-record-copies-in-comment-{copies}.zip", end_record_copies(300, copies, False)
    yield "end-records-in-extra-fields.zip", end_record_copies(300, 0, True)
    yield from disagreeing()


def large_files():
    cap = 256 << 20
    yield from costly_files(1)
    yield "long-names-after-a-header-cut-short-64M.zip", long_names_after_a_header_cut_short(64 << 20)
    yield "names-of-640-folders-at-the-cap.zip", slashed_names(10000, False, 25786)
    yield "names-of-16-folders-at-the-cap.zip", slashed_names(10000, False, 25786, 1024, 16)
    yield "end-record-copies-in-comment-9999.zip", end_record_copies(9999, 2978, False)
    yield "end-records-in-extra-fields-9999.zip", end_record_copies(9999, 0, True)
    yield "zeros.zip", bytes(cap)
    descriptors = b""
    for k in range(4):
        header = local_header(bytes([97 + k]), flags=0x08, sizes=False)
        descriptors += header + b"PK\x07\x08" * ((cap // 4 - len(header)) // 4)
    yield "descriptor-signatures.zip", descriptors
    yield "end-record-signatures.zip", b"PK\x05\x06" * ((200 << 20) // 4)
    yield "empty-end-records.zip", end_record(0, 0, 0) * ((200 << 20) // 22)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--large":
        for name, data in large_files():
            (pathlib.Path(sys.argv[2]) / ("hostile-" + name)).write_bytes(data)
        return
    for name, data in list(files()) + list(small_files()):
        for corpus, suffix in (("session_container", ".zip"), ("session_file", ".sess2")):
            path = HERE / "corpus" / corpus / ("hostile-" + name[:-4] + suffix)
            path.write_bytes(data)


if __name__ == "__main__":
    main()

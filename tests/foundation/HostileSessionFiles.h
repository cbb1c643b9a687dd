// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Session files made to cost a reader far more than one reading of them:
// end records by the thousand in the last 64 KiB, local headers close
// together under names of 64 KiB, directories of millions of records, names
// of a thousand bytes with hundreds of folders each. Used
// by the container's tests (at sizes below a megabyte) and its bench (at the
// file cap too); the same kinds are in the fuzz corpora.

#include "ZipBuilder.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

namespace HostileSessionFiles {

using ZipBuilder::put16;
using ZipBuilder::put32;

inline QByteArray localHeader(const QByteArray& name, quint32 size, quint32 crc, quint32 flags = 0,
                              qsizetype nameLength = -1)
{
    QByteArray out("PK\x03\x04", 4);
    put16(out, 20);
    put16(out, flags);
    put16(out, 0); // stored
    put16(out, 0);
    put16(out, 0x21);
    put32(out, flags & 0x08 ? 0 : crc);
    put32(out, flags & 0x08 ? 0 : size);
    put32(out, flags & 0x08 ? 0 : size);
    put16(out, quint32(nameLength < 0 ? name.size() : nameLength));
    put16(out, 0);
    return out + name;
}

inline QByteArray directoryRecord(const QByteArray& name, quint32 size, quint32 crc, quint32 offset)
{
    QByteArray out("PK\x01\x02", 4);
    put16(out, 20);
    put16(out, 20);
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    put16(out, 0x21);
    put32(out, crc);
    put32(out, size);
    put32(out, size);
    put16(out, quint32(name.size()));
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    put32(out, 0);
    put32(out, offset);
    return out + name;
}

// `entries` stored one-byte entries and their directory, then `copies`
// copies of its end record in its comment (within libzip's last 64 KiB),
// the last of them looking like one of the 64-bit format (its offset
// 0xFFFFFFFF) when `sixtyFourBitLook`; or, when `zeroBeforeEnd`, one zero
// byte between the directory and its end record, so that no end record
// closes the directory.
inline QByteArray endRecordsInTheTail(int entries = 700, int copies = 1480, bool sixtyFourBitLook = true,
                                      bool zeroBeforeEnd = false)
{
    QList<ZipBuilder::Entry> list;
    for (int k = 0; k < entries; ++k)
        list.append(ZipBuilder::Entry{QByteArray("run0/x") + QByteArray::number(k) + ".txt", "a", false, {}});
    ZipBuilder::Layout layout;
    const QByteArray whole = ZipBuilder::archive(list, &layout);
    QByteArray out = whole.left(layout.end);
    if (zeroBeforeEnd)
        out.append('\0');
    const QByteArray end = whole.mid(layout.end, 22);
    QByteArray first = end;
    ZipBuilder::set16(first, 20, quint32(copies * end.size()));
    out += first;
    for (int k = 0; k < copies; ++k) {
        QByteArray copy = end;
        if (sixtyFourBitLook && k == copies - 1)
            ZipBuilder::set32(copy, 16, 0xFFFFFFFF);
        out += copy;
    }
    return out;
}

// A local header of `nameLength` bytes of name that follow it, made without
// a zero byte (so that its name, which runs over the headers after it,
// holds no NUL): stored sizes of 16 MB and an unknown method where it has
// sizes; otherwise deflated, its sizes left to a descriptor.
inline QByteArray costlyHeader(qsizetype nameLength, bool withSizes)
{
    QByteArray out("PK\x03\x04", 4);
    put16(out, 0x1414);
    put16(out, withSizes ? 0x0202 : 0x0A0A);
    put16(out, withSizes ? 0x0909 : 8);
    put16(out, 0x0101);
    put16(out, 0x2121);
    put32(out, 0xE8B7BE43);
    put32(out, 0x01010101);
    put32(out, 0x01010101);
    put16(out, quint32(nameLength));
    put16(out, 0x0101);
    return out;
}

// `headers` local headers `apart` bytes apart, each naming `nameLength`
// bytes (which run over the headers after it); with `records`, a directory
// record of another, short name for each, pointing at it.
inline QByteArray longNamedHeaders(int headers, qsizetype apart, qsizetype nameLength, bool withSizes,
                                   bool records)
{
    QByteArray out;
    std::vector<quint32> offsets;
    for (int k = 0; k < headers; ++k) {
        offsets.push_back(quint32(out.size()));
        QByteArray header = costlyHeader(nameLength, withSizes);
        header += QByteArray(apart - header.size(), 'n');
        out += header;
    }
    out += QByteArray(nameLength + 0x0101, 'n') + "a";
    const auto directory = quint32(out.size());
    for (int k = 0; records && k < headers; ++k)
        out += directoryRecord(QByteArray("run0/r") + QByteArray::number(k), 1, 0xE8B7BE43,
                               offsets[std::size_t(k)]);
    if (records)
        out += ZipBuilder::endRecord(quint32(headers), quint32(out.size()) - directory, directory);
    return out;
}

// 2,000 local headers 30 bytes apart under names of 65,535 bytes that are
// not their records' names (about 230 KB).
inline QByteArray headersNamedOtherwiseThanTheirRecords(int headers = 2000)
{
    return longNamedHeaders(headers, 30, 0xFFFF, true, true);
}

// 10,000 local headers 30 bytes apart under names of 65,535 bytes, without
// sizes, and no directory (about 365 KB).
inline QByteArray longNamedHeadersWithoutSizes(int headers = 10000)
{
    return longNamedHeaders(headers, 30, 0xFFFF, false, false);
}

// A local header cut short (its data runs past the end of the file), then
// local headers under names of 65,535 bytes every 32 bytes, to `size`
// bytes, and no directory: the entries are looked for by their headers.
inline QByteArray longNamesAfterAHeaderCutShort(qsizetype size)
{
    QByteArray out = localHeader("run0/prefsFile", 0x7FFFFFFF, 0);
    while (out.size() < size - 0x10000 - 64) {
        QByteArray header = localHeader(QByteArray(), 1, 0, 0, 0xFFFF);
        header += QByteArray(32 - header.size(), 'n');
        out += header;
    }
    return out + QByteArray(0xFFFF, 'n');
}

// A name of `length` bytes with `slashes` '/' in it, told apart from every
// other k's by its first part (so that no two share a folder), its other
// parts as long as the length allows (some empty where the slashes crowd)
// and a last part that is never empty.
inline QByteArray slashedName(int k, qsizetype length = 1024, int slashes = 640)
{
    QByteArray name = QByteArray::number(k).rightJustified(6, '0');
    const qsizetype letters = length - name.size() - slashes;
    for (int s = 0; s < slashes; ++s)
        name += '/' + QByteArray(letters * (s + 1) / slashes - letters * s / slashes, 'a');
    return name;
}

// `entries` stored entries of `dataBytes` bytes each, the k-th named
// slashedName(k, nameLength, slashes): with their directory, or (when
// `directory` is false) found by their local headers alone. At the
// defaults, 800 entries without a directory make 843 KB, 420 with it 892
// KB; 10,000 without a directory and 25,786 bytes each fill the size cap.
inline QByteArray slashedNames(int entries, bool directory, qsizetype dataBytes = 0,
                               qsizetype nameLength = 1024, int slashes = 640)
{
    const QByteArray data(dataBytes, 'n');
    QList<ZipBuilder::Entry> list;
    for (int k = 0; k < entries; ++k)
        list.append(ZipBuilder::Entry{slashedName(k, nameLength, slashes), data, false, {}});
    ZipBuilder::Layout layout;
    QByteArray out = ZipBuilder::archive(list, &layout);
    if (!directory)
        out.truncate(layout.directory);
    return out;
}

// Directory records alone (empty names), `records` of them, closed by an
// end record of the 64-bit look.
inline QByteArray millionsOfRecords(qsizetype records)
{
    const QByteArray one = directoryRecord(QByteArray(), 0, 0, 0);
    QByteArray out = one.repeated(records);
    QByteArray end = ZipBuilder::endRecord(0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
    return out + end;
}

} // namespace HostileSessionFiles

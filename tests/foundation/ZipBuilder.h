// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Writes ZIP archives byte by byte, so that tests can make the malformed and
// hostile archives that no ZIP library would write: names such as "../x" or
// "/etc/x", sizes that lie, entry counts that do not match.

#include <QByteArray>
#include <QList>

#include <zlib.h>

#include <optional>

namespace ZipBuilder {

struct Entry
{
    QByteArray name; // stored as given, "/" at the end for a folder
    QByteArray data;
    bool deflate = false;
    std::optional<quint32> declaredSize; // the uncompressed size to write instead of the real one
};

inline void put16(QByteArray& out, quint32 v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

inline void put32(QByteArray& out, quint32 v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

inline QByteArray rawDeflate(const QByteArray& data)
{
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(data.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(static_cast<qsizetype>(z.total_out));
    deflateEnd(&z);
    return out;
}

// The end record alone, claiming `entries` entries.
inline QByteArray endRecord(quint32 entries, quint32 directorySize, quint32 directoryOffset)
{
    QByteArray out("PK\x05\x06", 4);
    put16(out, 0);
    put16(out, 0);
    put16(out, entries);
    put16(out, entries);
    put32(out, directorySize);
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

inline QByteArray archive(const QList<Entry>& entries)
{
    QByteArray out;
    QByteArray directory;
    for (const Entry& e : entries) {
        const QByteArray stored = e.deflate ? rawDeflate(e.data) : e.data;
        const quint32 crc = static_cast<quint32>(
            crc32(0, reinterpret_cast<const Bytef*>(e.data.constData()), static_cast<uInt>(e.data.size())));
        const quint32 size = e.declaredSize.value_or(static_cast<quint32>(e.data.size()));
        const quint32 offset = static_cast<quint32>(out.size());
        const quint32 method = e.deflate ? 8 : 0;

        out.append("PK\x03\x04", 4);
        put16(out, 20);
        put16(out, 0x0800); // UTF-8 names
        put16(out, method);
        put16(out, 0);    // time
        put16(out, 0x21); // date 1980-01-01
        put32(out, crc);
        put32(out, static_cast<quint32>(stored.size()));
        put32(out, size);
        put16(out, static_cast<quint32>(e.name.size()));
        put16(out, 0);
        out.append(e.name);
        out.append(stored);

        directory.append("PK\x01\x02", 4);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, 0x0800);
        put16(directory, method);
        put16(directory, 0);
        put16(directory, 0x21);
        put32(directory, crc);
        put32(directory, static_cast<quint32>(stored.size()));
        put32(directory, size);
        put16(directory, static_cast<quint32>(e.name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, e.name.endsWith('/') ? 0x10 : 0);
        put32(directory, offset);
        directory.append(e.name);
    }
    const quint32 directoryOffset = static_cast<quint32>(out.size());
    out.append(directory);
    out.append(endRecord(static_cast<quint32>(entries.size()), static_cast<quint32>(directory.size()),
                         directoryOffset));
    return out;
}

} // namespace ZipBuilder

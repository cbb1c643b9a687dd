// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Writes ZIP archives byte by byte, so that tests can make the malformed and
// hostile archives that no ZIP library would write: names such as "../x" or
// "/etc/x", sizes that lie, entry counts that do not match. The layout of an
// archive (where each entry's headers and data are) lets a test damage any
// archive, one written by the program too, field by field.

#include <QByteArray>
#include <QList>

#include <zlib.h>

#include <optional>

namespace ZipBuilder {

// A data descriptor after an entry's data, its sizes and checksum then not
// in its local header: with its signature, or without.
enum class Descriptor { None, Signed, Unsigned };

struct Entry
{
    QByteArray name; // stored as given, "/" at the end for a folder
    QByteArray data;
    bool deflate = false;
    std::optional<quint32> declaredSize; // the uncompressed size to write instead of the real one
    QByteArray localExtra = {};          // an extra field in the local header alone
    Descriptor descriptor = Descriptor::None;
};

// Where an archive's parts are: per entry its local header, its stored data
// and its record in the central directory; then the end record.
struct Layout
{
    struct Record
    {
        QByteArray name;
        qsizetype local = 0;
        qsizetype data = 0;
        qsizetype storedSize = 0;
        qsizetype central = 0;
        qsizetype centralSize = 0; // the whole record, its name and fields included
    };
    QList<Record> entries;
    qsizetype directory = 0; // where the central directory starts
    qsizetype end = 0;       // where the end record starts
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

inline quint32 get16(const QByteArray& in, qsizetype at)
{
    return quint32(quint8(in.at(at))) | quint32(quint8(in.at(at + 1))) << 8;
}

inline quint32 get32(const QByteArray& in, qsizetype at)
{
    return get16(in, at) | get16(in, at + 2) << 16;
}

inline void set16(QByteArray& in, qsizetype at, quint32 v)
{
    in[at] = char(v & 0xFF);
    in[at + 1] = char((v >> 8) & 0xFF);
}

inline void set32(QByteArray& in, qsizetype at, quint32 v)
{
    set16(in, at, v & 0xFFFF);
    set16(in, at + 2, v >> 16);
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

inline QByteArray archive(const QList<Entry>& entries, Layout* layout = nullptr)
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

        const bool described = e.descriptor != Descriptor::None;
        const quint32 flags = 0x0800 | (described ? 0x08 : 0); // UTF-8 names, a descriptor
        out.append("PK\x03\x04", 4);
        put16(out, 20);
        put16(out, flags);
        put16(out, method);
        put16(out, 0);    // time
        put16(out, 0x21); // date 1980-01-01
        put32(out, described ? 0 : crc);
        put32(out, described ? 0 : static_cast<quint32>(stored.size()));
        put32(out, described ? 0 : size);
        put16(out, static_cast<quint32>(e.name.size()));
        put16(out, static_cast<quint32>(e.localExtra.size()));
        out.append(e.name);
        out.append(e.localExtra);
        if (layout)
            layout->entries.append(
                {e.name, qsizetype(offset), out.size(), stored.size(), directory.size(), 46 + e.name.size()});
        out.append(stored);
        if (described) {
            if (e.descriptor == Descriptor::Signed)
                out.append("PK\x07\x08", 4);
            put32(out, crc);
            put32(out, static_cast<quint32>(stored.size()));
            put32(out, size);
        }

        directory.append("PK\x01\x02", 4);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, flags);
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
    if (layout) {
        for (Layout::Record& r : layout->entries)
            r.central += directoryOffset;
        layout->directory = directoryOffset;
        layout->end = directoryOffset + directory.size();
    }
    out.append(directory);
    out.append(endRecord(static_cast<quint32>(entries.size()), static_cast<quint32>(directory.size()),
                         directoryOffset));
    return out;
}

// The layout of a well-formed archive without a ZIP64 end record, as any
// writer makes it; entries empty when it is none.
inline Layout layoutOf(const QByteArray& bytes)
{
    Layout layout;
    const qsizetype end = bytes.lastIndexOf(QByteArrayView("PK\x05\x06", 4));
    if (end < 0 || end + 22 > bytes.size())
        return layout;
    layout.end = end;
    layout.directory = get32(bytes, end + 16);
    qsizetype at = layout.directory;
    for (quint32 i = 0; i < get16(bytes, end + 10); ++i) {
        if (at + 46 > end || !bytes.mid(at, 4).startsWith(QByteArrayView("PK\x01\x02", 4)))
            return Layout();
        Layout::Record r;
        const qsizetype nameLength = get16(bytes, at + 28);
        r.central = at;
        r.centralSize = 46 + nameLength + get16(bytes, at + 30) + get16(bytes, at + 32);
        r.name = bytes.mid(at + 46, nameLength);
        r.local = get32(bytes, at + 42);
        r.storedSize = get32(bytes, at + 20);
        r.data = r.local + 30 <= bytes.size()
                     ? r.local + 30 + get16(bytes, r.local + 26) + get16(bytes, r.local + 28)
                     : -1; // its header lies beyond the end
        layout.entries.append(r);
        at += r.centralSize;
    }
    return layout;
}

// Stores an entry's central record a second time, right after the first:
// the archive then names that entry twice, both records pointing at one
// local header and its data.
inline QByteArray withRecordTwice(const QByteArray& bytes, const Layout& layout, qsizetype index)
{
    const Layout::Record& r = layout.entries.at(index);
    QByteArray out = bytes;
    out.insert(r.central + r.centralSize, bytes.mid(r.central, r.centralSize));
    const qsizetype end = layout.end + r.centralSize;
    set16(out, end + 8, get16(out, end + 8) + 1);
    set16(out, end + 10, get16(out, end + 10) + 1);
    set32(out, end + 12, get32(out, end + 12) + quint32(r.centralSize));
    return out;
}

} // namespace ZipBuilder

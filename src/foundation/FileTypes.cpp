// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/FileTypes.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Endings are given without a dot and only the last characters are compared, ignoring case, so
// "photo.JPG" matches "jpg".
bool endsWithAny(const QString& text, std::initializer_list<const char16_t*> endings)
{
    for (const char16_t* e : endings)
        if (text.endsWith(QStringView(e), Qt::CaseInsensitive))
            return true;
    return false;
}

// Reads up to `count` bytes at `offset`; fewer when the file is shorter.
QByteArray readAt(const QString& path, qint64 offset, qint64 count, bool* opened = nullptr)
{
    QFile file(path); // closes itself on every path out
    // The isFile check comes first, so a folder or a missing path reports false through `opened`
    // even where QFile could open it.
    const bool ok = QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly);
    if (opened)
        *opened = ok;
    // The file must hold at least one byte at `offset`: for offset 36 it must be 37 bytes or
    // longer. A 38-byte file then yields 2 bytes, which never equals a 4-byte signature.
    if (!ok || file.size() < offset + 1 || !file.seek(offset))
        return {};
    return file.read(count);
}

} // namespace

namespace FileTypes {

const QList<Kind>& kinds()
{
    // The accessors below pick kinds by position, and kindText tries extensions in this order, so
    // the first match wins. The function-local static is built once, on the first call.
    static const QList<Kind> list{
        {QStringLiteral("sess2Doc"), QStringLiteral(".sess2")},
        {QStringLiteral("PREF"), QString()},
        {QStringLiteral("TEXT"), QStringLiteral(".txt")},
        {QStringLiteral("sessDoc"), QStringLiteral(".sess")},
        {QStringLiteral("profile"), QStringLiteral(".icc")},
        {QStringLiteral("acv"), QStringLiteral(".acv")},
        {QStringLiteral("TED"), QStringLiteral(".TED")},
        {QStringLiteral("folder"), QString()},
        {QStringLiteral("any"), QString()},
        {QStringLiteral("XML"), QStringLiteral(".xml")},
    };
    return list;
}

// These indices must follow the list above. Positions 1 (PREF) and 3 (sessDoc) have no accessor
// here.
const Kind& Sess2Doc() { return kinds()[0]; }
const Kind& TEXT() { return kinds()[2]; }
const Kind& Profile() { return kinds()[4]; }
const Kind& ACV() { return kinds()[5]; }
const Kind& TED() { return kinds()[6]; }
const Kind& Folder() { return kinds()[7]; }
const Kind& Any() { return kinds()[8]; }
const Kind& XML() { return kinds()[9]; }

// Two kinds get wording of their own. Any other kind with an extension is labelled by its bare
// name, for example Profile gives "profile (*.icc)". PREF, folder and any have no extension and
// get the catch-all filter.
QString dialogFilter(const Kind& kind)
{
    if (kind.name == u"sess2Doc")
        return QStringLiteral("Tonvale2 session (*.sess2)");
    if (kind.name == u"TEXT")
        return QStringLiteral("Measurement text (*.txt)");
    if (kind.extension.isEmpty())
        return QStringLiteral("All files (*)");
    return QStringLiteral("%1 (*%2)").arg(kind.name, kind.extension);
}

bool looksLikeMeasurementText(const QString& path)
{
    // The data block of a measurement file follows a header of at most a few
    // hundred lines; 64 KiB covers it without reading a large file whole.
    const QByteArray head = readAt(path, 0, 64 * 1024);
    // Empty covers missing, unreadable and zero-length files. A NUL byte in the head marks binary
    // content.
    if (head.isEmpty() || head.contains('\0'))
        return false;
    // Upper-casing lets the marker match in any case. It may stand anywhere in the head, not only
    // at a line start.
    return head.toUpper().contains("BEGIN_DATA");
}

bool hasProfileSignature(const QString& path)
{
    // A missing, unreadable or short file yields fewer than 4 bytes, which never compares equal.
    return readAt(path, 36, 4) == "acsp";
}

QString kindText(const QString& path)
{
    const QFileInfo info(path);
    // Folders are tested before endings, so a folder named "x.txt" reports "folder".
    if (info.isDir())
        return Folder().name;
    const QString name = info.fileName();
    for (const Kind& kind : kinds())
        if (!kind.extension.isEmpty() && name.endsWith(kind.extension, Qt::CaseInsensitive))
            return kind.name;
    // The content is examined only when no registered extension matched the name.
    if (info.isFile() && looksLikeMeasurementText(path))
        return TEXT().name;
    return QString();
}

QString whatisit(const QString& path)
{
    if (path.isEmpty())
        return QStringLiteral("unknown");
    // Kinds such as "folder", "acv", "TED" and "XML" fall through to the name checks below. A
    // folder ends up "unknown", because readAt refuses it.
    const QString k = kindText(path);
    if (k == u"sessDoc" || k == u"sess2Doc")
        return k;
    if (k == u"profile")
        return k;
    // A file taken for text may still carry a profile header. The 4 bytes at offset 36 decide, and
    // a file that cannot be opened is "unknown".
    if (k == u"TEXT") {
        bool opened = false;
        const QByteArray signature = readAt(path, 36, 4, &opened);
        if (!opened)
            return QStringLiteral("unknown");
        return signature == "acsp" ? QStringLiteral("profile") : QStringLiteral("TEXT");
    }
    const QString name = QFileInfo(path).fileName();
    if (endsWithAny(name, {u"jpg", u"tif", u"gif", u"pct", u"png", u"pdf", u"jpeg", u"tiff", u"pict"}))
        return QStringLiteral("image");
    if (endsWithAny(name, {u"txt"}))
        return QStringLiteral("TEXT");
    if (endsWithAny(name, {u"icc", u"icm", u"pf "}))
        return QStringLiteral("profile");
    // Last resort for any other name: a profile header makes it "profile", anything else
    // (including an unreadable file) "unknown".
    return hasProfileSignature(path) ? QStringLiteral("profile") : QStringLiteral("unknown");
}

QString neverReadBecause(QStringView kind)
{
    // Only "image" and "profile" carry a reason. An empty result means the file may be read.
    if (kind == u"image")
        return QStringLiteral("is a picture or PDF file, not a session or measurement file");
    if (kind == u"profile")
        return QStringLiteral("is an ICC profile, not a session or measurement file");
    return {};
}

QString notMeasurementDataBecause(const QString& path)
{
    // For example, "scan.png" gives "image" and so the picture wording, while "data.txt" gives ""
    // and is left to the reader.
    return neverReadBecause(whatisit(path));
}

} // namespace FileTypes

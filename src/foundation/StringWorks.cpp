// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/StringWorks.h"

#include <QDir>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryFile>

// Both tests ignore letter case, so beginsWith("Report.TXT", "report") is true; contains and
// inStrCount below compare exactly.
bool StringWorks::beginsWith(QStringView text, QStringView prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

bool StringWorks::endsWith(QStringView text, QStringView suffix)
{
    return text.endsWith(suffix, Qt::CaseInsensitive);
}

bool StringWorks::contains(QStringView text, QStringView find)
{
    return text.contains(find, Qt::CaseSensitive);
}

int StringWorks::inStrCount(QStringView text, QStringView find)
{
    // An empty find would match at `from` again without moving it forward, so the loop would never
    // end; it counts 0 instead.
    if (find.isEmpty())
        return 0;
    int count = 0;
    qsizetype from = 0;
    while (true) {
        // Each search starts past the end of the last match, so matches never overlap: "aaaa" with
        // "aa" matches at 0, then at 2, then nowhere, giving 2.
        const qsizetype at = text.indexOf(find, from, Qt::CaseSensitive);
        if (at < 0)
            return count;
        ++count;
        from = at + find.size();
    }
}

QString StringWorks::encodeCRs(QStringView text)
{
    QString out;
    // Only a lower bound: each CR adds one more character than it takes.
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == u'\r')
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

QString StringWorks::decodeCRs(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A backslash followed by r or R becomes one CR, and the letter is skipped; a backslash
        // before anything else, or at the very end, is copied as it stands.
        if (text[i] == u'\\' && i + 1 < text.size() && (text[i + 1] == u'r' || text[i + 1] == u'R')) {
            out += u'\r';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

QString StringWorks::stripSuffix(QStringView text)
{
    // Only the last dot counts: "a.b.txt" gives "a.b", and ".cfg" gives "".
    const qsizetype dot = text.lastIndexOf(u'.');
    if (dot < 0)
        return text.toString();
    return text.left(dot).toString();
}

QString StringWorks::cleanForFilename(QStringView text)
{
    QString out = text.toString();
    // Colons are replaced first, then slashes: "a:b/c" gives "a-b_c".
    out.replace(u':', u'-');
    out.replace(u'/', u'_');
    return out;
}

QString StringWorks::asSmartHTML(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            out += QStringLiteral("<br>\r");
            // A CR directly followed by LF is one line end, so a, CR, LF, b gives a, "<br>", CR,
            // b; an LF followed by a CR counts as two line ends.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

QString Serializing::hex2(int value)
{
    // QString::number gives lower-case digits, which are raised, and a single digit gets a leading
    // 0: 10 gives "a", then "A", then "0A"; 255 gives "FF".
    const QString digits = QString::number(value, 16).toUpper();
    return digits.size() == 2 ? digits : QStringLiteral("0") + digits;
}

QString StringWorks::asHex(const RGBColor& color)
{
    // Two digits per channel in red, green, blue order: 255, 0, 16 gives "FF0010".
    return Serializing::hex2(color.red) + Serializing::hex2(color.green) + Serializing::hex2(color.blue);
}

namespace {

// Reads a hexadecimal number from the start of a (two-character) text.
int hexPrefixValue(QStringView pair)
{
    // Digits accumulate until the first character that is not one, so "1G" reads as 1, "G1" as 0,
    // and an empty view as 0.
    int value = 0;
    for (QChar c : pair) {
        const int digit = StringWorks::hexDigitValue(c.unicode());
        if (digit < 0)
            break;
        value = value * 16 + digit;
    }
    return value;
}

} // namespace

int StringWorks::hexDigitValue(char32_t c)
{
    if (c >= U'0' && c <= U'9')
        return int(c - U'0');
    if (c >= U'a' && c <= U'f')
        return int(c - U'a') + 10;
    if (c >= U'A' && c <= U'F')
        return int(c - U'A') + 10;
    // Any other character gives -1, which hexPrefixValue takes as the end of the number.
    return -1;
}

RGBColor StringWorks::colorFromHex(QStringView text)
{
    // A pair that starts past the end is empty and reads as 0, and a final single character is
    // read alone: "1A2B3C" gives 26, 43, 60, and "1A2" gives 26, 2, 0.
    auto pair = [&](qsizetype at) { return at < text.size() ? text.mid(at, 2) : QStringView(); };
    RGBColor c;
    // Two hexadecimal digits give at most 255, so the narrowing to a byte loses nothing.
    c.red = static_cast<std::uint8_t>(hexPrefixValue(pair(0)));
    c.green = static_cast<std::uint8_t>(hexPrefixValue(pair(2)));
    c.blue = static_cast<std::uint8_t>(hexPrefixValue(pair(4)));
    return c;
}

QString StringWorks::LdID_recIDonly(QStringView identifier)
{
    // With "a:b:c" the colons are at 1 and 3, giving "b"; with "a:b" there is no second colon, so
    // length -1 takes everything after the first.
    const qsizetype first = identifier.indexOf(u':');
    if (first < 0)
        return QString();
    const qsizetype second = identifier.indexOf(u':', first + 1);
    return identifier.mid(first + 1, second < 0 ? -1 : second - first - 1).toString();
}

QString StringWorks::asTempFile(const QString& contents, const QString& suffix)
{
    // The random part of the name comes from QTemporaryFile, which creates
    // the file exclusively.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/fileXXXXXXXX.") + suffix);
    // Without this, the file would be deleted when `file` goes out of scope at the return; the
    // caller removes it instead.
    file.setAutoRemove(false);
    if (!file.open())
        return QString();
    const QByteArray bytes = contents.toUtf8();
    // After a short write or a failed flush, the partial file is removed and "" is returned, so no
    // half-written file is left behind.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.remove();
        return QString();
    }
    // The full path, with the placeholder letters replaced by the random part.
    return file.fileName();
}

namespace {

// One row of the colour-space table: the name as matched, the prefix of its field names, and one
// letter per channel; an empty letter list means a single field named by the prefix alone.
struct SpaceNames
{
    const char16_t* key;
    const char16_t* prefix;
    const char16_t* channels; // one letter per channel
};

// Keys are compared over their whole length, ignoring case, in this order.
constexpr SpaceNames kSpaceNames[] = {
    {u"Lab ", u"Lab", u"Lab"},   {u"LCH", u"LCH", u"LCH"},   {u"LCH ", u"LCH", u"LCH"},
    {u"XYZ ", u"XYZ", u"XYZ"},   {u"Yxy ", u"Yxy", u"Yxy"},  {u"Luv ", u"Luv", u"Luv"},
    {u"RGB ", u"RGB", u"RGB"},   {u"CMYK", u"CMYK", u"CMYK"}, {u"CMY ", u"CMY", u"CMY"},
    {u"GRAY", u"GRAY", u""},     {u"HSV ", u"HSV", u"HSV"},  {u"HLS ", u"HLS", u"HLS"},
};

} // namespace

QString StringWorks::spaceToCGATSspace(QStringView space)
{
    // These three spaces are handled before the table because their channel names are longer than
    // one letter, and a table row can only hold one letter per channel.
    if (space.compare(u"dLab", Qt::CaseInsensitive) == 0)
        return QStringLiteral("dLab_dL\tdLab_da\tdLab_db");
    if (space.compare(u"dLCH", Qt::CaseInsensitive) == 0)
        return QStringLiteral("dLCH_dL\tdLCH_dC\tdLCH_dH");
    if (space.compare(u"YCbr", Qt::CaseInsensitive) == 0)
        return QStringLiteral("YCbr_Y\tYCbr_Cb\tYCbr_Cr");
    // The first row whose key matches wins; "LCH" with and without a trailing space both give
    // LCH_L, LCH_C, LCH_H.
    for (const SpaceNames& s : kSpaceNames) {
        if (space.compare(QStringView(s.key), Qt::CaseInsensitive) != 0)
            continue;
        const QStringView letters(s.channels);
        if (letters.isEmpty())
            return QString::fromUtf16(s.prefix); // one channel: the name alone
        QStringList names;
        // Each letter is joined to the prefix by "_": "Lab " gives "Lab_L", "Lab_a", "Lab_b".
        for (QChar letter : letters)
            names.append(QString::fromUtf16(s.prefix) + u'_' + letter);
        return names.join(u'\t');
    }
    // n-colour spaces "2CLR" ... "9CLR", "ACLR" ... "FCLR": one name per channel.
    if (space.size() == 4 && space.mid(1).compare(u"CLR", Qt::CaseInsensitive) == 0) {
        // The upper-cased first character gives the channel count and also starts the prefix:
        // "aclr" gives 10 fields, "ACLR_1" to "ACLR_10"; "1CLR" or "GCLR" gives 0 and is returned
        // unchanged.
        const QChar d = space[0].toUpper();
        int channels = 0;
        if (d >= u'2' && d <= u'9')
            channels = d.unicode() - u'0';
        else if (d >= u'A' && d <= u'F')
            channels = d.unicode() - u'A' + 10;
        if (channels > 0) {
            const QString prefix = QString(d) + QStringLiteral("CLR_");
            QStringList names;
            for (int i = 1; i <= channels; ++i)
                names.append(prefix + QString::number(i));
            return names.join(u'\t');
        }
    }
    // Unknown names come back as given.
    return space.toString();
}

QString StringWorks::specToCGATSspace()
{
    QStringList names;
    // 380 to 730 nm in 10 nm steps: (730 - 380) / 10 + 1 = 36 names.
    for (int nm = 380; nm <= 730; nm += 10)
        names.append(QStringLiteral("nm") + QString::number(nm));
    return names.join(u'\t');
}

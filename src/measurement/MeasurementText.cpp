// SPDX-License-Identifier: GPL-3.0-or-later
#include "measurement/MeasurementText.h"

#include "foundation/ObjectArena.h"

#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>

namespace MeasurementText {

namespace {

const QString kNoData =
    QStringLiteral("Error in Color Data File. Unrecognizable data format or insufficient header information");

char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// `text` begins with `key` (an upper-case ASCII keyword), letter case ignored.
bool beginsWith(std::string_view text, std::string_view key)
{
    if (text.size() < key.size())
        return false;
    for (std::size_t i = 0; i < key.size(); ++i)
        if (upper(text[i]) != key[i])
            return false;
    return true;
}

bool isKey(std::string_view text, std::string_view key)
{
    return text.size() == key.size() && beginsWith(text, key);
}

// The line without blanks and tabs at its end.
std::string_view trimmedEnd(std::string_view line)
{
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    return line;
}

// Lines end at CR, LF or CR LF; the line end is not part of the line.
class Lines
{
public:
    explicit Lines(std::string_view text) : m_text(text) {}
    bool atEnd() const { return m_pos >= m_text.size(); }
    std::size_t position() const { return m_pos; }
    // The number of the line next() gave last, from 1.
    int number() const { return m_number; }
    std::string_view next()
    {
        ++m_number;
        const std::size_t start = m_pos;
        const std::size_t rest = m_text.size() - start;
        // The line feed by memchr, then a carriage return before it (an old
        // Mac text has no line feeds, and its first line runs to the end).
        const char* from = m_text.data() + start;
        const auto* lf = static_cast<const char*>(std::memchr(from, '\n', rest));
        const std::size_t lfAt = lf ? static_cast<std::size_t>(lf - from) : rest;
        const auto* cr = static_cast<const char*>(std::memchr(from, '\r', lfAt));
        std::size_t i = start + (cr ? static_cast<std::size_t>(cr - from) : lfAt);
        const std::string_view line = m_text.substr(start, i - start);
        if (i < m_text.size()) {
            if (m_text[i] == '\r' && i + 1 < m_text.size() && m_text[i + 1] == '\n')
                ++i;
            ++i;
        }
        m_pos = i;
        return line;
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
    int m_number = 0;
};

bool validUtf8(std::string_view s)
{
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        // Eight ASCII bytes at a time: most measurement text is ASCII.
        while (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, s.data() + i, 8);
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int more = 0;
        std::uint32_t cp = 0;
        if ((c & 0xE0) == 0xC0) {
            more = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + static_cast<std::size_t>(more) >= n)
            return false;
        for (int k = 1; k <= more; ++k) {
            const auto d = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if ((more == 1 && cp < 0x80) || (more == 2 && cp < 0x800) || (more == 3 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += static_cast<std::size_t>(more) + 1;
    }
    return true;
}

// Wavelength of a spectral band name ("nm380", "NM_380", "SPECTRAL_380",
// "SPECTRAL_NM_380", "SPECTRAL_NM380", any letter case); -1 for another name.
int bandWavelength(std::string_view name)
{
    for (std::string_view prefix : {"SPECTRAL_NM_", "SPECTRAL_NM", "SPECTRAL_", "NM_", "NM"}) {
        if (!beginsWith(name, prefix))
            continue;
        const std::string_view rest = name.substr(prefix.size());
        if (rest.size() != 3 ||
            !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return -1;
        return (rest[0] - '0') * 100 + (rest[1] - '0') * 10 + (rest[2] - '0');
    }
    return -1;
}

// Column numbers (from 1; 0 = absent) of what the field names hold.
struct Columns
{
    int X = 0, Y = 0, Z = 0;
    int L = 0, a = 0, b = 0;
    int lchL = 0, lchC = 0, lchH = 0;
    int cyan = 0, magenta = 0, yellow = 0, black = 0;
    int red = 0, green = 0, blue = 0;
    int nColorFirst = 0, nColorCount = 0;
    QString nColorSpace;
    int name = 0, id = 0;
    bool namedXYZ = false;
    // The field-name line as written, for messages about a column.
    std::vector<std::string> names;
    // A field name holds a comma: the fields are separated by commas.
    bool commaSeparated = false;
    // Spectral samples: the column of each 10 nm step from 380 nm.
    int spectralFirst = 0, spectralCount = 0;
    std::array<int, kSpectralSamples> spectralColumn{};

    int lastNeeded() const
    {
        int m = std::max(
            {X, Y, Z, L, a, b, lchL, lchC, lchH, cyan, magenta, yellow, black, red, green, blue, name, id});
        if (nColorFirst > 0)
            m = std::max(m, nColorFirst + nColorCount - 1);
        for (int i = 0; i < spectralCount; ++i)
            m = std::max(m, spectralColumn[static_cast<std::size_t>(spectralFirst + i)]);
        return m;
    }
};

// The spectral bands: the run of consecutive band columns that begins with
// the first band name, in steps that land on the 10 nm grid; the samples from
// 380 to 780 nm are used. A run that starts above 400 nm or ends below 700 nm
// is not a usable spectrum and is ignored.
void findSpectralColumns(const Tokens& names, Columns& cols)
{
    int first = 0;
    for (int n = 1; n <= names.count(); ++n)
        if (bandWavelength(names.field(n)) >= 0) {
            first = n;
            break;
        }
    if (first == 0)
        return;
    std::vector<std::pair<int, int>> run{{first, bandWavelength(names.field(first))}};
    int step = 0;
    for (int n = first + 1; n <= names.count(); ++n) {
        const int nm = bandWavelength(names.field(n));
        if (nm < 0)
            break;
        const int d = nm - run.back().second;
        if (step == 0)
            step = d;
        if (d <= 0 || d != step)
            break;
        run.emplace_back(n, nm);
    }
    std::vector<std::pair<int, int>> used; // (sample index, column)
    for (const auto& [column, nm] : run)
        if (nm >= 380 && nm <= 780 && (nm - 380) % 10 == 0)
            used.emplace_back((nm - 380) / 10, column);
    if (used.empty())
        return;
    for (std::size_t i = 1; i < used.size(); ++i)
        if (used[i].first != used[i - 1].first + 1)
            return;
    if (used.front().first > 2 || used.back().first < 32)
        return;
    cols.spectralFirst = used.front().first;
    cols.spectralCount = static_cast<int>(used.size());
    for (const auto& [sample, column] : used)
        cols.spectralColumn[static_cast<std::size_t>(sample)] = column;
}

void readFieldNames(const Tokens& names, Columns& cols)
{
    cols.names.clear();
    for (int n = 1; n <= names.count(); ++n) {
        const std::string_view f = names.field(n);
        cols.names.emplace_back(f);
        if (f.find(',') != std::string_view::npos)
            cols.commaSeparated = true;
        if (isKey(f, "XYZ_X"))
            cols.X = n, cols.namedXYZ = true;
        else if (isKey(f, "XYZ_Y"))
            cols.Y = n, cols.namedXYZ = true;
        else if (isKey(f, "XYZ_Z"))
            cols.Z = n, cols.namedXYZ = true;
        else if (isKey(f, "LAB_L"))
            cols.L = n;
        else if (isKey(f, "LAB_A"))
            cols.a = n;
        else if (isKey(f, "LAB_B"))
            cols.b = n;
        else if (isKey(f, "LCH_L"))
            cols.lchL = n;
        else if (isKey(f, "LCH_C"))
            cols.lchC = n;
        else if (isKey(f, "LCH_H"))
            cols.lchH = n;
        else if (isKey(f, "CMYK_C") || isKey(f, "CMY_C"))
            cols.cyan = n;
        else if (isKey(f, "CMYK_M") || isKey(f, "CMY_M"))
            cols.magenta = n;
        else if (isKey(f, "CMYK_Y") || isKey(f, "CMY_Y"))
            cols.yellow = n;
        else if (isKey(f, "CMYK_K"))
            cols.black = n;
        else if (isKey(f, "RGB_R") || isKey(f, "SD_RGB_R"))
            cols.red = n;
        else if (isKey(f, "RGB_G") || isKey(f, "SD_RGB_G"))
            cols.green = n;
        else if (isKey(f, "RGB_B") || isKey(f, "SD_RGB_B"))
            cols.blue = n;
        else if (isKey(f, "SAMPLENAME") || isKey(f, "SAMPLE_NAME"))
            cols.name = n;
        else if (isKey(f, "SAMPLEID") || isKey(f, "SAMPLE_ID"))
            cols.id = n;
        else if (f.size() == 6 && beginsWith(f.substr(1), "CLR_1")) {
            // From 2 colours (the program writes such lists too) to 10, the
            // most a patch holds.
            const char c = upper(f[0]);
            const int count = (c >= '2' && c <= '9') ? c - '0' : c == 'A' ? 10 : 0;
            if (count > 0) {
                cols.nColorFirst = n;
                cols.nColorCount = count;
                cols.nColorSpace = QString(QLatin1Char(c)) + QStringLiteral("CLR");
            }
        }
    }
    findSpectralColumns(names, cols);
}

// Names joined as a reader says them: "A", "A and B", "A, B and C".
QString spokenList(const QStringList& names)
{
    if (names.size() <= 1)
        return names.join(QString());
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.back();
}

// Device values come whole or not at all: a field-name line that names some
// of the fields of the device space it would be read as (cyan, magenta and
// yellow, with black or without; red, green and blue) but not all of them is
// refused, rather than read with the missing values as 0. What is named and
// what is missing, in words for the message; "" when nothing is missing.
QString missingDeviceFields(const Columns& cols, const std::function<QString(std::string_view)>& decode)
{
    const bool inks = cols.cyan || cols.magenta || cols.yellow || cols.black;
    if (!inks && !cols.red && !cols.green && !cols.blue)
        return QString();
    const std::array<int, 3> needed =
        inks ? std::array{cols.cyan, cols.magenta, cols.yellow} : std::array{cols.red, cols.green, cols.blue};
    const std::array<char, 3> letters = inks ? std::array{'C', 'M', 'Y'} : std::array{'R', 'G', 'B'};
    std::vector<int> present(needed.begin(), needed.end());
    if (inks)
        present.push_back(cols.black);
    // The missing fields are named in the form of the named ones.
    std::string_view prefix = inks ? "CMYK_" : "RGB_";
    QStringList named;
    for (const int column : present) {
        if (column <= 0)
            continue;
        const std::string_view name = cols.names[static_cast<std::size_t>(column - 1)];
        named.append(decode(name));
        for (const std::string_view other : {std::string_view("CMY_"), std::string_view("SD_RGB_")})
            if (beginsWith(name, other))
                prefix = other;
    }
    QStringList missing;
    for (std::size_t i = 0; i < needed.size(); ++i)
        if (needed[i] <= 0)
            missing.append(QString::fromLatin1(prefix.data(), static_cast<qsizetype>(prefix.size())) +
                           QLatin1Char(letters[i]));
    if (missing.isEmpty())
        return QString();
    return QStringLiteral("names the device value field%1 %2 but not %3")
        .arg(named.size() > 1 ? QStringLiteral("s") : QString(), spokenList(named), spokenList(missing));
}

// The text as UTF-8 bytes: a UTF-8 byte-order mark is dropped and UTF-16 text
// (with its mark) converted.
std::string_view asUtf8(QByteArrayView text, QByteArray& converted)
{
    if (text.size() >= 2 &&
        ((static_cast<unsigned char>(text[0]) == 0xFF && static_cast<unsigned char>(text[1]) == 0xFE) ||
         (static_cast<unsigned char>(text[0]) == 0xFE && static_cast<unsigned char>(text[1]) == 0xFF))) {
        QStringDecoder decoder(QStringDecoder::Utf16, QStringDecoder::Flag::ConvertInitialBom);
        converted = QString(decoder(text)).toUtf8();
        if (converted.startsWith("\xEF\xBB\xBF"))
            converted.remove(0, 3);
        return std::string_view(converted.constData(), static_cast<std::size_t>(converted.size()));
    }
    std::string_view s(text.data(), static_cast<std::size_t>(text.size()));
    if (s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF")
        s.remove_prefix(3);
    return s;
}

// A bound on the rows left in the text: its line ends from `from` on.
std::size_t lineEndsFrom(std::string_view text, std::size_t from)
{
    const std::string_view rest = text.substr(std::min(from, text.size()));
    // From line end to line end by memchr: a few steps a line rather than
    // two tests a character.
    std::size_t count = 0;
    for (const char end : {'\n', '\r'}) {
        for (std::size_t at = 0; at < rest.size(); ++count, ++at) {
            const void* found = std::memchr(rest.data() + at, end, rest.size() - at);
            if (!found)
                break;
            at = static_cast<std::size_t>(static_cast<const char*>(found) - rest.data());
        }
    }
    return count;
}

} // namespace

QString Table::text(Span span) const
{
    const char* start = strings.data() + span.offset;
    const auto size = static_cast<qsizetype>(span.size);
    return utf8 ? QString::fromUtf8(start, size) : QString::fromLatin1(start, size);
}

bool Table::textEquals(Span span, const QString& other) const
{
    const char* start = strings.data() + span.offset;
    const auto size = static_cast<qsizetype>(span.size);
    if (!utf8)
        return other == QLatin1StringView(start, size);
    // Names are nearly always ASCII: compared byte for character; anything
    // else is decoded first.
    const QChar* chars = other.constData();
    if (other.size() != size) {
        // Unequal unless a character took more than one byte.
        for (qsizetype i = 0; i < size; ++i)
            if (static_cast<unsigned char>(start[i]) >= 0x80)
                return other == QString::fromUtf8(start, size);
        return false;
    }
    for (qsizetype i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(start[i]);
        if (byte >= 0x80)
            return other == QString::fromUtf8(start, size);
        if (chars[i].unicode() != byte)
            return false;
    }
    return true;
}

namespace {

Span keep(std::string& strings, std::string_view field)
{
    const Span span{static_cast<std::uint32_t>(strings.size()), static_cast<std::uint32_t>(field.size())};
    strings.append(field);
    return span;
}

} // namespace

// --- tokens ------------------------------------------------------------------------

void Tokens::separate()
{
    m_ends.push_back(m_buf.size());
}

void Tokens::viewsOfBuffer()
{
    std::size_t start = 0;
    for (const std::size_t end : m_ends) {
        m_fields.emplace_back(m_buf.data() + start, end - start);
        start = end;
    }
}

void Tokens::splitRaw(std::string_view line)
{
    m_fields.clear();
    m_copied = !line.empty();
    if (line.empty())
        return;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string_view::npos; start = tab + 1)
        m_fields.push_back(line.substr(start, tab - start));
    m_fields.push_back(line.substr(start));
}

void Tokens::split(std::string_view line, int maxFields)
{
    m_fields.clear();
    // An empty view may have no data at all, which memchr must not be given.
    if (line.empty()) {
        m_copied = false;
        return;
    }
    if (std::memchr(line.data(), '"', line.size()) || std::memchr(line.data(), '\'', line.size()))
        splitQuoted(line, maxFields);
    else
        splitPlain(line, maxFields);
}

// Without quotes a field is a run of characters other than blanks and tabs:
// each tab ends a field (empty ones too), blanks end one only where another
// follows them before any tab.
void Tokens::splitPlain(std::string_view line, int maxFields)
{
    const std::size_t n = line.size();
    const std::size_t limit = maxFields > 0 ? static_cast<std::size_t>(maxFields) : ~std::size_t{0};
    std::size_t i = 0;
    while (i < n && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    m_copied = i < n;
    bool anything = false; // a field or a tab seen
    bool inField = false;  // a field not yet ended by a separator
    std::string_view current;
    while (i < n && m_fields.size() < limit) {
        const char c = line[i];
        if (c == '\t') {
            m_fields.push_back(inField ? current : std::string_view());
            inField = false;
            anything = true;
            ++i;
        } else if (c == ' ') {
            while (i < n && line[i] == ' ')
                ++i;
            if (inField && i < n && line[i] != '\t') {
                m_fields.push_back(current);
                inField = false;
            }
        } else {
            const std::size_t start = i;
            while (i < n && line[i] != ' ' && line[i] != '\t')
                ++i;
            current = line.substr(start, i - start);
            inField = true;
            anything = true;
        }
    }
    if (anything && m_fields.size() < limit)
        m_fields.push_back(inField ? current : std::string_view());
}

void Tokens::splitQuoted(std::string_view line, int maxFields)

{
    m_buf.clear();
    m_ends.clear();
    m_copied = false;
    const std::size_t n = line.size();
    std::size_t i = 0;
    while (i < n && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    enum class Last { Nothing, Field, Tab };
    Last last = Last::Nothing;
    bool inQuotes = false;      // between double quotes whose closing quote is missing
    bool blankBefore = false;   // the character before was a blank outside quotes
    bool quotedSections = true; // off once a quote on this line stayed open
    bool singleQuotes = true;   // off once a single quote found no end
    const auto full = [&] { return maxFields > 0 && static_cast<int>(m_ends.size()) >= maxFields; };
    // One separator where a new field follows blanks after a field.
    const auto fieldAfterBlanks = [&] {
        if (blankBefore && last == Last::Field)
            separate();
        blankBefore = false;
    };
    for (; i < n && !full(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            separate();
            m_copied = true;
            last = Last::Tab;
            blankBefore = false;
            continue;
        }
        if (inQuotes) {
            if (c == '"') {
                inQuotes = false;
            } else {
                // Up to the next quote or tab at once.
                std::size_t k = i + 1;
                while (k < n && line[k] != '"' && line[k] != '\t')
                    ++k;
                m_buf.append(line.substr(i, k - i));
                last = Last::Field;
                i = k - 1;
            }
            continue;
        }
        if (c == ' ') {
            blankBefore = true;
            continue;
        }
        if (c == '"') {
            // A closing quote on the line: the text between stands as it is,
            // tabs included, with "" for a quote.
            std::size_t close = std::string_view::npos;
            bool doubled = false;
            if (quotedSections)
                for (std::size_t j = i + 1; j < n; ++j) {
                    if (line[j] != '"')
                        continue;
                    if (j + 1 < n && line[j + 1] == '"') {
                        doubled = true;
                        ++j;
                        continue;
                    }
                    close = j;
                    break;
                }
            fieldAfterBlanks();
            if (close == std::string_view::npos) {
                quotedSections = false;
                inQuotes = true;
                continue;
            }
            if (!doubled) {
                m_buf.append(line.substr(i + 1, close - i - 1));
            } else {
                for (std::size_t j = i + 1; j < close; ++j) {
                    m_buf.push_back(line[j]);
                    if (line[j] == '"')
                        ++j;
                }
            }
            last = Last::Field;
            i = close;
            continue;
        }
        if (c == '\'' && singleQuotes && quotedSections && (last != Last::Field || blankBefore)) {
            // A field in single quotes ends at a quote before a blank, a tab
            // or the line end.
            std::size_t close = std::string_view::npos;
            for (std::size_t j = i + 1; j < n; ++j)
                if (line[j] == '\'' && (j + 1 == n || line[j + 1] == ' ' || line[j + 1] == '\t')) {
                    close = j;
                    break;
                }
            if (close != std::string_view::npos) {
                fieldAfterBlanks();
                m_buf.append(line.substr(i + 1, close - i - 1));
                last = Last::Field;
                i = close;
                continue;
            }
            // No later field can close either: stop looking (keeps long
            // lines of quotes linear).
            singleQuotes = false;
        }
        fieldAfterBlanks();
        // This character and the plain ones after it at once.
        std::size_t k = i + 1;
        while (k < n && line[k] != '\t' && line[k] != ' ' && line[k] != '"' && line[k] != '\'')
            ++k;
        m_buf.append(line.substr(i, k - i));
        last = Last::Field;
        i = k - 1;
    }
    if (last != Last::Nothing && !full())
        separate();
    m_copied = m_copied || !m_buf.empty();
    viewsOfBuffer();
}

double fieldNumber(std::string_view f)
{
    std::size_t i = 0;
    while (i < f.size() && (f[i] == ' ' || f[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < f.size() && (f[i] == '-' || f[i] == '+')) {
        negative = f[i] == '-';
        ++i;
    }
    const auto digit = [&](std::size_t k) { return k < f.size() && f[k] >= '0' && f[k] <= '9'; };
    if (!digit(i) && !(i < f.size() && f[i] == '.' && digit(i + 1)))
        return 0.0;
    // Most fields are short decimals: their digits as one integer divided by
    // a power of ten is the correctly rounded value (both are exact doubles),
    // the same number from_chars gives, at a fraction of its cost.
    {
        static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                  1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        std::uint64_t digits = 0;
        int count = 0;
        int decimals = 0;
        std::size_t k = i;
        for (; k < f.size() && f[k] >= '0' && f[k] <= '9'; ++k, ++count)
            digits = digits * 10 + static_cast<std::uint64_t>(f[k] - '0');
        if (k < f.size() && f[k] == '.')
            for (++k; k < f.size() && f[k] >= '0' && f[k] <= '9'; ++k, ++count, ++decimals)
                digits = digits * 10 + static_cast<std::uint64_t>(f[k] - '0');
        if (count <= 15 && (k == f.size() || (f[k] != 'e' && f[k] != 'E'))) {
            const double v = static_cast<double>(digits) / kPowersOfTen[decimals];
            return negative ? -v : v;
        }
    }
    double v = 0.0;
    const auto r = std::from_chars(f.data() + i, f.data() + f.size(), v, std::chars_format::general);
    if (r.ec != std::errc() || !std::isfinite(v))
        return 0.0;
    return negative ? -v : v;
}

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

NumberRead readNumber(std::string_view f, double& value)
{
    while (!f.empty() && (f.front() == ' ' || f.front() == '\t'))
        f.remove_prefix(1);
    while (!f.empty() && (f.back() == ' ' || f.back() == '\t'))
        f.remove_suffix(1);
    if (f.empty())
        return NumberRead::Empty;
    // One comma and no point: a decimal comma. Anything else with a comma
    // cannot be read without guessing which comma separates what.
    char copy[64];
    if (const void* comma = std::memchr(f.data(), ',', f.size())) {
        const auto at = static_cast<std::size_t>(static_cast<const char*>(comma) - f.data());
        if (std::memchr(f.data() + at + 1, ',', f.size() - at - 1) || std::memchr(f.data(), '.', f.size()))
            return NumberRead::AmbiguousCommas;
        if (f.size() > sizeof copy)
            return NumberRead::NotANumber;
        std::memcpy(copy, f.data(), f.size());
        copy[at] = '.';
        f = std::string_view(copy, f.size());
    }
    const std::size_t n = f.size();
    std::size_t i = 0;
    bool negative = false;
    if (f[0] == '-' || f[0] == '+') {
        negative = f[0] == '-';
        i = 1;
    }
    // Digits, a point with more digits, an exponent; nothing else.
    std::uint64_t digits = 0;
    int count = 0;
    int decimals = 0;
    std::size_t k = i;
    for (; k < n && isDigit(f[k]); ++k, ++count)
        digits = digits * 10 + static_cast<std::uint64_t>(f[k] - '0');
    if (k < n && f[k] == '.')
        for (++k; k < n && isDigit(f[k]); ++k, ++count, ++decimals)
            digits = digits * 10 + static_cast<std::uint64_t>(f[k] - '0');
    if (count == 0)
        return NumberRead::NotANumber;
    bool exponent = false;
    if (k < n && (f[k] == 'e' || f[k] == 'E')) {
        std::size_t e = k + 1;
        if (e < n && (f[e] == '+' || f[e] == '-'))
            ++e;
        if (e >= n || !isDigit(f[e]))
            return NumberRead::NotANumber;
        while (e < n && isDigit(f[e]))
            ++e;
        k = e;
        exponent = true;
    }
    if (k != n)
        return NumberRead::NotANumber;
    // Most fields are short decimals: their digits as one integer divided by
    // a power of ten is the correctly rounded value (both are exact doubles),
    // the same number from_chars gives, at a fraction of its cost.
    if (!exponent && count <= 15) {
        static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                  1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        const double v = static_cast<double>(digits) / kPowersOfTen[decimals];
        value = negative ? -v : v;
        return NumberRead::Number;
    }
    double v = 0.0;
    const auto r = std::from_chars(f.data() + i, f.data() + n, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range || (r.ec == std::errc() && !(std::fabs(v) <= kLargestValue)))
        return NumberRead::OutOfRange;
    if (r.ec != std::errc() || r.ptr != f.data() + n)
        return NumberRead::NotANumber;
    value = negative ? -v : v;
    return NumberRead::Number;
}

// --- the reader ------------------------------------------------------------------------

namespace {

// A field's text for a message: at most 40 characters, control characters
// (NUL bytes too) shown as "?".
QString shownField(std::string_view field, bool utf8)
{
    const bool cut = field.size() > 40;
    field = field.substr(0, 40);
    QString text = utf8 ? QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size()))
                        : QString::fromLatin1(field.data(), static_cast<qsizetype>(field.size()));
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u'?';
    return cut ? text + QStringLiteral("...") : text;
}

} // namespace

std::optional<Table> parse(QByteArrayView input, QString* error, const QString& fileName)
{
    const auto fail = [&](const QString& why) -> std::optional<Table> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QString file = QStringLiteral("\"%1\"").arg(fileName);
    if (input.size() > kMaxTextBytes)
        return fail(QStringLiteral("Error in Color Data File. The file is larger than %1 MB.")
                        .arg(kMaxTextBytes / (1024 * 1024)));
    QByteArray converted;
    const std::string_view text = asUtf8(input, converted);
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return fail(QStringLiteral("Error in Color Data File. The file %1 is empty.").arg(file));
    const bool utf8 = validUtf8(text);
    const auto decode = [utf8](std::string_view s) {
        return utf8 ? QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()))
                    : QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
    };

    Table table;
    Columns cols;
    Lines lines(text);
    Tokens tokens;
    bool dataFound = false;
    // The file announces itself as CGATS / IT8 text: without a data block it
    // was cut short rather than something else.
    bool cgats = false;
    // The number of patches the header announces; -1 when it says nothing.
    long long announced = -1;
    // The first row of a "Monaco Patches" file, read while looking for it.
    std::string_view heldRow;
    int heldRowNumber = 0;
    bool rowHeld = false;

    // --- header
    while (!dataFound && !lines.atEnd()) {
        std::string_view line = lines.next();
        const std::string_view whole = trimmedEnd(line);
        if (beginsWith(line, "QV")) {
            if (beginsWith(line, "QVROWLENGTH")) {
                const std::size_t eq = line.find('=');
                table.rowLength = 0;
                if (eq != std::string_view::npos) {
                    std::string_view value = line.substr(eq + 1);
                    value = value.substr(0, value.find('='));
                    const double v = fieldNumber(value);
                    table.rowLength = (v >= 0 && v <= 1e6) ? static_cast<std::int32_t>(v) : 0;
                }
            }
        } else if (isKey(whole, "MONACO PATCHES")) {
            table.monacoSource = true;
            while (!lines.atEnd()) {
                line = lines.next();
                if (std::count(line.begin(), line.end(), '\t') == 2) {
                    heldRow = line;
                    heldRowNumber = lines.number();
                    rowHeld = true;
                    break;
                }
            }
            cols.L = 1, cols.a = 2, cols.b = 3;
            dataFound = true;
        } else if (isKey(whole, "PATCH_HEADER") || isKey(whole, "MSTX")) {
            const bool mstx = isKey(whole, "MSTX");
            table.monacoSource = true;
            cols.L = 1, cols.a = 2, cols.b = 3;
            while (!lines.atEnd()) {
                line = lines.next();
                if (mstx ? (line.size() >= 21 && line.substr(0, 10) == "          " &&
                            beginsWith(line.substr(10), "DATA_ARRAY:"))
                         : beginsWith(line, "PATCH_DATA")) {
                    dataFound = true;
                    break;
                }
            }
        } else if (beginsWith(line, "BEGIN_DATA_FORMAT")) {
            cgats = true;
            line = lines.atEnd() ? std::string_view() : lines.next();
            tokens.split(line, kMaxColumns + 1);
            if (tokens.empty() && !lines.atEnd()) {
                line = lines.next();
                tokens.split(line, kMaxColumns + 1);
            }
            if (tokens.count() > kMaxColumns)
                return fail(
                    QStringLiteral("Error in Color Data File. More than %1 columns.").arg(kMaxColumns));
            readFieldNames(tokens, cols);
            if (cols.commaSeparated)
                return fail(QStringLiteral("Error in Color Data File. The file %1 separates its fields with "
                                           "commas, which cannot be told from decimal commas. Save it with "
                                           "tabs between the fields.")
                                .arg(file));
        } else if (beginsWith(line, "NUMBER_OF_SETS")) {
            cgats = true;
            std::string_view value = line.substr(14);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t' || value.front() == '"'))
                value.remove_prefix(1);
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '"'))
                value.remove_suffix(1);
            double v = 0.0;
            if (readNumber(value, v) == NumberRead::Number && v >= 0 && v <= 1e9 && v == std::floor(v))
                announced = static_cast<long long>(v);
        } else if (beginsWith(line, "CGATS") || beginsWith(line, "END_DATA_FORMAT")) {
            cgats = true;
        }
        if (beginsWith(line, "LGOROWLENGTH") && table.rowLength == 0)
            table.LGOROWLENGTH = decode(line);
        if (beginsWith(line, "BEGIN_DATA"))
            dataFound = true;
    }
    if (!dataFound) {
        if (cgats)
            return fail(QStringLiteral("Error in Color Data File. The file %1 ends early: its last line, line "
                                       "%2, comes before its data begins (no BEGIN_DATA line).")
                            .arg(file)
                            .arg(lines.number()));
        return fail(kNoData);
    }
    // --- the colour definition
    if (cols.spectralCount > 0) {
        table.cie = Table::Cie::Spectral;
        table.destSpace = QStringLiteral("XYZ ");
    } else if (cols.X) {
        table.cie = Table::Cie::XYZ;
        table.destSpace = QStringLiteral("XYZ ");
    } else if (cols.L) {
        table.cie = Table::Cie::Lab;
        table.destSpace = QStringLiteral("Lab ");
    } else if (cols.lchL) {
        table.cie = Table::Cie::LCH;
        table.destSpace = QStringLiteral("Lab ");
    }
    if (const QString missing = missingDeviceFields(cols, decode); !missing.isEmpty())
        return fail(
            QStringLiteral("Error in Color Data File. The file %1 %2: its device values are incomplete, "
                           "and a missing one is not taken as 0. Add the missing fields, or leave out "
                           "the device value fields.")
                .arg(file, missing));
    std::array<int, 10> deviceColumns{};
    if (cols.cyan) {
        table.sourceSpace = cols.black ? QStringLiteral("CMYK") : QStringLiteral("CMY ");
        deviceColumns = {cols.cyan, cols.magenta, cols.yellow, cols.black};
        table.deviceChannels = cols.black ? 4 : 3;
    } else if (cols.red) {
        table.sourceSpace = QStringLiteral("RGB ");
        deviceColumns = {cols.red, cols.green, cols.blue};
        table.deviceChannels = 3;
    } else if (cols.nColorFirst) {
        table.sourceSpace = cols.nColorSpace;
        for (int k = 0; k < cols.nColorCount; ++k)
            deviceColumns[static_cast<std::size_t>(k)] = cols.nColorFirst + k;
        table.deviceChannels = cols.nColorCount;
    }
    table.namedXYZcolumns = cols.namedXYZ;
    table.hasNameColumn = cols.name > 0;
    table.hasIdColumn = cols.id > 0;
    table.spectralFirst = cols.spectralFirst;
    table.spectralCount = cols.spectralCount;
    table.spectralStride = cols.spectralCount > 0 ? std::max(36, cols.spectralFirst + cols.spectralCount) : 0;
    const auto stride = static_cast<std::size_t>(table.spectralStride);
    std::array<int, 3> cieColumns{};
    switch (table.cie) {
    case Table::Cie::XYZ:
        cieColumns = {cols.X, cols.Y, cols.Z};
        break;
    case Table::Cie::Lab:
        cieColumns = {cols.L, cols.a, cols.b};
        break;
    case Table::Cie::LCH:
        cieColumns = {cols.lchL, cols.lchC, cols.lchH};
        break;
    default:
        break;
    }

    // --- the data rows
    // Room for every row the rest of the text can hold, reserved at once: a
    // large file then fills one block instead of copying a growing one.
    table.utf8 = utf8;
    {
        const std::size_t bound =
            std::min(lineEndsFrom(text, lines.position()) + 1, static_cast<std::size_t>(kMaxPatches));
        table.rows.reserve(bound);
        table.values.reserve(bound * static_cast<std::size_t>(table.valuesPerRow()));
        table.spectra->reserve(bound * stride);
        // Names and identifiers are parts of the rest of the text; room is
        // only claimed where it is written (the pieces wholly inside it may
        // be huge pages).
        if (cols.name || cols.id)
            table.strings.reserve(static_cast<std::size_t>(text.size()) - lines.position());
        ObjectArena::adviseLargePages(table.strings.data(), table.strings.capacity());
    }
    // The fields the data format names (trailing empty names, from a tab at
    // the end of the field-name line, not counted); 0 without a format, as in
    // the dialects. A row that holds more or fewer would be read shifted.
    int formatFields = static_cast<int>(cols.names.size());
    while (formatFields > 0 && cols.names[static_cast<std::size_t>(formatFields - 1)].empty())
        --formatFields;
    // Every field of a row is split, to be counted, up to a bound that keeps
    // a hostile row of separators from costing memory; at least one is split
    // so that a row and a blank line stay apart.
    const int needed = std::max({cols.lastNeeded(), formatFields, 1});
    const int splitLimit = formatFields > 0 ? needed + kMaxColumns : needed;
    // The data block ends at its end line; without one the text ended.
    bool endFound = false;
    const auto columnName = [&](int column) {
        const std::size_t k = static_cast<std::size_t>(column - 1);
        if (k < cols.names.size() && !cols.names[k].empty())
            return QStringLiteral("%1 (field %2)").arg(decode(cols.names[k])).arg(column);
        return QStringLiteral("field %1").arg(column);
    };
    // Every value the patches get must be a number as written: a field that
    // is not refuses the file with what it holds, rather than reading as 0.
    int row = 0;
    int badRow = 0;
    QString problem;
    // The problem of the bad row cannot come from a file cut short.
    bool notACut = false;
    const auto wrongFieldCount = [&](const QString& count, bool more) {
        badRow = row;
        notACut = more;
        problem = QStringLiteral("it has %1 fields where the data format has %2").arg(count).arg(formatFields);
    };
    // Device values are percentages (the RGB scale is the device's own).
    const bool percentDevice = cols.cyan || (!cols.red && cols.nColorFirst);
    const auto numberAt = [&](int column) -> double {
        if (column <= 0 || badRow)
            return 0.0;
        if (column > tokens.count()) {
            badRow = row;
            problem = QStringLiteral("it ends before %1").arg(columnName(column));
            return 0.0;
        }
        double v = 0.0;
        const std::string_view field = tokens.field(column);
        const NumberRead r = readNumber(field, v);
        if (r == NumberRead::Number)
            return v;
        badRow = row;
        const QString shown = shownField(field, utf8);
        switch (r) {
        case NumberRead::Empty:
            problem = QStringLiteral("%1 is empty").arg(columnName(column));
            break;
        case NumberRead::OutOfRange:
            problem = QStringLiteral("%1 holds \"%2\", which is out of range").arg(columnName(column), shown);
            break;
        case NumberRead::AmbiguousCommas:
            problem = QStringLiteral("%1 holds \"%2\", whose commas cannot be told from field separators (a "
                                     "decimal comma is read where tabs or blanks separate the fields)")
                          .arg(columnName(column), shown);
            break;
        default:
            problem = QStringLiteral("%1 holds \"%2\", which is not a number").arg(columnName(column), shown);
            break;
        }
        return 0.0;
    };
    double largestSample = 0.0;
    while (!badRow) {
        std::string_view line;
        if (rowHeld) {
            line = heldRow;
            row = heldRowNumber;
            tokens.splitRaw(line);
            rowHeld = false;
        } else {
            bool got = false;
            while (!lines.atEnd()) {
                line = lines.next();
                tokens.split(line, splitLimit);
                if (!tokens.empty()) {
                    got = true;
                    break;
                }
            }
            if (!got)
                break;
            row = lines.number();
        }
        // The end and comments are seen on the line as written, so that a
        // quoted first field ("#1") stays data.
        const std::string_view start = line.substr(std::min(line.find_first_not_of(" \t"), line.size()));
        if (beginsWith(start, "END_DATA")) {
            endFound = true;
            break;
        }
        if (!start.empty() && start.front() == '#')
            continue;
        if (static_cast<int>(table.rows.size()) >= kMaxPatches)
            return fail(QStringLiteral("Error in Color Data File. More than %1 patches.").arg(kMaxPatches));
        if (formatFields > 0) {
            int filled = tokens.count();
            while (filled > 0 && tokens.field(filled).empty())
                --filled;
            if (tokens.count() >= splitLimit) {
                wrongFieldCount(QStringLiteral("more than %1").arg(splitLimit - 1), true);
                break;
            }
            if (filled > formatFields) {
                wrongFieldCount(QString::number(filled), true);
                break;
            }
        }
        Row& r = table.rows.emplace_back();
        if (cols.name)
            r.name = keep(table.strings, tokens.field(cols.name));
        if (cols.id)
            r.id = keep(table.strings, tokens.field(cols.id));
        for (std::size_t k = 0; k < 3; ++k)
            table.values.push_back(numberAt(cieColumns[k]));
        for (int k = 0; k < table.deviceChannels; ++k) {
            const int column = deviceColumns[static_cast<std::size_t>(k)];
            const double v = numberAt(column);
            if (percentDevice && !badRow && column > 0 && (v < 0.0 || v > 100.0)) {
                badRow = row;
                notACut = true;
                problem = QStringLiteral("%1 holds \"%2\", a device value outside 0 to 100 %")
                              .arg(columnName(column), shownField(tokens.field(column), utf8));
            }
            table.values.push_back(v);
        }
        if (stride > 0) {
            Table::Block<double>& spectra = *table.spectra;
            const std::size_t at = spectra.size();
            spectra.resize(at + stride, 0.0);
            double* samples = spectra.data() + at + cols.spectralFirst;
            for (int s = 0; s < cols.spectralCount; ++s) {
                const double v =
                    numberAt(cols.spectralColumn[static_cast<std::size_t>(cols.spectralFirst + s)]);
                largestSample = std::max(largestSample, v);
                samples[s] = v;
            }
        }
        // Fewer fields than the format, though every field read is there.
        if (!badRow && formatFields > 0 && tokens.count() < formatFields)
            wrongFieldCount(QString::number(tokens.count()), false);
    }
    if (badRow) {
        // The last line of a text without its end line: the file was cut.
        bool last = !endFound && !notACut;
        while (last && !lines.atEnd()) {
            tokens.split(lines.next(), 1);
            last = tokens.empty();
        }
        if (last)
            return fail(QStringLiteral("Error in Color Data File. The file %1 ends early: its last line, line "
                                       "%2, is cut short (%3).")
                            .arg(file)
                            .arg(badRow)
                            .arg(problem));
        return fail(QStringLiteral("Error in Color Data File. %1, line %2: %3.").arg(file).arg(badRow).arg(problem));
    }
    if (!endFound && announced > static_cast<long long>(table.rows.size()))
        return fail(QStringLiteral("Error in Color Data File. The file %1 ends early, after line %2: it holds %3 "
                                   "of the %4 patches its header announces.")
                        .arg(file)
                        .arg(lines.number())
                        .arg(table.rows.size())
                        .arg(announced));
    table.spectralDivisor = largestSample > 1.2 ? 100.0 : 1.0;
    if (table.spectralDivisor != 1.0)
        for (double& v : *table.spectra)
            v /= table.spectralDivisor;
    return table;
}

} // namespace MeasurementText

// SPDX-License-Identifier: GPL-3.0-or-later
// The lenient JSON reader of JSONqv (see JSONqv.h for its rules).
//
// It reads by recursion, one level per nested array or object, and stops at
// JSONqv::maxDepth. Every loop consumes at least one byte per pass or meets
// the end of the text, so no input can make it hang.
#include "foundation/JSONqv.h"

#include "foundation/JSONdictionary.h"
#include "foundation/NumberText.h"
#include "foundation/StringWorks.h"
#include "foundation/cJSONarray.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// The value next() returns once the text is used up; next() returns every byte as 0 to 255, so
// this never matches a real byte, even one of 0x80 or above.
constexpr int endOfText = -1;

bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

// Encodes one code point as one to four UTF-8 bytes, chosen by its range; for example U+00E9
// becomes 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29). Its input comes from codePointFrom, which gives
// at most 0x10FFFF, so the four-byte form is enough.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// The name a value gives when it stands in a member name's place.
QString nameText(const JSONvalue& v)
{
    // A member name may be any term: text stays as it is, numbers and Booleans become their text,
    // and null, arrays, dictionaries and unreadable terms all become the empty name.
    switch (v.kind()) {
    case JSONvalue::Kind::Text:
        return v.text();
    case JSONvalue::Kind::Integer:
        return NumberText::toText(v.toInteger());
    case JSONvalue::Kind::Real:
        return NumberText::toText(v.toReal());
    case JSONvalue::Kind::Boolean:
        return v.toBoolean() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return QString();
    }
}

// Holds a cursor over the bytes of one text. m_pos only moves forward, except for back().
// m_problem keeps the first problem met on the way.
class Reader
{
public:
    // The start is clamped to the text, so a negative position reads from the start and one past
    // the end reads as the end.
    Reader(QByteArrayView text, qsizetype position)
        : m_data(text.data()), m_size(text.size()), m_pos(std::clamp<qsizetype>(position, 0, text.size()))
    {
    }

    qsizetype position() const { return m_pos; }
    JSONqv::ReadProblem problem() const { return m_problem; }

    // Only space, tab, line feed and carriage return count as blank; any other byte, form feed
    // included, stops the skip.
    void skipWhitespace()
    {
        while (m_pos < m_size) {
            const char c = m_data[m_pos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                return;
            ++m_pos;
        }
    }

    // Chooses the kind of term by its first non-blank byte. Literals are matched by their first
    // letter alone, in either case, and the rest of the word is skipped unchecked, so "tXyz" reads
    // as true. Any other byte is consumed and gives nothing, so a stray ']' or ',' in term
    // position is used up.
    JSONvalue readTerm()
    {
        skipWhitespace();
        const int c = next();
        switch (c) {
        case '[':
            return readArray();
        case '{':
            return readObject();
        case '"':
            return readString();
        case 't':
        case 'T':
            return skipLiteral(3) ? JSONvalue(true) : JSONvalue();
        case 'f':
        case 'F':
            return skipLiteral(4) ? JSONvalue(false) : JSONvalue();
        case 'n':
        case 'N':
            skipLiteral(3);
            return JSONvalue();
        default:
            if (c == '-' || c == '.' || isDigit(c))
                return readNumber(c);
            return JSONvalue();
        }
    }

private:
    // At the end it does not advance and notes EndOfText, so repeated calls keep returning
    // endOfText.
    int next()
    {
        if (m_pos >= m_size) {
            noteEndOfText();
            return endOfText;
        }
        return static_cast<unsigned char>(m_data[m_pos++]);
    }
    // Called only right after next() returned a real byte, so it just undoes that step.
    void back() { --m_pos; }

    // An earlier problem is kept; only withinDepth replaces it, with TooDeep.
    void noteEndOfText()
    {
        if (m_problem == JSONqv::ReadProblem::None)
            m_problem = JSONqv::ReadProblem::EndOfText;
    }

    // One level of nesting, for as long as it lives.
    struct Level
    {
        // Counts one level on entry and uncounts it on destruction, so every return from readArray
        // or readObject leaves m_depth as it found it.
        explicit Level(int& depth) : m_depth(++depth) {}
        ~Level() { --m_depth; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;
        int& m_depth;
    };

    // Too deep: give up on the whole text. Every level still open then meets
    // the end of the text and reads as nothing.
    bool withinDepth()
    {
        if (m_depth <= JSONqv::maxDepth)
            return true;
        m_problem = JSONqv::ReadProblem::TooDeep;
        m_pos = m_size;
        return false;
    }

    // Skips count bytes without looking at them; when fewer remain it jumps to the end and fails.
    // For example "tru" at the end of the text has two bytes after the 't', fewer than 3, so it
    // reads as nothing.
    bool skipLiteral(qsizetype count)
    {
        if (m_size - m_pos < count) {
            m_pos = m_size;
            noteEndOfText();
            return false;
        }
        m_pos += count;
        return true;
    }

    // The '[' has been read. On the first pass ']' closes an empty array; otherwise the byte is
    // put back for readTerm. Later passes need ',' or ']'. Any other separator, or the end of the
    // text, turns the whole array into nothing. An item that reads as nothing is still appended,
    // as null.
    JSONvalue readArray()
    {
        // The level is counted before the check, so this array counts itself: maxDepth levels are
        // read, and level maxDepth + 1 fails.
        const Level level(m_depth);
        if (!withinDepth())
            return JSONvalue();
        auto array = std::make_shared<cJSONarray>();
        skipWhitespace();
        for (bool first = true;; first = false) {
            const int c = next();
            if (c == endOfText)
                return JSONvalue();
            if (c == ']')
                return array;
            if (!first && c != ',')
                return JSONvalue();
            if (first)
                back();
            array->Append(readTerm());
            skipWhitespace();
        }
    }

    // The '{' has been read. Members follow the same separator rules as readArray, and each member
    // is a term, ':' and a term. A missing colon, a bad separator or the end of the text turns the
    // whole dictionary into nothing.
    JSONvalue readObject()
    {
        const Level level(m_depth);
        if (!withinDepth())
            return JSONvalue();
        auto dictionary = std::make_shared<JSONdictionary>();
        skipWhitespace();
        for (bool first = true;; first = false) {
            int c = next();
            if (c == endOfText)
                return JSONvalue();
            if (c == '}')
                return dictionary;
            if (!first && c != ',')
                return JSONvalue();
            if (first)
                back();
            // For example {1:2} gives a member named "1", and {true:0} one named "true".
            const QString name = nameText(readTerm());
            skipWhitespace();
            c = next();
            if (c != ':')
                return JSONvalue();
            JSONvalue value = readTerm();
            dictionary->setValue(name, std::move(value));
            skipWhitespace();
        }
    }

    // The opening quote has been read.
    JSONvalue readString()
    {
        // Collects decoded bytes only once an escape appears. A string with no escape goes from
        // the text to a QString in one step.
        std::string bytes;
        while (true) {
            // Copy the plain run up to the next quote or backslash at once.
            const qsizetype start = m_pos;
            // Control characters and raw line breaks are not special here and are kept as they
            // are.
            while (m_pos < m_size && m_data[m_pos] != '"' && m_data[m_pos] != '\\')
                ++m_pos;
            const qsizetype runEnd = m_pos;
            const int c = next();
            if (c == endOfText)
                return JSONvalue();
            // Each escape appends at least one byte, so an empty bytes still means no escape has
            // been seen.
            if (c == '"' && bytes.empty())
                return QString::fromUtf8(m_data + start, runEnd - start);
            bytes.append(m_data + start, static_cast<std::size_t>(runEnd - start));
            if (c == '"')
                break;
            // Escape letters match in either case. Any other escaped byte stands for itself: \"
            // gives a quote, \/ a slash, and \q gives q.
            const int e = next();
            switch (e) {
            case endOfText:
                return JSONvalue();
            case 't':
            case 'T':
                bytes.push_back('\t');
                break;
            case 'r':
            case 'R':
                bytes.push_back('\r');
                break;
            case 'n':
            case 'N':
                bytes.push_back('\n');
                break;
            case 'f':
            case 'F':
                bytes.push_back('\f');
                break;
            case 'b':
            case 'B':
                bytes.push_back('\b');
                break;
            case 'u':
            case 'U': {
                // Four bytes are consumed even when they are not all hexadecimal digits.
                const int unit = readHex4();
                if (unit == endOfText)
                    return JSONvalue();
                appendUtf8(bytes, codePointFrom(unit));
                break;
            }
            default:
                bytes.push_back(static_cast<char>(e));
            }
        }
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }

    // Four characters as a hexadecimal UTF-16 unit; 0xFFFD when they are not
    // all hexadecimal digits, endOfText when the text ends first.
    int readHex4()
    {
        // With fewer than four bytes left it moves to the end, so the whole string reads as
        // nothing.
        if (m_size - m_pos < 4) {
            m_pos = m_size;
            noteEndOfText();
            return endOfText;
        }
        int unit = 0;
        bool valid = true;
        for (int k = 0; k < 4; ++k) {
            const int h = StringWorks::hexDigitValue(static_cast<unsigned char>(m_data[m_pos++]));
            valid = valid && h >= 0;
            // A bad digit adds 0 but spoils the unit: "00G1" gives 0xFFFD.
            unit = unit * 16 + (h < 0 ? 0 : h);
        }
        return valid ? unit : 0xFFFD;
    }

    // Joins a high surrogate with an escaped low surrogate that follows it;
    // a lone surrogate becomes U+FFFD.
    char32_t codePointFrom(int unit)
    {
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            return 0xFFFD;
        if (unit < 0xD800 || unit > 0xDBFF)
            return static_cast<char32_t>(unit);
        if (m_size - m_pos >= 6 && m_data[m_pos] == '\\' &&
            (m_data[m_pos + 1] == 'u' || m_data[m_pos + 1] == 'U')) {
            int low = 0;
            bool valid = true;
            for (int k = 2; k < 6; ++k) {
                const int h = StringWorks::hexDigitValue(static_cast<unsigned char>(m_data[m_pos + k]));
                valid = valid && h >= 0;
                low = low * 16 + (h < 0 ? 0 : h);
            }
            if (valid && low >= 0xDC00 && low <= 0xDFFF) {
                m_pos += 6;
                return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                       (static_cast<char32_t>(low) - 0xDC00);
            }
        }
        return 0xFFFD;
    }

    // The first character has been read.
    JSONvalue readNumber(int c)
    {
        // A number may end with the text and is complete all the same.
        const JSONqv::ReadProblem problemBefore = m_problem;
        // Where the character c stands in the text.
        auto at = [&] { return c == endOfText ? m_pos : m_pos - 1; };
        // at() gives the index of c: m_pos - 1 after a real byte, and m_pos at the end, where
        // next() did not advance.
        bool negative = false;
        if (c == '-') {
            negative = true;
            c = next();
        }
        const qsizetype intStart = at();
        // A lone "-" leaves the integer digits empty, and it reads as the integer 0.
        while (isDigit(c))
            c = next();
        const qsizetype intEnd = at();
        bool real = false;
        qsizetype fracStart = 0, fracEnd = 0;
        // "1." is a real with empty fraction digits.
        if (c == '.') {
            real = true;
            c = next();
            fracStart = at();
            while (isDigit(c))
                c = next();
            fracEnd = at();
        }
        bool exponentNegative = false;
        std::int64_t exponent = 0;
        if (c == 'e' || c == 'E') {
            real = true;
            c = next();
            if (c == '+') {
                c = next();
            } else if (c == '-') {
                exponentNegative = true;
                c = next();
            }
            // Far beyond any double; saturating keeps the arithmetic defined.
            constexpr std::int64_t exponentCap = 1'000'000'000'000;
            while (isDigit(c)) {
                // Saturating at the cap leaves room for cap * 10 + 9 in 64 bits, so the
                // multiplication never overflows.
                exponent = std::min(exponent * 10 + (c - '0'), exponentCap);
                c = next();
            }
        }
        const qsizetype numberEnd = at();
        // The byte that ended the number is put back for the caller. A number that ran to the end
        // drops the EndOfText that next() noted on the way.
        if (c != endOfText)
            back();
        else
            m_problem = problemBefore;

        const std::string_view intDigits(m_data + intStart, static_cast<std::size_t>(intEnd - intStart));
        const std::string_view fracDigits(m_data + fracStart, static_cast<std::size_t>(fracEnd - fracStart));
        // Reads the digits as an unsigned total. Anything that overflows or exceeds the limit
        // falls through and is read as a real.
        if (!real) {
            std::uint64_t total = 0;
            bool overflow = false;
            for (char d : intDigits) {
                const auto digit = static_cast<std::uint64_t>(d - '0');
                // total * 10 + digit fits exactly when total <= (max - digit) / 10; for example
                // max is 18446744073709551615, so a total of 1844674407370955161 still takes a
                // digit of 5 but not 6.
                if (total > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                    overflow = true;
                    break;
                }
                total = total * 10 + digit;
            }
            // The negative limit is 2^63, so -9223372036854775808 is still an integer, while the
            // positive limit is 2^63 - 1.
            const std::uint64_t limit = negative ? std::uint64_t(1) << 63 : (std::uint64_t(1) << 63) - 1;
            if (!overflow && total <= limit) {
                if (negative)
                    return total == limit ? std::numeric_limits<std::int64_t>::min()
                                          : -static_cast<std::int64_t>(total);
                return static_cast<std::int64_t>(total);
            }
        }
        // Most reals ("12.34", "1.5e-3") are read by from_chars as they stand;
        // the unusual forms (".5", "1e", out of range) go through decimalValue.
        if (!intDigits.empty()) {
            double value = 0.0;
            // Parses from after the sign, which is applied afterwards. It must use up every byte
            // of the number, so "1e" (parsed as "1", stopping at 'e') goes on to decimalValue.
            const auto result = std::from_chars(m_data + intStart, m_data + numberEnd, value);
            if (result.ec == std::errc() && result.ptr == m_data + numberEnd)
                return negative ? -value : value;
        }
        // The exponent's sign is applied here; the cap keeps it within ±10^12.
        const double magnitude = decimalValue(intDigits, fracDigits, exponentNegative ? -exponent : exponent);
        return negative ? -magnitude : magnitude;
    }

    // Rebuilds the number in the full form digits.digits e exponent, with "0" filling any empty
    // part; for example ".5" becomes "0.5e0" and "1e" becomes "1.0e0".
    static double decimalValue(std::string_view intDigits, std::string_view fracDigits, std::int64_t exponent)
    {
        std::string text;
        text.reserve(intDigits.size() + fracDigits.size() + 24);
        text.append(intDigits.empty() ? std::string_view("0") : intDigits);
        text.push_back('.');
        text.append(fracDigits.empty() ? std::string_view("0") : fracDigits);
        text.push_back('e');
        text.append(std::to_string(exponent));
        double value = 0.0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        if (result.ec != std::errc::result_out_of_range)
            return value;
        // Out of range: overflow when the leading significant digit lies
        // above the decimal point after scaling, underflow otherwise.
        std::int64_t lead = 0;
        // lead is where the first nonzero digit stands relative to the point: "00123" gives 3, and
        // ".0005" gives -3. Then 5e400 gives 1 + 400 > 0, so infinity, and .0005e-400 gives -403,
        // so 0. All-zero digits give 0.
        const auto firstInt = intDigits.find_first_not_of('0');
        if (firstInt != std::string_view::npos) {
            lead = static_cast<std::int64_t>(intDigits.size() - firstInt);
        } else {
            const auto firstFrac = fracDigits.find_first_not_of('0');
            if (firstFrac == std::string_view::npos)
                return 0.0;
            lead = -static_cast<std::int64_t>(firstFrac);
        }
        return lead + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }

    const char* m_data;
    qsizetype m_size;
    qsizetype m_pos;
    // The current nesting, counted by Level.
    int m_depth = 0;
    JSONqv::ReadProblem m_problem = JSONqv::ReadProblem::None;
};

} // namespace

// Reads one term from position and writes back where reading stopped, so terms can be read one
// after another. Bytes after the term are left unread and are not a problem. problem may be null.
JSONvalue JSONqv::ReadTerm(QByteArrayView utf8, qsizetype& position, ReadProblem* problem)
{
    Reader reader(utf8, position);
    JSONvalue value = reader.readTerm();
    position = reader.position();
    if (problem)
        *problem = reader.problem();
    return value;
}

void JSONqv::SkipWhitespace(QByteArrayView utf8, qsizetype& position)
{
    Reader reader(utf8, position);
    reader.skipWhitespace();
    position = reader.position();
}

// Reads the first term only; anything after it is ignored.
JSONvalue JSONqv::parse(QByteArrayView utf8, ReadProblem* problem)
{
    qsizetype position = 0;
    return ReadTerm(utf8, position, problem);
}

JSONvalue JSONqv::parse(const QString& text, ReadProblem* problem)
{
    // The temporary UTF-8 array lives until the end of the full expression, so it outlasts the
    // parse that views it.
    return parse(QByteArrayView(text.toUtf8()), problem);
}

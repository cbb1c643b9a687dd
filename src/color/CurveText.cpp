// SPDX-License-Identifier: GPL-3.0-or-later
#include "color/Curve.h"

#include "color/ResourceTexts.h"
#include "color/TextFields.h"
#include "foundation/NumberText.h"

#include <QHash>

#include <cmath>
#include <memory>
#include <mutex>
#include <optional>

namespace {

// The one number format shared by asRawString and asLDspec, so that both text forms print samples
// identically.
constexpr auto kSampleMask = u"#0.0#####";

// Data lines of a resource text: lines end with CR, LF or CR LF; lines that
// begin with "#" carry the file's description and are skipped, as are
// empty lines at the end.
QList<QStringView> dataLines(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    // The loop runs one step past the end so that a last line without a terminator is still
    // emitted. For "a\r\nb" the lines are "a" and "b".
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u'\r' || text[i] == u'\n') {
            const QStringView line = text.mid(start, i - start);
            if (!line.startsWith(u'#'))
                lines.append(line);
            // Skipping the LF of a CR LF pair keeps the pair from producing an extra empty line.
            if (i < text.size() && text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    // Only trailing blank lines are dropped. A blank line in the middle stays, counts toward
    // `count` and then fails the number check in parseTable.
    while (!lines.isEmpty() && lines.constLast().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

// `count` lines of `fields` leading numbers each, row by row.
using Table = std::vector<double>;

std::optional<Table> parseTable(const QString& resource, const QByteArray& bytes, int count, int fields)
{
    const QString text = QString::fromUtf8(bytes);
    const QList<QStringView> lines = dataLines(text);
    // Only the first `count` data lines are read; any further lines are ignored.
    if (lines.size() < count) {
        ResourceTexts::reportMalformed(
            resource, QStringLiteral("%1 data lines, expected %2").arg(lines.size()).arg(count));
        return std::nullopt;
    }
    Table table;
    table.reserve(static_cast<std::size_t>(count) * static_cast<std::size_t>(fields));
    for (int n = 0; n < count; ++n) {
        const QList<QStringView> parts = lines[n].split(u'\t');
        for (int f = 0; f < fields; ++f) {
            // A line with fewer tab-separated parts than `fields` is reported just like a field
            // without a number.
            const std::optional<double> v =
                f < parts.size() ? TextFields::leadingNumber(parts[f]) : std::nullopt;
            if (!v) {
                ResourceTexts::reportMalformed(
                    resource, QStringLiteral("line %1 has no number in field %2").arg(n + 1).arg(f + 1));
                return std::nullopt;
            }
            // The table is row-major: field f of line n is at index n * fields + f.
            table.push_back(*v);
        }
    }
    return table;
}

// Reads a table from a resource. Reports the resource and gives nothing when
// it is missing or malformed. The run's reference curves are loaded at every
// recalculation, so a parsed table is kept beside the text it came from and
// parsed again only when that text changes.
std::shared_ptr<const Table> readTable(const QString& resource, int count, int fields)
{
    struct Parsed
    {
        QByteArray text;
        int count, fields;
        std::shared_ptr<const Table> table;
    };
    static std::mutex mutex;
    static QHash<QString, Parsed> parsed;

    // The resource bytes are read on every call. The cache saves only the parsing, and a changed
    // text is parsed again.
    const std::optional<QByteArray> bytes = ResourceTexts::bytes(resource);
    if (!bytes)
        return nullptr;
    {
        std::lock_guard lock(mutex);
        const auto it = parsed.constFind(resource);
        // A cached entry is reused only if it has the same shape as well as the same text. The
        // same resource asked for with a different count or field number is parsed again.
        if (it != parsed.constEnd() && it->count == count && it->fields == fields && it->text == *bytes)
            return it->table;
    }
    // Parsing runs outside the lock, so two threads may parse the same text at once. The later
    // insert replaces the earlier one with an equal table.
    std::optional<Table> table = parseTable(resource, *bytes, count, fields);
    if (!table)
        return nullptr;
    // The table is shared as const, so a caller still holding a replaced table keeps valid data.
    auto shared = std::make_shared<const Table>(std::move(*table));
    std::lock_guard lock(mutex);
    parsed.insert(resource, Parsed{*bytes, count, fields, shared});
    return shared;
}

} // namespace

QString cCurve::asRawString() const
{
    QString text;
    for (double v : curveArray1D) {
        text += NumberText::format(v, kSampleMask);
        text += u'\t';
    }
    return text;
}

QString cCurve::asLDspec() const
{
    // The header always says 380 and 10, whatever initialValue and spacing hold.
    QString text = NumberText::toText(static_cast<int>(curveArray1D.size())) + QStringLiteral("\t380\t10");
    for (double v : curveArray1D) {
        text += u'\t';
        text += NumberText::format(v, kSampleMask);
    }
    return text;
}

bool cCurve::defineFromString(QStringView text, int firstField, int fieldCount, int startNm, double divisor)
{
    // Every check comes before any change, so a rejected call leaves curveArray1D as it was.
    if (!(divisor > 0.0) || !std::isfinite(divisor) || firstField < 1 || fieldCount < 1)
        return false;
    if (startNm < 380 || startNm > 780 || (startNm - 380) % 10 != 0)
        return false;
    // lead is the number of zeros put in front. Example: startNm 400 gives lead 2, so at most 39
    // fields fit before 780 nm (element 40).
    const int lead = (startNm - 380) / 10;
    if (fieldCount > 41 - lead)
        return false;
    const QList<QStringView> fields = text.split(u'\t');
    // Fields are numbered from 1. Example: firstField 3 with fieldCount 36 needs at least 38
    // fields.
    if (fields.size() < static_cast<qsizetype>(firstField) - 1 + fieldCount)
        return false;
    std::vector<double> values(static_cast<std::size_t>(lead), 0.0);
    for (int f = 0; f < fieldCount; ++f) {
        const std::optional<double> v = TextFields::leadingNumber(fields[firstField - 1 + f]);
        if (!v)
            return false;
        values.push_back(*v / divisor);
    }
    // Short data are padded to 36 values, which covers 380 ... 730 nm at 10 nm spacing.
    if (values.size() < 36)
        values.resize(36, 0.0);
    curveArray1D = std::move(values);
    return true;
}

QList<QLine> cCurve::drawCurveLines(int width, int height) const
{
    QList<QLine> lines;
    const std::size_t n = curveArray1D.size();
    if (n < 2 || width <= 0 || height <= 0)
        return lines;
    double m = 0.0;
    for (double v : curveArray1D)
        if (v > m)
            m = v;
    // A curve whose largest value is below 1 is still scaled as if 1 were the top. Example: with
    // height 100 and largest value 2, s is 50, so a value of 2 is drawn at y = 0.
    if (!(m > 1.0))
        m = 1.0;
    const double s = height / m;
    // Each sample gets width / n pixels, so the last point falls one step short of the right edge.
    // Example: width 360 with 36 values gives d = 10 and a last x of 350.
    const double d = static_cast<double>(width) / static_cast<double>(n);
    const auto px = [](double v) { return static_cast<int>(std::lround(v)); };
    for (std::size_t i = 0; i + 1 < n; ++i)
        lines.append(QLine(px(i * d), px(height - s * curveArray1D[i]), px((i + 1) * d),
                           px(height - s * curveArray1D[i + 1])));
    return lines;
}

bool cCurve::load(QStringView kind)
{
    QString resource;
    if (kind.compare(u"MY2C", Qt::CaseInsensitive) == 0)
        resource = QStringLiteral("MY2Ccurve.txt");
    else if (kind.compare(u"C2MY", Qt::CaseInsensitive) == 0)
        resource = QStringLiteral("C2MYcurve.txt");
    else
        return false;
    const auto table = readTable(resource, 25, 2);
    if (!table)
        return false;
    // The points are appended to any the curve already holds; load does not clear the curve first.
    for (std::size_t i = 0; i < 25; ++i)
        appendControlPoint((*table)[2 * i], (*table)[2 * i + 1]);
    return true;
}

bool cCurve::loadGRACoLControlCurve(QStringView kind)
{
    QString resource;
    if (kind.compare(u"K", Qt::CaseInsensitive) == 0)
        resource = QStringLiteral("GRAColKcurve.txt");
    else if (kind.compare(u"CMY", Qt::CaseInsensitive) == 0)
        resource = QStringLiteral("GRAColCMYcurve.txt");
    else
        return false;
    const auto table = readTable(resource, 256, 1);
    if (!table)
        return false;
    for (int i = 0; i < 256; ++i) {
        const double y = (*table)[static_cast<std::size_t>(i)];
        appendControlPoint(i, y);
        // i / 2.55 rounds to 50 for i = 127 (49.80) and i = 128 (50.20). The later one, 128, is
        // the value left in Yat50.
        if (std::round(i / 2.55) == 50.0)
            Yat50 = y;
    }
    GRACoLcurveType = kind.toString();
    return true;
}

bool cCurve::loadISOTVICurve(QStringView letter)
{
    static const QString letters = QStringLiteral("ABCDEF");
    // The letter is matched without regard to case. Anything longer than one character is rejected
    // before any resource is read.
    if (letter.size() != 1 || !letters.contains(letter[0].toUpper()))
        return false;
    const QString upper = letter.toString().toUpper();
    const auto table = readTable(QStringLiteral("ISO_%1.txt").arg(upper), 256, 1);
    if (!table)
        return false;
    name = QStringLiteral("ISO_") + upper;
    // The curve is cleared only after the table has been read, so a failed read leaves the old
    // points in place. The scaling maps 0..100 onto 0..255; for example, 50 becomes 127.5.
    clearCurve();
    for (int i = 0; i < 256; ++i)
        appendControlPoint(i, 2.55 * (*table)[static_cast<std::size_t>(i)]);
    return true;
}

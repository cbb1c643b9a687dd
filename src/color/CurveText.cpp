// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#include "color/Curve.h"

#include "color/ResourceTexts.h"
#include "color/TextFields.h"
#include "foundation/NumberText.h"

#include <cmath>
#include <optional>

namespace {

constexpr auto kSampleMask = u"#0.0#####";

// Data lines of a resource text: lines end with CR, LF or CR LF; lines that
// begin with "#" carry the file's description and are skipped, as are
// empty lines at the end.
QList<QStringView> dataLines(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u'\r' || text[i] == u'\n') {
            const QStringView line = text.mid(start, i - start);
            if (!line.startsWith(u'#'))
                lines.append(line);
            if (i < text.size() && text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    while (!lines.isEmpty() && lines.constLast().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

// Reads `count` lines of `fields` leading numbers each from a resource.
// Reports the resource and gives nothing when it is missing or malformed.
std::optional<std::vector<std::vector<double>>> readTable(const QString& resource, int count, int fields)
{
    const std::optional<QByteArray> bytes = ResourceTexts::bytes(resource);
    if (!bytes)
        return std::nullopt;
    const QString text = QString::fromUtf8(*bytes);
    const QList<QStringView> lines = dataLines(text);
    if (lines.size() < count) {
        ResourceTexts::reportMalformed(
            resource, QStringLiteral("%1 data lines, expected %2").arg(lines.size()).arg(count));
        return std::nullopt;
    }
    std::vector<std::vector<double>> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int n = 0; n < count; ++n) {
        const QList<QStringView> parts = lines[n].split(u'\t');
        std::vector<double> row;
        for (int f = 0; f < fields; ++f) {
            const std::optional<double> v =
                f < parts.size() ? TextFields::leadingNumber(parts[f]) : std::nullopt;
            if (!v) {
                ResourceTexts::reportMalformed(
                    resource, QStringLiteral("line %1 has no number in field %2").arg(n + 1).arg(f + 1));
                return std::nullopt;
            }
            row.push_back(*v);
        }
        rows.push_back(std::move(row));
    }
    return rows;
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
    QString text = NumberText::toText(static_cast<int>(curveArray1D.size())) + QStringLiteral("\t380\t10");
    for (double v : curveArray1D) {
        text += u'\t';
        text += NumberText::format(v, kSampleMask);
    }
    return text;
}

bool cCurve::defineFromString(QStringView text, int firstField, int fieldCount, int startNm, double divisor)
{
    if (!(divisor > 0.0) || !std::isfinite(divisor) || firstField < 1 || fieldCount < 1)
        return false;
    if (startNm < 380 || startNm > 780 || (startNm - 380) % 10 != 0)
        return false;
    const int lead = (startNm - 380) / 10;
    if (lead + fieldCount > 41)
        return false;
    const QList<QStringView> fields = text.split(u'\t');
    if (fields.size() < static_cast<qsizetype>(firstField) - 1 + fieldCount)
        return false;
    std::vector<double> values(static_cast<std::size_t>(lead), 0.0);
    for (int f = 0; f < fieldCount; ++f) {
        const std::optional<double> v = TextFields::leadingNumber(fields[firstField - 1 + f]);
        if (!v)
            return false;
        values.push_back(*v / divisor);
    }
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
    if (!(m > 1.0))
        m = 1.0;
    const double s = height / m;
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
    const auto rows = readTable(resource, 25, 2);
    if (!rows)
        return false;
    for (const std::vector<double>& row : *rows)
        appendControlPoint(row[0], row[1]);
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
    const auto rows = readTable(resource, 256, 1);
    if (!rows)
        return false;
    for (int i = 0; i < 256; ++i) {
        const double y = (*rows)[static_cast<std::size_t>(i)][0];
        appendControlPoint(i, y);
        if (std::round(i / 2.55) == 50.0)
            Yat50 = y;
    }
    GRACoLcurveType = kind.toString();
    return true;
}

bool cCurve::loadISOTVICurve(QStringView letter)
{
    static const QString letters = QStringLiteral("ABCDEF");
    if (letter.size() != 1 || !letters.contains(letter[0].toUpper()))
        return false;
    const QString upper = letter.toString().toUpper();
    const auto rows = readTable(QStringLiteral("ISO_%1.txt").arg(upper), 256, 1);
    if (!rows)
        return false;
    name = QStringLiteral("ISO_") + upper;
    clearCurve();
    for (int i = 0; i < 256; ++i)
        appendControlPoint(i, 2.55 * (*rows)[static_cast<std::size_t>(i)][0]);
    return true;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a list as measurement text (CGATS) that this program's reader and
// other CGATS readers read back.
#include "measurement/QVcolorList.h"

#include "color/ColorDefRecord.h"
#include "color/ColorGlobals.h"
#include "color/Curve.h"
#include "color/QVcolor.h"
#include "color/nColor.h"
#include "foundation/NumberText.h"
#include "foundation/SafeFileWriter.h"
#include "foundation/StringWorks.h"
#include "measurement/MeasurementText.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <span>

namespace {

const QString kAppName = QStringLiteral("Tonvale2");

bool sameText(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// How the values of one side are written.
enum class SideKind { Device, Lab, XYZ, LCH, Unsupported };

SideKind sideKind(const QString& space)
{
    if (sameText(space, u"Lab "))
        return SideKind::Lab;
    if (sameText(space, u"XYZ "))
        return SideKind::XYZ;
    if (sameText(space, u"LCH "))
        return SideKind::LCH;
    if (ColorGlobals::isDeviceSpace(space))
        return SideKind::Device;
    return SideKind::Unsupported;
}

// Line breaks would end the line; in header values a double quote would end
// the quoted value.
QString oneLine(QString text)
{
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

// A name as a field that the reader gives back unchanged: in double quotes,
// or in single quotes when it holds a double quote (which other CGATS
// readers take too), or with the double quotes doubled when it holds both.
QString quotedField(const QString& raw)
{
    const QString text = oneLine(raw);
    if (!text.contains(u'"'))
        return u'"' + text + u'"';
    if (!text.contains(u'\''))
        return u'\'' + text + u'\'';
    QString doubled = text;
    doubled.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + doubled + u'"';
}

// quotedField(raw) appended to `out`; a name that needs no care (nearly
// every one) is appended without a copy.
void appendQuotedField(QString& out, const QString& raw)
{
    for (const QChar c : raw) {
        if (c == u'"' || c == u'\r' || c == u'\n') {
            out += quotedField(raw);
            return;
        }
    }
    out += u'"';
    out += raw;
    out += u'"';
}

// Identifiers are written bare when the reader reads them back bare.
QString idField(const QString& id)
{
    bool plain = !id.isEmpty() && !id.startsWith(u'#') && !id.startsWith(u"END_DATA", Qt::CaseInsensitive);
    for (QChar c : id)
        if (c == u' ' || c == u'\t' || c == u'"' || c == u'\'' || c == u'\r' || c == u'\n')
            plain = false;
    return plain ? id : quotedField(id);
}

QString headerValue(const QString& value)
{
    QString text = oneLine(value);
    text.replace(u'"', u'\'');
    return u'"' + text + u'"';
}

} // namespace

std::optional<QByteArray> QVcolorList::measurementText(bool includeSource, const QString& sourceSpace,
                                                       bool includeDest, const QString& destSpace,
                                                       bool includeSpectral, QString* error)
{
    return measurementTextCopy(includeSource, sourceSpace, includeDest, destSpace, includeSpectral).text(error);
}

QVcolorListText QVcolorList::measurementTextCopy(bool includeSource, const QString& sourceSpace, bool includeDest,
                                                 const QString& destSpace, bool includeSpectral)
{
    QVcolorListText copy;
    if (m_count0 < 0) {
        copy.m_error = QStringLiteral("Error: there are no measurements to write.");
        return copy;
    }
    // A side the list has no values for is left out rather than written as
    // zeros (a vendor dialect gives no device values).
    includeSource = includeSource && myCDR->sourceChannelNum() > 0;
    includeDest = includeDest && myCDR->destChannelNum() > 0;
    const SideKind sourceKind = includeSource ? sideKind(sourceSpace) : SideKind::Device;
    const SideKind destKind = includeDest ? sideKind(destSpace) : SideKind::Device;
    if (sourceKind == SideKind::Unsupported || destKind == SideKind::Unsupported) {
        copy.m_error = QStringLiteral("Error: measurements cannot be written in the colour space \"%1\".")
                           .arg((sourceKind == SideKind::Unsupported ? sourceSpace : destSpace).trimmed());
        return copy;
    }

    const int patches = m_count0 + 1;
    if (monacoSource) {
        switch (patches) {
        case 729:
            LGOROWLENGTH = QStringLiteral("LGOROWLENGTH 27");
            break;
        case 988:
            LGOROWLENGTH = QStringLiteral("LGOROWLENGTH 38");
            break;
        case 1728:
            LGOROWLENGTH = QStringLiteral("LGOROWLENGTH 48");
            break;
        case 1485:
            LGOROWLENGTH = QStringLiteral("LGOROWLENGTH 45");
            break;
        default:
            break;
        }
    }

    // Spectral columns only when every patch has a spectrum, so that no row
    // reads as a black spectrum; as many bands as the longest spectrum holds.
    int bands = 0;
    if (includeSpectral) {
        for (int i = 0; i < patches; ++i) {
            const QVcolor& p = *m_slots[static_cast<std::size_t>(i)];
            const std::span<const double> s = p.spec.values();
            if (s.empty()) {
                bands = 0;
                break;
            }
            bands = std::max(bands, static_cast<int>(s.size()));
        }
        bands = std::min(bands, MeasurementText::kSpectralSamples);
    }

    QStringList names{QStringLiteral("SampleID"), QStringLiteral("SampleName")};
    int sourceValues = 0, destValues = 0;
    if (includeSource) {
        const QStringList n = StringWorks::spaceToCGATSspace(sourceSpace).split(u'\t');
        sourceValues = static_cast<int>(n.size());
        names += n;
    }
    if (includeDest) {
        const QStringList n = StringWorks::spaceToCGATSspace(destSpace).split(u'\t');
        destValues = static_cast<int>(n.size());
        names += n;
    }
    for (int b = 0; b < bands; ++b)
        names += QStringLiteral("nm") + QString::number(380 + 10 * b);

    QString& header = copy.m_header;
    const auto line = [&header](const QString& text) {
        header += text;
        header += u'\n';
    };
    line(QStringLiteral("CGATS.17"));
    line(QStringLiteral("ORIGINATOR\t") + headerValue(kAppName));
    if (!instrumentSerialNum.isEmpty())
        line(QStringLiteral("instrumentSerialNum=") + headerValue(instrumentSerialNum));
    if (!instrumentModel.isEmpty())
        line(QStringLiteral("instrumentModel=") + headerValue(instrumentModel));
    if (!LGOROWLENGTH.isEmpty())
        line(oneLine(LGOROWLENGTH));
    if (rowLength > 0) {
        line(QStringLiteral("QVROWLENGTH=") + QString::number(rowLength));
        line(QStringLiteral("LGOROWLENGTH ") + QString::number(rowLength));
    }
    for (const QString& h : headerLines)
        line(oneLine(h));
    line(QStringLiteral("NUMBER_OF_FIELDS ") + QString::number(names.size()));
    line(QStringLiteral("BEGIN_DATA_FORMAT"));
    line(names.join(u'\t'));
    line(QStringLiteral("END_DATA_FORMAT"));
    line(QStringLiteral("NUMBER_OF_SETS ") + QString::number(patches));
    line(QStringLiteral("BEGIN_DATA"));
    // Room for the usual row, so that the text is not copied as it grows.
    copy.m_reserve = header.size() +
                     static_cast<qsizetype>(patches) * (32 + 10 * (sourceValues + destValues) + 11 * bands) + 16;

    const QString mask = savingPrecision <= 0
                             ? QStringLiteral("-#")
                             : QStringLiteral("-#.") + QString(std::min(savingPrecision, 12), u'0');
    copy.m_valueMask = mask;
    using Column = QVcolorListText::Column;
    const auto columns = [&copy](SideKind kind, int count) {
        const Column c = kind == SideKind::LCH ? Column::Text : Column::Value;
        copy.m_columns.insert(copy.m_columns.end(), kind == SideKind::Device ? count : 3, c);
    };
    if (includeSource)
        columns(sourceKind, sourceValues);
    if (includeDest)
        columns(destKind, destValues);
    copy.m_columns.insert(copy.m_columns.end(), bands, Column::Spectral);

    std::vector<double>& numbers = copy.m_numbers;
    numbers.reserve(static_cast<std::size_t>(patches) * copy.m_columns.size());
    copy.m_ids.reserve(patches);
    copy.m_names.reserve(patches);
    const auto values = [&](const QVcolor& p, int side, SideKind kind, int count, const QString& space) {
        const std::shared_ptr<nColor> v = side == 0 ? p.source : p.dest;
        switch (kind) {
        case SideKind::Device:
            for (int ch = 1; ch <= count; ++ch)
                numbers.push_back(v ? v->c(ch) : 0.0);
            break;
        case SideKind::Lab:
            numbers.push_back(v ? v->L() : 0.0);
            numbers.push_back(v ? v->a() : 0.0);
            numbers.push_back(v ? v->b() : 0.0);
            break;
        case SideKind::XYZ:
            // On the 0..100 scale, as CGATS files hold XYZ; the reader's
            // list-wide scale rule brings it back to 0..1.
            numbers.push_back(v ? 100.0 * v->X() : 0.0);
            numbers.push_back(v ? 100.0 * v->Y() : 0.0);
            numbers.push_back(v ? 100.0 * v->Z() : 0.0);
            break;
        case SideKind::LCH: {
            const QStringList lch = v ? p.format(side, space, mask, u"\t").split(u'\t') : QStringList();
            for (int k = 0; k < 3; ++k)
                copy.m_texts.append(lch.value(k, QStringLiteral("0")));
            break;
        }
        case SideKind::Unsupported:
            break;
        }
    };
    for (int i = 0; i < patches; ++i) {
        const QVcolor& p = *m_slots[static_cast<std::size_t>(i)];
        copy.m_ids.append(p.sampleID);
        copy.m_names.append(p.name);
        if (includeSource)
            values(p, 0, sourceKind, sourceValues, sourceSpace);
        if (includeDest)
            values(p, 1, destKind, destValues, destSpace);
        if (bands > 0) {
            const std::span<const double> s = p.spec.values();
            for (int b = 0; b < bands; ++b)
                numbers.push_back(static_cast<std::size_t>(b) < s.size() ? s[static_cast<std::size_t>(b)] : 0.0);
        }
    }
    return copy;
}

std::optional<QByteArray> QVcolorListText::text(QString* error) const
{
    const auto fail = [error](const QString& why) -> std::optional<QByteArray> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (!m_error.isEmpty())
        return fail(m_error);

    QString out;
    out.reserve(m_reserve);
    out += m_header;
    const NumberText::Mask valueMask(m_valueMask);
    // With the sign: a mask without one would write a slightly negative
    // reflectance as a positive one.
    const NumberText::Mask spectralMask(u"-#0.0#####");
    // A value the reader would refuse (not finite, or out of its range) is
    // not written: a file the program cannot read back would lose the list.
    qsizetype badPatch = -1;
    std::size_t number = 0;
    qsizetype text = 0;
    for (qsizetype i = 0; i < m_ids.size(); ++i) {
        out += m_ids[i].isEmpty() ? QStringLiteral("A") + QString::number(i) : idField(m_ids[i]);
        out += u'\t';
        appendQuotedField(out, m_names[i]);
        for (const Column column : m_columns) {
            out += u'\t';
            if (column == Column::Text) {
                out += m_texts[text++];
                continue;
            }
            const double v = m_numbers[number++];
            if (!(std::fabs(v) <= MeasurementText::kLargestValue) && badPatch < 0)
                badPatch = i;
            (column == Column::Value ? valueMask : spectralMask).append(out, v);
        }
        out += u'\n';
    }
    if (badPatch >= 0)
        return fail(QStringLiteral("Error: the measurements cannot be written: patch \"%1\" holds a value that is "
                                   "not a number or larger than %2.")
                        .arg(m_names[badPatch])
                        .arg(MeasurementText::kLargestValue));
    out += QStringLiteral("END_DATA\n");
    return out.toUtf8();
}

bool QVcolorList::saveToDisk(const QString& path, bool includeSource, const QString& sourceSpace,
                             bool includeDest, const QString& destSpace, bool includeSpectral, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QString why;
    const std::optional<QByteArray> text =
        measurementText(includeSource, sourceSpace, includeDest, destSpace, includeSpectral, &why);
    if (!text)
        return fail(why);
    const QString fileName = QFileInfo(path).fileName();
    SafeFileWriter file(path);
    if (path.isEmpty() || !file.open() || !file.write(*text) || !file.commit())
        return fail(QStringLiteral("Error: the measurement file \"%1\" could not be written: %2")
                        .arg(fileName, path.isEmpty() ? QStringLiteral("no file name") : file.errorString()));
    name = fileName;
    return true;
}

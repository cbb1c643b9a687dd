// SPDX-License-Identifier: GPL-3.0-or-later
#include "numerics/cSurface.h"

#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/SafeFileWriter.h"
#include "foundation/Numerics.h"
#include "numerics/NumericsError.h"

#include <QTextStream>

#include <cmath>

// Every range and size check of this file ends here. The [[noreturn]] declaration lets a caller go
// on to its reads directly after its check.
void cSurface::ThrowException(const QString& method, const QString& message)
{
    throw NumericsError(QStringLiteral("cSurface"), method, message);
}

double cSurface::point(std::int32_t row, std::int32_t patchIndex) const
{
    // Both bounds are inclusive: row 0..5 (RowA..RowCIEY) and patch 0..pointNum0(). An empty slice
    // has pointNum0() of -1, so it rejects every index.
    if (row < 0 || row > 5 || patchIndex < 0 || patchIndex > pointNum0())
        ThrowException(QStringLiteral("point"), QStringLiteral("Index out of range!"));
    return patch(patchIndex)[static_cast<std::size_t>(row)];
}

double cSurface::pointValxy(std::int32_t row, std::int32_t x, std::int32_t y) const
{
    // y has no upper bound of its own; x + 5 * y <= pointNum0() limits it. For example, x = 2, y =
    // 2 reads patch 12.
    if (row < 0 || row > 5 || x < 0 || x > 4 || y < 0 || x + 5 * y > pointNum0())
        ThrowException(QStringLiteral("pointValxy"), QStringLiteral("Index out of range!"));
    return patch(x + 5 * y)[static_cast<std::size_t>(row)];
}

void cSurface::addPoint(double a, double b, double C, double M, double Y, double cieY)
{
    m_points.push_back({a, b, C, M, Y, cieY});
}

void cSurface::averageABvalues(const cSurface& first, const cSurface& second)
{
    // Only this slice's size is checked against the arguments. Larger argument slices pass, and
    // their extra patches are ignored. Patches are matched by index: a* of 10, 12 and 14 gives 12.
    if (first.pointNum0() < pointNum0() || second.pointNum0() < pointNum0())
        ThrowException(QStringLiteral("averageABvalues"), QStringLiteral("Slices differ in size!"));
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        for (std::size_t row : {std::size_t{RowA}, std::size_t{RowB}})
            m_points[i][row] = (first.m_points[i][row] + m_points[i][row] + second.m_points[i][row]) / 3;
    }
}

void cSurface::averageCMYvalues(const cSurface& first, const cSurface& second)
{
    // The same size rule as averageABvalues applies, for rows C, M and Y. a*, b* and CIE Y stay as
    // they are.
    if (first.pointNum0() < pointNum0() || second.pointNum0() < pointNum0())
        ThrowException(QStringLiteral("averageCMYvalues"), QStringLiteral("Slices differ in size!"));
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        for (std::size_t row : {std::size_t{RowC}, std::size_t{RowM}, std::size_t{RowY}})
            m_points[i][row] = (first.m_points[i][row] + m_points[i][row] + second.m_points[i][row]) / 3;
    }
}

double cSurface::avgLvalue() const
{
    // pointNum0() < 24 means patch 24, the last corner read below, is not there.
    if (pointNum0() < 24)
        ThrowException(QStringLiteral("avgLvalue"), QStringLiteral("Slice has fewer than 25 patches!"));
    const double m = (patch(0)[RowCIEY] + patch(4)[RowCIEY] + patch(20)[RowCIEY] + patch(24)[RowCIEY]) / 4;
    return Numerics::YasLstar(m);
}

void cSurface::clearAllPoints()
{
    m_points.clear();
}

void cSurface::correctSlice(std::int32_t centerPatchIndex, double a, double b, double M, double Y,
                            double cieY)
{
    // The index may equal pointNum0(). On an empty slice every index fails here, and only the log
    // records it.
    if (centerPatchIndex < 0 || centerPatchIndex > pointNum0()) {
        App::debugLog(QStringLiteral("Tonvale: Error specifying centerPatchIndex in sliceCorrection: ") +
                      NumberText::toText(centerPatchIndex));
        return;
    }
    // The differences are taken once, so every patch moves by the same amounts.
    const Point& centre = patch(centerPatchIndex);
    // Example: a centre a* of 2.0 and a requested a of 0.0 give dA = -2.0. Every patch's a* then
    // falls by 2.0, and the centre lands exactly on the request.
    const double dA = a - centre[RowA];
    const double dB = b - centre[RowB];
    const double dM = M - centre[RowM];
    const double dY = Y - centre[RowY];
    const double dCieY = cieY - centre[RowCIEY];
    for (Point& p : m_points) {
        p[RowA] = dA + p[RowA];
        p[RowB] = dB + p[RowB];
        p[RowM] = dM + p[RowM];
        p[RowY] = dY + p[RowY];
        p[RowCIEY] = dCieY + p[RowCIEY];
    }
}

void cSurface::createVirtualSlice(const cSurface& lower, const cSurface& upper, double cyanLevel)
{
    // Only an upper with fewer patches than lower is refused. Upper's extra patches are never
    // read, since the loop counts lower's.
    if (upper.pointNum0() < lower.pointNum0())
        ThrowException(QStringLiteral("createVirtualSlice"), QStringLiteral("Slices differ in size!"));
    cyan = cyanLevel;
    // cyan is already set at this return, so an empty lower still records the level but appends no
    // patches.
    if (lower.m_points.empty())
        return;
    const double lowerC = lower.patch(0)[RowC];
    // The cyan levels come from patch 0 of each slice. Lower C 100, upper C 150 and cyanLevel 120
    // give f = 0.4; cyanLevel 200 gives f = 2, which extrapolates beyond upper.
    const double span = upper.patch(0)[RowC] - lowerC;
    // Two slices of one level: no direction to interpolate in; keep lower.
    const double f = span == 0.0 ? 0.0 : (cyanLevel - lowerC) / span;
    // Appending to ourselves while reading `lower` would move its storage.
    const std::vector<Point> lowerPoints = lower.m_points;
    const std::vector<Point> upperPoints = upper.m_points;
    for (std::size_t i = 0; i < lowerPoints.size(); ++i) {
        const Point& lo = lowerPoints[i];
        const Point& up = upperPoints[i];
        const auto v = [&](std::size_t row) { return lo[row] + f * (up[row] - lo[row]); };
        addPoint(v(RowA), v(RowB), cyanLevel, v(RowM), v(RowY), v(RowCIEY));
    }
}

double cSurface::hueAngle(double x, double y)
{
    // std::atan2 scaled to degrees lies in (-180, 180], and negative angles wrap: (0, -1) gives
    // -90 and then 270.
    const double d = std::atan2(y, x) * 180 / Numerics::kPi;
    return d < 0 ? d + 360 : d;
}

void cSurface::writeSlice(QTextStream* stream, const QString& prefix) const
{
    if (!stream)
        return;
    const QChar tab(u'\t');
    const std::int32_t n = pointNum0();
    // C, M and Y are stored on 0..255, so dividing by 2.55 gives percent (255 becomes 100). K is
    // always written as 0, and L* is derived from CIE Y.
    for (std::int32_t i = 0; i <= n; ++i) {
        const Point& p = patch(i);
        *stream << prefix << NumberText::toText(i) << tab << NumberText::toText(p[RowC] / 2.55) << tab
                << NumberText::toText(p[RowM] / 2.55) << tab << NumberText::toText(p[RowY] / 2.55) << tab
                << u'0' << tab << NumberText::toText(Numerics::YasLstar(p[RowCIEY])) << tab
                << NumberText::toText(p[RowA]) << tab << NumberText::toText(p[RowB]) << u'\n';
    }
}

void cSurface::writeRawSlices(QTextStream& stream, const std::vector<const cSurface*>& slices)
{
    stream << "begin_data_format\n"
           << "sample_id\tCMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tlab_L\tlab_a\tlab_b\n"
           << "end_data_format\n"
           << "begin_data\n";
    for (std::size_t k = 0; k < slices.size(); ++k) {
        if (!slices[k])
            continue;
        // The letter follows the slice's position in the list. 65 + k is 'A' for k = 0, so the
        // second slice gets "BBB". A skipped null slice still uses up its letter.
        const QString prefix(3, QChar(static_cast<char16_t>(65 + k)));
        slices[k]->writeSlice(&stream, prefix);
    }
    stream << "end_data\n";
}

bool cSurface::saveRawSlices(const QString& path, const std::vector<const cSurface*>& slices, QString* error)
{
    SafeFileWriter file(path);
    if (!file.open()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QTextStream stream(file.device());
    writeRawSlices(stream, slices);
    // flush moves buffered text into the device before the status is read and before commit, so a
    // write error in that text is seen here.
    stream.flush();
    // A stream error skips commit. Both kinds of failure report the writer's errorString().
    if (stream.status() != QTextStream::Ok || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

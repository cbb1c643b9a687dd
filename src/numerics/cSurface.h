// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "numerics/SliceMethod.h"

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <vector>

class QTextStream;

// How a neutral-point lookup of a slice ended. Anything but Ok means that
// no output was written: the caller's values are as it passed them, and the
// caller logs sliceLookupStatusText().
enum class SliceLookupStatus {
    Ok,
    TooFewPatches,       // the method needs patches the slice does not hold
    NoEnclosingSpokes,   // pinwheel: no pair of spokes encloses the request
    NoChordIntersection, // pinwheel: the request's ray misses the chord
    NotFinite,           // the result would be infinite or not a number
};

QString sliceLookupStatusText(SliceLookupStatus status);

// One 5x5 gray-balance slice of a P2P target at one cyan level: for every
// patch its a*, b*, C, M, Y (device values on 0..255) and CIE Y (relative
// luminance, white 1). Patch i lies at column x = i mod 5, row y = i div 5;
// patch 12 is the centre, 0, 4, 20 and 24 are the corners.
//
// `lookup` finds the C, M, Y and CIE Y that print a requested a*, b* on the
// slice by one of six methods (SliceMethod). Outputs are never
// clamped or rounded; an output a method does not write keeps the caller's
// value (the pinwheel method writes M, Y and CIE Y only).
//
// Errors: reading a patch outside the table, and operations that need
// patches the slice (or an argument slice) does not hold, raise
// NumericsError ("[cSurface:" + method + "] ...") before anything changes.
// Lookups raise nothing: they report through SliceLookupStatus.
//
// One thread at a time; no locking.
class cSurface
{
public:
    enum Row { RowA = 0, RowB = 1, RowC = 2, RowM = 3, RowY = 4, RowCIEY = 5 };
    using Point = std::array<double, 6>; // a*, b*, C, M, Y, CIE Y

    // L* of the slice as avgLvalue gives it; set by whoever builds a
    // measured slice, read by nothing here.
    double averagedLvalue = 0.0;
    // The pinwheel method uses 3x3 block means instead of single patches.
    bool avgPinwheel = false;
    // Notes on the slice; the "halfAverage" lookup appends to them.
    QString comments;
    // The slice's cyan level on 0..255.
    double cyan = 0.0;
    bool useSlice = true;

    // Index of the last patch; -1 for an empty slice.
    std::int32_t pointNum0() const { return static_cast<std::int32_t>(m_points.size()) - 1; }
    // points(row, patch) of the table.
    double point(std::int32_t row, std::int32_t patch) const;
    // The value of a row at grid position (x, y): point(row, x + 5 * y).
    double pointValxy(std::int32_t row, std::int32_t x, std::int32_t y) const;

    // Appends one patch.
    void addPoint(double a, double b, double C, double M, double Y, double cieY);
    // a* and b* of every patch become the means over first, this and second.
    void averageABvalues(const cSurface& first, const cSurface& second);
    // C, M and Y of every patch become the means over first, this and second.
    void averageCMYvalues(const cSurface& first, const cSurface& second);
    // L* of the mean CIE Y of the four corner patches.
    double avgLvalue() const;
    void clearAllPoints();
    // Moves every patch by the same a*, b*, M, Y and CIE Y differences so
    // that the centre patch takes the given values (C stays). An index
    // outside the slice is logged and changes nothing.
    void correctSlice(std::int32_t centerPatchIndex, double a, double b, double M, double Y, double cieY);
    // Sets `cyan` and appends the patches of the slice interpolated (or
    // extrapolated) linearly at that cyan level between lower and upper,
    // judged by the C of their patch 0. Two slices of the same level give
    // lower's values.
    void createVirtualSlice(const cSurface& lower, const cSurface& upper, double cyanLevel);
    // Direction of (x, y) in degrees, 0 <= angle < 360; (0, 0) gives 0.
    static double hueAngle(double x, double y);

    // The neutral point by `method`. Pinwheel leaves C as the caller passed
    // it (avgPinwheel chooses its blocks); the others write all four.
    [[nodiscard]] SliceLookupStatus lookup(SliceMethod method, double a, double b, double& C, double& M,
                                           double& Y, double& cieY);

    // One tab-separated line per patch: prefix + index, C, M and Y as
    // percentages, 0 for K, the L* of CIE Y, a*, b*. Nothing when the stream
    // is null.
    void writeSlice(QTextStream* stream, const QString& prefix) const;

    // The raw-slice text file: the data-format header, then every slice's
    // lines with the prefixes "AAA", "BBB", ... in the order given.
    static void writeRawSlices(QTextStream& stream, const std::vector<const cSurface*>& slices);
    // The same written to a file as a whole (SafeFileWriter); false with a
    // message in *error when it could not be written (an old file stays).
    static bool saveRawSlices(const QString& path, const std::vector<const cSurface*>& slices,
                              QString* error = nullptr);

private:
    struct Outputs
    {
        double C, M, Y, cieY;
    };

    const Point& patch(std::int32_t index) const { return m_points[static_cast<std::size_t>(index)]; }
    [[noreturn]] static void ThrowException(const QString& method, const QString& message);

    SliceLookupStatus cornerLookup(const std::array<std::int32_t, 4>& corners, double a, double b,
                                   Outputs& out) const;
    SliceLookupStatus closestLookup(double a, double b, Outputs& out) const;
    SliceLookupStatus halfAverageLookup(double a, double b, Outputs& out);
    SliceLookupStatus quadsLookup(double a, double b, Outputs& out) const;
    // Writes only out.M, out.Y and out.cieY.
    SliceLookupStatus pinwheelLookup(double a, double b, Outputs& out) const;

    std::vector<Point> m_points;
};

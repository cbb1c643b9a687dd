// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/RGBColor.h"

#include <QLine>
#include <QList>
#include <QString>
#include <QStringView>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class cColorDefRecord;
class nColor3;
class QVcolor;

// One curve, in one of two forms (a curve normally uses one of them):
//
// - A tone curve: control points (x, y) in the order they were added, each
//   optionally with the patch it came from, and a working curve of 256
//   samples evenly spaced from the first to the last control x (exactly 256
//   control points are taken over as they stand). The working curve is
//   rebuilt on the first read after a change and looked up by piecewise-linear
//   interpolation with flat ends; points need not be sorted.
// - A sampled curve, chiefly a spectrum: curveArray1D, element i at
//   initialValue + i * spacing (spectra: 380 nm + 10 nm * i; density filters:
//   340 nm + 10 nm * i). Spectral operations pair values by index.
//
// Curves are shared by reference (std::shared_ptr); copies are made only by
// clone() and clone2D(). Reads of the working curve may rebuild it, so a
// curve that is being changed belongs to one thread; a curve whose working
// curve is up to date (after prepare() or any read of it) can be looked up
// from several threads at once.
//
// Index errors throw std::out_of_range and change nothing. The transformations
// never divide by zero: the cases that would (a zero paper maximum, an
// adaptation without a span, a cusp at 255, zero-width segments) are guarded
// and logged.
class cCurve
{
public:
    // --- display attributes and parameters ---------------------------------
    std::vector<double> curveArray1D;
    RGBColor curvePlotColor{0, 0, 0};
    std::int32_t curveType = 0; // 3 for a curve made from a built-in table name
    double cyanCusp = 0.0;      // 0..255: where multiplyCurveWithReference fades out
    QString GRACoLcurveType;    // "K" or "CMY" after loadGRACoLControlCurve
    double initialValue = 0.0;
    QString name;
    double scaledMinimum = 0.0;
    double scaleFactor = 1.0;
    bool smoothGray = true;
    double spacing = 0.0;
    QString XaxisName;
    double Yat50 = 0.0;
    QString YaxisName;

    cCurve() = default;
    // A built-in colorimetric table: "2x", "2y", "2z", "10x", "10y", "10z",
    // "D50", "D65", "weighted10x", "weighted10y", "weighted10z" (any letter
    // case); 41 values from 380 nm. Any other name loads nothing. Either way
    // curveType = 3, initialValue = 380, spacing = 10.
    explicit cCurve(QStringView tableName);
    virtual ~cCurve() = default;
    cCurve(const cCurve&) = delete;
    cCurve& operator=(const cCurve&) = delete;

    // --- control points ------------------------------------------------------
    virtual void appendControlPoint(double x, double y);
    virtual void appendControlPoint(double x, double y, std::shared_ptr<QVcolor> patch);
    // axis 0 = x, 1 = y.
    double controlCurveArray2D(int axis, int index) const;
    void setControlCurveArray2D(int axis, int index, double value);
    // The patch given with control point `index`; nullptr past the last one.
    std::shared_ptr<QVcolor> controlCurveColorN0(int index) const;
    int controlCurve2DpointNum0() const { return static_cast<int>(m_cx.size()) - 1; }
    virtual bool empty() const { return m_cx.empty(); }
    // Interpolated value on the control points; with interpolateX the answer
    // between the ends is x itself. An empty curve answers -1.
    virtual double lookupControl(double x, bool interpolateX);
    virtual double maxValControl(int axis);
    virtual double minValControl(int axis);

    // --- working curve -------------------------------------------------------
    virtual int curve2DpointNum0();
    double curveArray2D(int axis, int index);
    // Writes a working-curve value and marks the curve for rebuilding.
    void setCurveArray2D(int axis, int index, double value);
    // Interpolated value with flat ends; -1 for a curve without points.
    virtual double lookup(double x);
    virtual double maxVal(int axis);
    virtual double minVal(int axis);
    // The y of the point the latest extreme search (or lookup) found.
    double maxLookup() const { return m_maxLookup.load(std::memory_order_relaxed); }
    double minLookup() const { return m_minLookup.load(std::memory_order_relaxed); }
    // Builds the working curve now when it is out of date, so the curve can
    // be shared with other threads for lookups.
    void prepare();

    double item(int index) const;

    // --- whole curve ---------------------------------------------------------
    void clearCurve();
    // A plain curve with curveType, initialValue, spacing, name and the
    // sampled values; no control points.
    std::shared_ptr<cCurve> clone() const;
    // A plain curve with name and the control points (no patches, no samples).
    std::shared_ptr<cCurve> clone2D() const;

    // --- transformations -----------------------------------------------------
    // Working points (x, y) become control points (y, x), in order.
    std::shared_ptr<cCurve> createReverseCurve();
    // Composition: this curve, then `other`.
    std::shared_ptr<cCurve> operator_add(cCurve& other);
    // Working points (x, y + bump(x)); named "bumped " + bump's name.
    std::shared_ptr<cCurve> applyBumpCurve(cCurve& bump);
    std::shared_ptr<cCurve> multiplyCurveWithReference(cCurve& sample, cCurve& reference);
    // Bends a reference tone curve of 256 control points so that its darkest
    // point meets the measured curve's; the working curve holds the result.
    void calcGRACoLrefCurve(cCurve* imCurve);
    // Control y += x, then the working curve is rebuilt.
    void dotGain2absolute();
    // Scales one control row so its largest value becomes 1. False, and
    // nothing changed, when that largest value is not positive.
    bool scaleControlToPaper(int axis);
    // Makes the control y fall strictly from 1 at the first point to the last
    // point by replacing reversals with straight lines. False (with the reason
    // in *error) when the reversals cannot be fixed.
    bool checkForReversals(QString* error = nullptr);

    // --- text forms and resource curves -------------------------------------
    // Each value as "#0.0#####" followed by a TAB.
    QString asRawString() const;
    // Count, TAB, "380", TAB, "10", then TAB and each value as "#0.0#####".
    QString asLDspec() const;
    // Replaces curveArray1D with the TAB-separated fields firstField ...
    // firstField + fieldCount - 1 (numbered from 1) of `text`, each divided
    // by `divisor`; data starting above 380 nm gets leading zeros so element 0
    // stays 380 nm; padded with zeros to 36 values. The divisor is used as
    // given: whether data are percentages is decided once for a whole list.
    // False, and the curve unchanged, when a field is missing or not a number,
    // the start is not 380 ... 780 nm in 10 nm steps, the data would pass
    // 780 nm, or the divisor is not positive.
    bool defineFromString(QStringView text, int firstField, int fieldCount, int startNm, double divisor);
    // Line segments of a line graph of the sampled values in a width x height
    // box (largest value, at least 1, on the top edge).
    QList<QLine> drawCurveLines(int width, int height) const;
    // Resource tone curves. Each returns false, reports the resource once and
    // changes nothing when the kind is unknown or the resource is missing or
    // malformed.
    bool load(QStringView kind);                   // "MY2C", "C2MY": 25 points
    bool loadGRACoLControlCurve(QStringView kind); // "K", "CMY": 256 points
    bool loadISOTVICurve(QStringView letter);      // "A" ... "F": 256 points

    // --- spectral colorimetry and density ------------------------------------
    // XYZ under the D50 weighting factors into the patch's destination value,
    // then L*a*b* relative to the white of the same weights (a perfect
    // reflector gives exactly 100, 0, 0). False when the patch has no
    // destination value or the spectrum has no values.
    bool calcCIEreflective(const cColorDefRecord& record, QVcolor& patch);
    // An emitting source under the record's observer, Y = 1, then L*a*b*
    // relative to the record's white point.
    bool calcCIEilluminant(const cColorDefRecord& record, QVcolor& patch);
    // The same with the 2 or 10 degree observer into `target` (XYZ only).
    bool calcCIEilluminant(int observer, nColor3& target);
    // Status T (type 1) density of channel 0 (red filter), 1 red, 2 green,
    // 3 blue. NaN for any other type or channel, or a sample of fewer than 35
    // values (380 ... 720 nm).
    double asDensity(int type, int channel) const;

    // --- built-in density filters ----------------------------------------------
    // 39 values from 340 nm: Status T or E filter 1 (red), 2 (green), 3 (blue);
    // another number leaves 39 zeros on an empty curve and keeps the values of a
    // curve that had 39 already.
    void loadStatusT(int filter);
    void loadStatusE(int filter);
    void loadISOdens();

protected:
    // Builds the working curve from the control points: 256 samples of this
    // class's own lookupControl(x, false) (an override of lookupControl does
    // not enter), or the 256 control points themselves.
    void calcCurve();
    void appendCurvePoint(double x, double y);
    void setMaxLookup(double v) { m_maxLookup.store(v, std::memory_order_relaxed); }
    void setMinLookup(double v) { m_minLookup.store(v, std::memory_order_relaxed); }

private:
    // What a lookup needs of a row of points: the largest and smallest x with
    // the y of the first point that has each (as maxVal(0) and minVal(0) find
    // them), and whether x never falls, or never rises, from point to point.
    // On such an ordered row the first segment that brackets x is found where
    // an even spacing puts it, through the segment starts of an unevenly
    // spaced working curve, or by bisection; on any other row by a scan from
    // the first point.
    struct PointIndex
    {
        enum class Order { Unordered, Rising, Falling };
        double hiX, hiY, loX, loY;
        bool hiFound, loFound;
        Order order;
        double pointsPerX; // (number of points - 1) / (hiX - loX)
    };
    static PointIndex indexPoints(const std::vector<double>& xs, const std::vector<double>& ys);
    double interpolate(const std::vector<double>& xs, const std::vector<double>& ys, const PointIndex& index,
                       double x, bool interpolateX);
    void ensureCurrent();
    void reserveControlPoints(std::size_t n)
    {
        m_cx.reserve(n);
        m_cy.reserve(n);
    }
    // Every writer that leaves the working curve current (m_dirty false) calls
    // it, so that lookups on a current curve only read.
    void indexWorkingCurve();
    // The segment of the ordered working curve that holds x, loX < x < hiX.
    std::size_t workingSegment(double x) const;

    std::vector<double> m_cx, m_cy; // control points
    std::vector<std::shared_ptr<QVcolor>> m_colors;
    std::vector<double> m_wx, m_wy; // working curve
    bool m_dirty = true;
    PointIndex m_index{}; // of the working curve; valid while m_dirty is false
    // For an unevenly spaced ordered working curve (a reversed tone curve),
    // per quarter of a unit of the even grid that a lookup maps x onto: the
    // last point that lies on an earlier quarter, so that a lookup starts
    // beside its segment instead of bisecting. Entry k + 1 bounds the search
    // from above. Empty for any other curve.
    std::unique_ptr<std::uint16_t[]> m_segmentStarts;
    std::atomic<double> m_maxLookup{0.0};
    std::atomic<double> m_minLookup{0.0};
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "pressmatch/MarovelCurve.h"

#include "foundation/UserMessages.h"

#include <cmath>

namespace {

// a, b, c of the quadratic a m^2 + b m + c at 10 % and at 75 % input, one
// row per series A ... H.
struct SeriesShape
{
    double a10, b10, c10;
    double a75, b75, c75;
};

// Row r holds series r + 1, so A is row 0. For example, series 1 with m = 0.5 gives v10 =
// 0.1296·0.25 + 0.1967·0.5 + 0.0168 = 0.14755.
constexpr std::array<SeriesShape, 8> kSeries{{
    {0.1296, 0.1967, 0.0168, -0.2889, 1.3322, 0.1046},
    {0.1556, 0.1611, 0.0146, -0.3407, 1.3519, 0.1193},
    {0.1852, 0.1204, 0.0135, -0.3852, 1.363, 0.1358},
    {0.2148, 0.0796, 0.0125, -0.4296, 1.3741, 0.1524},
    {0.2444, 0.0389, 0.0114, -0.5037, 1.4126, 0.1646},
    {0.2667, 0.0067, 0.008, -0.5333, 1.4133, 0.1817},
    {0.2963, -0.0341, 0.007, -0.5778, 1.4244, 0.1982},
    {0.3259, -0.0748, 0.0059, -0.6222, 1.4356, 0.2149},
}};

constexpr SeriesShape kNoShape{0.0, 0.0, 0.0, 0.0, 0.0, 0.0};

const SeriesShape& shapeOf(std::int32_t series)
{
    // The range is checked before the index is converted to unsigned. Series 0 or 9 falls through
    // to kNoShape.
    if (series >= 1 && series <= static_cast<std::int32_t>(kSeries.size()))
        return kSeries[static_cast<std::size_t>(series - 1)];
    return kNoShape;
}

double quadratic(double a, double b, double c, double m)
{
    return ((a * std::pow(m, 2)) + (b * m)) + c;
}

} // namespace

cMarovelCurve::cMarovelCurve(double magnitude, std::int32_t series)
{
    // Order 4 means five coefficients, one for each of the five standard points.
    myPolynomial = std::make_unique<cPolynomial>(4);
    const std::optional<StdPoints> points = generateStdPoints(magnitude, series);
    // A curve that cannot be fitted keeps no polynomial rather than one
    // that was never derived: its lookups then answer 0.0 without a message.
    if (!points || !myPolynomial->derivePolynomial((*points)[0], (*points)[1]))
        myPolynomial.reset();
}

std::optional<cMarovelCurve::StdPoints> cMarovelCurve::generateStdPoints(double magnitude,
                                                                         std::int32_t series)
{
    // The test is written negated so that NaN also fails, since every comparison with NaN is
    // false.
    if (!(magnitude >= 0.0 && magnitude <= 1.0)) {
        UserMessages::show(QStringLiteral("Assertion: Marovel magnitude must be between 0.0 and 1.0"),
                           UserMessages::Kind::Stop);
        return std::nullopt;
    }
    // Both members are stored before the points are built, because calc10pcDerivation and
    // calc75pcDerivation read them rather than taking arguments.
    this->magnitude = magnitude;
    this->series = series;
    return StdPoints{{{0.0, 0.1, 0.5, 0.75, 1.0},
                      {0.0, calc10pcDerivation(), this->magnitude, calc75pcDerivation(), 1.0}}};
}

double cMarovelCurve::calc10pcDerivation() const
{
    const SeriesShape& s = shapeOf(series);
    return quadratic(s.a10, s.b10, s.c10, magnitude);
}

double cMarovelCurve::calc75pcDerivation() const
{
    const SeriesShape& s = shapeOf(series);
    return quadratic(s.a75, s.b75, s.c75, magnitude);
}

double cMarovelCurve::lookup(double value)
{
    if (!myPolynomial)
        return 0.0;
    // The input is scaled to a fraction and the result back to 0 ... 255. The fit passes exactly
    // through (0.5, magnitude), so with magnitude 0.4, lookup(127.5) = 255·0.4 = 102.
    return 255.0 * myPolynomial->evaluate(value / 255.0);
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The exact polynomial fit: known polynomials come back, the fit passes
// through its points, and bad point sets are refused without a division by
// zero.
#include "pressmatch/Polynomial.h"

#include "support/RecordingUserMessages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Horner evaluation with the highest power first. For {3, -2, 5} at x = 2: (3 * 2 - 2) * 2 + 5 =
// 13.
double evalHighestFirst(const std::vector<double>& c, double x)
{
    double y = 0.0;
    for (double k : c)
        y = y * x + k;
    return y;
}

} // namespace

TEST(Polynomial, fitRecoversKnownPolynomials)
{
    struct Case
    {
        std::vector<double> coefficients; // highest power first
        std::vector<double> xs;           // points beyond order + 1 are ignored
    };
    const Case cases[] = {
        {{2.0, -3.0, 0.5, 1.0, -0.25}, {-1.0, 0.0, 0.5, 2.0, 3.0}},
        {{-0.75, 0.0, 4.0, 0.0, 1.0}, {1.0, 0.9, -0.2, 0.3, 0.0, 10.0}},
        {{3.0, -2.0, 5.0}, {1.0, 2.0, 4.0}},
        {{0.5, 2.0}, {-2.0, 6.0}},
        {{7.0}, {3.0}},
    };
    for (const Case& c : cases) {
        // The fit's order is one less than the coefficient count, so it uses the first order + 1
        // points.
        const auto order = static_cast<std::int32_t>(c.coefficients.size()) - 1;
        SCOPED_TRACE(order);
        std::vector<double> ys;
        for (double x : c.xs)
            ys.push_back(evalHighestFirst(c.coefficients, x));
        // The surplus point gets a wild output. Recovering the coefficients anyway shows that
        // points past order + 1 are not used.
        if (c.xs.size() > c.coefficients.size())
            ys.back() = 1e6; // a point past the fit's own must not count

        cPolynomial p(order);
        EXPECT_FALSE(p.derived);
        ASSERT_TRUE(p.derivePolynomial(c.xs, ys));
        EXPECT_TRUE(p.derived);
        ASSERT_EQ(p.coefficients.size(), c.coefficients.size());
        for (std::size_t k = 0; k < c.coefficients.size(); ++k)
            EXPECT_NEAR(p.coefficients[k], c.coefficients[k], 1e-11) << "coefficient " << k;
        // The tolerance grows with the size of the output, so large values are compared
        // relatively.
        for (std::size_t i = 0; i <= static_cast<std::size_t>(order); ++i)
            EXPECT_NEAR(p.evaluate(c.xs[i]), ys[i], 1e-11 * (1.0 + std::abs(ys[i]))) << "point " << i;
    }
}

TEST(Polynomial, fitThroughPressMatchingPoints)
{
    // D50's five points. Coefficients from the exact rational solution of the
    // Vandermonde system.
    const std::vector<double> xs{0.0, 0.1, 0.5, 0.75, 1.0};
    const std::vector<double> ys{0.0, 0.106, 0.5, 0.73205, 1.0};
    cPolynomial p(4);
    // The outputs at 0.1 and 0.75 are D50's 10 % and 75 % values from the dictionary test.
    ASSERT_TRUE(p.derivePolynomial(xs, ys));
    const double exact[] = {1622.0 / 4875.0, -17827.0 / 48750.0, -253.0 / 7500.0, 104003.0 / 97500.0, 0.0};
    for (std::size_t k = 0; k < 5; ++k)
        EXPECT_NEAR(p.coefficients[k], exact[k], 1e-12) << k;
    // Row x = 0 of the system reduces to constant = 0, so the check is exact rather than near.
    EXPECT_EQ(p.coefficients[4], 0.0); // the point (0, 0) makes the constant exactly 0
    EXPECT_EQ(p.evaluate(0.0), p.coefficients[4]);
    EXPECT_NEAR(p.evaluate(1.0), 1.0, 1e-13);
}

TEST(Polynomial, derivingAgainReplacesTheFit)
{
    cPolynomial p(2);
    ASSERT_TRUE(p.derivePolynomial(std::vector{0.0, 1.0, 2.0}, std::vector{1.0, 3.0, 9.0}));  // 2x^2 + 1
    // The second fit fully replaces the first: 0, -1, 0 at 0, 1, 2 gives x^2 - 2x, with no trace
    // of 2x^2 + 1.
    ASSERT_TRUE(p.derivePolynomial(std::vector{0.0, 1.0, 2.0}, std::vector{0.0, -1.0, 0.0})); // x^2 - 2x
    EXPECT_NEAR(p.coefficients[0], 1.0, 1e-14);
    EXPECT_NEAR(p.coefficients[1], -2.0, 1e-14);
    EXPECT_NEAR(p.coefficients[2], 0.0, 1e-14);
}

TEST(Polynomial, refusesPointsItCannotFit)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* what;
        std::vector<double> xs, ys;
    };
    // Order 4 needs exactly five distinct finite inputs and five outputs. Each case here breaks
    // one of these, or makes the determinant overflow at spacings of 1e100.
    const Case cases[] = {
        {"two equal inputs", {0.0, 0.1, 0.5, 0.5, 1.0}, {0.0, 0.1, 0.5, 0.6, 1.0}},
        {"equal first and last inputs", {1.0, 0.1, 0.5, 0.75, 1.0}, {0.0, 0.1, 0.5, 0.6, 1.0}},
        {"four points", {0.0, 0.1, 0.5, 1.0}, {0.0, 0.1, 0.5, 1.0}},
        {"four outputs", {0.0, 0.1, 0.5, 0.75, 1.0}, {0.0, 0.1, 0.5, 1.0}},
        {"no points", {}, {}},
        {"input not a number", {0.0, 0.1, nan, 0.75, 1.0}, {0.0, 0.1, 0.5, 0.6, 1.0}},
        {"infinite output", {0.0, 0.1, 0.5, 0.75, 1.0}, {0.0, inf, 0.5, 0.6, 1.0}},
        {"inputs too far apart for the determinant", {0.0, 1e100, 2e100, 3e100, 4e100}, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        cPolynomial p(4);
        // A refusal leaves the polynomial underived with its initial coefficients of five 1.0s,
        // and reports exactly one message starting with "Assertion: ".
        EXPECT_FALSE(p.derivePolynomial(c.xs, c.ys));
        EXPECT_FALSE(p.derived);
        EXPECT_EQ(p.coefficients, std::vector<double>(5, 1.0));
        ASSERT_EQ(messages.messageTexts().size(), 1);
        EXPECT_TRUE(messages.messageTexts()[0].startsWith(QStringLiteral("Assertion: ")));
    }
}

TEST(Polynomial, evaluatingWithoutAFitAndBadOrders)
{
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    cPolynomial p(4);
    EXPECT_EQ(p.coefficients, std::vector<double>(5, 1.0));
    // Evaluating before a fit returns 0 and reports once.
    EXPECT_EQ(p.evaluate(0.5), 0.0);
    EXPECT_EQ(
        messages.messageTexts(),
        QStringList{QStringLiteral("Assertion: unable to evaluate polynomial without first deriving it.")});

    messages.clear();
    // Orders of -1 and kMaxOrder + 1 are each refused with one message, leaving order 4 and its
    // five coefficients unchanged.
    p.setOrder(-1);
    p.setOrder(cPolynomial::kMaxOrder + 1);
    EXPECT_EQ(messages.messageTexts().size(), 2);
    EXPECT_EQ(p.order(), 4);
    EXPECT_EQ(p.coefficients.size(), 5u);
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The small matrix: determinants against closed forms and hand computation,
// Cramer's rule on a hand-solved system, and its refusals.
#include "pressmatch/QVmatrix.h"

#include "support/RecordingUserMessages.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Rows x^(n-1) ... x, 1: the system matrix of an exact polynomial fit.
cQVmatrix vandermonde(const std::vector<double>& xs)
{
    const auto n = static_cast<std::int32_t>(xs.size());
    cQVmatrix a(n, n);
    for (std::int32_t i = 0; i < n; ++i) {
        std::vector<double> row;
        for (std::int32_t k = n - 1; k >= 0; --k)
            row.push_back(std::pow(xs[static_cast<std::size_t>(i)], k));
        a.loadRow(i + 1, row);
    }
    return a;
}

// 2x + y - z = 8, -3x - y + 2z = -11, -2x + y + 2z = -3: x = 2, y = 3, z = -1
// and det = -1, by hand.
cQVmatrix handSystem()
{
    cQVmatrix a(3, 3);
    a.loadRow(1, std::array{2.0, 1.0, -1.0});
    a.loadRow(2, std::array{-3.0, -1.0, 2.0});
    a.loadRow(3, std::array{-2.0, 1.0, 2.0});
    return a;
}

} // namespace

TEST(QVmatrix, determinantsOfKnownMatrices)
{
    cQVmatrix two(2, 2); // rows (1 2) and (3 4)
    two.m(0, 0) = 1;
    two.m(1, 0) = 2;
    two.m(0, 1) = 3;
    two.m(1, 1) = 4;
    EXPECT_EQ(two.determinant(), -2.0);
    EXPECT_EQ(handSystem().determinant(), -1.0);

    cQVmatrix one(1, 1);
    one.m(0, 0) = -7.5;
    EXPECT_EQ(one.determinant(), -7.5);

    // A Vandermonde determinant is the product of (x_j - x_i), i < j; with
    // the highest power first, the column reversal (n(n-1)/2 swaps) keeps the
    // sign for orders 4, 5 and 8 and flips it for orders 2, 3, 6 and 7.
    struct Case
    {
        std::vector<double> xs;
        double expected;
    };
    const Case cases[] = {
        {{-1, 0, 2, 3}, 72.0},                       // 1 * 3 * 4 * 2 * 3 * 1
        {{1, 2, 3, 4, 5}, 288.0},                    // 1! 2! 3! 4!
        {{0, 0.1, 0.5, 0.75, 1}, 351.0 / 1280000.0}, // 0.00027421875
        {{0, 1, 2, 3, 4, 5, 6, 7}, 125411328000.0},  // 1! ... 7!
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xs.size());
        EXPECT_NEAR(vandermonde(c.xs).determinant(), c.expected, std::abs(c.expected) * 1e-12);
    }
    EXPECT_EQ(vandermonde({0, 1, 2}).determinant(), -2.0); // odd reversal: -(1 * 2 * 1)
}

TEST(QVmatrix, determinantOutsideItsRange)
{
    EXPECT_EQ(cQVmatrix(3, 2).determinant(), std::numeric_limits<double>::infinity());

    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);
    EXPECT_TRUE(std::isnan(cQVmatrix(9, 9).determinant()));
    EXPECT_TRUE(std::isnan(cQVmatrix(0, 0).determinant()));
    ASSERT_EQ(messages.messageTexts().size(), 2);
    EXPECT_TRUE(messages.messageTexts()[0].startsWith(QStringLiteral("Assertion: ")));
}

TEST(QVmatrix, loadingRowsAndColumns)
{
    RecordingUserMessages messages;
    ScopedUserMessages scope(messages);

    cQVmatrix a(3, 3);
    a.loadRow(1, std::array{1.0, 2.0, 3.0});
    a.loadRow(1, std::array{5.0, 6.0}); // the third element stays
    EXPECT_EQ(a.m(0, 0), 5.0);
    EXPECT_EQ(a.m(1, 0), 6.0);
    EXPECT_EQ(a.m(2, 0), 3.0);
    a.loadColumn(3, std::array{7.0, 8.0});
    EXPECT_EQ(a.m(2, 0), 7.0);
    EXPECT_EQ(a.m(2, 1), 8.0);
    EXPECT_EQ(a.m(2, 2), 0.0);
    EXPECT_TRUE(messages.messageTexts().isEmpty());

    const cQVmatrix before = a.clone();
    a.loadRow(1, std::array{1.0, 1.0, 1.0, 1.0});
    a.loadColumn(1, std::array{1.0, 1.0, 1.0, 1.0});
    EXPECT_EQ(messages.messageTexts(),
              (QStringList{QStringLiteral("cQVmatrix.loadRow: too many values supplied for row"),
                           QStringLiteral("cQVmatrix.loadColumn: too many values supplied for column")}));

    EXPECT_THROW(a.loadRow(0, std::array{1.0}), std::out_of_range);
    EXPECT_THROW(a.loadRow(4, std::array{1.0}), std::out_of_range);
    EXPECT_THROW(a.loadColumn(4, std::array{1.0}), std::out_of_range);
    EXPECT_THROW(a.m(3, 0), std::out_of_range);
    EXPECT_THROW(a.m(0, -1), std::out_of_range);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(a.m(c, r), before.m(c, r)) << c << "," << r;

    EXPECT_THROW(cQVmatrix(-1, 2), std::invalid_argument);
}

TEST(QVmatrix, solvesByCramersRule)
{
    const cQVmatrix a = handSystem();
    const auto x = a.solve(std::array{8.0, -11.0, -3.0});
    ASSERT_TRUE(x);
    ASSERT_EQ(x->size(), 3u);
    EXPECT_NEAR((*x)[0], 2.0, 1e-14);
    EXPECT_NEAR((*x)[1], 3.0, 1e-14);
    EXPECT_NEAR((*x)[2], -1.0, 1e-14);
    EXPECT_EQ(a.m(0, 0), 2.0); // the system itself is left as it was

    cQVmatrix singular(2, 2); // rows (1 2) and (2 4)
    singular.loadRow(1, std::array{1.0, 2.0});
    singular.loadRow(2, std::array{2.0, 4.0});
    EXPECT_FALSE(singular.solve(std::array{1.0, 2.0}));
    EXPECT_FALSE(a.solve(std::array{1.0, 2.0}));               // one value short
    EXPECT_FALSE(cQVmatrix(3, 2).solve(std::array{1.0, 2.0})); // not square
    cQVmatrix infinite = handSystem();
    infinite.m(1, 1) = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(infinite.solve(std::array{8.0, -11.0, -3.0}));
}

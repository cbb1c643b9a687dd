// SPDX-License-Identifier: GPL-3.0-or-later
#include "numerics/eMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Builds a matrix from nested rows. The constructor takes the last row and column index rather
// than counts, hence the minus one: {{1, 2}, {3, 4}} becomes eMatrix(1, 1). The width comes from
// the first row only.
eMatrix fromRows(const std::vector<std::vector<double>>& rows)
{
    eMatrix M(static_cast<std::int32_t>(rows.size()) - 1, static_cast<std::int32_t>(rows.front().size()) - 1);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            M.set(static_cast<std::int32_t>(r), static_cast<std::int32_t>(c), rows[r][c]);
    return M;
}

// Checks the shape first, then every element with EXPECT_NEAR. A failed ASSERT_EQ returns from
// this helper only, not from the calling test. With the default tolerance of 0 the elements must
// match exactly.
void expectMatrix(const eMatrix& M, const std::vector<std::vector<double>>& expected, double tolerance = 0.0)
{
    ASSERT_EQ(M.nRows() + 1, static_cast<std::int32_t>(expected.size()));
    ASSERT_EQ(M.nCols() + 1, static_cast<std::int32_t>(expected.front().size()));
    for (std::int32_t r = 0; r <= M.nRows(); ++r)
        for (std::int32_t c = 0; c <= M.nCols(); ++c)
            EXPECT_NEAR(M.get(r, c), expected[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)],
                        tolerance)
                << "at " << r << "," << c;
}

} // namespace

TEST(eMatrix, shapeIsGivenByLastIndices)
{
    // Arguments are last indices, so (2, 1) gives 3 rows of 2 columns: a row holds 2 entries, a
    // column 3, and the 6 elements start at zero.
    const eMatrix M(2, 1);
    EXPECT_EQ(M.nRows(), 2);
    EXPECT_EQ(M.nCols(), 1);
    EXPECT_EQ(M.getRow(0).size(), 2u);
    EXPECT_EQ(M.getCol(0).size(), 3u);
    EXPECT_EQ(M.data(), std::vector<double>(6, 0.0));

    eMatrix grown = fromRows({{1, 2}, {3, 4}});
    // Growing keeps the old entries at their indices and fills the new ones with zeros; shrinking
    // to (0, 1) keeps only the top row.
    grown.resize(2, 2);
    expectMatrix(grown, {{1, 2, 0}, {3, 4, 0}, {0, 0, 0}});
    grown.resize(0, 1);
    expectMatrix(grown, {{1, 2}});

    eMatrix picked = fromRows({{1, 1}, {2, 2}, {3, 3}});
    // selectedRows returns a new matrix with the listed rows in list order, repeats allowed, while
    // selectRows and selectCols rearrange the receiver itself.
    expectMatrix(picked.selectedRows({1, 1}), {{2, 2}, {2, 2}});
    expectMatrix(picked, {{1, 1}, {2, 2}, {3, 3}}); // the receiver stays
    picked.selectRows({2, 0, 2});
    expectMatrix(picked, {{3, 3}, {1, 1}, {3, 3}});
    picked.selectCols({1});
    expectMatrix(picked, {{3}, {1}, {3}});

    eMatrix target(2, 2);
    // The smaller source lands in the target's top left; the target keeps its 3 by 3 shape.
    fromRows({{1, 2}, {3, 4}}).copyTo(target);
    expectMatrix(target, {{1, 2, 0}, {3, 4, 0}, {0, 0, 0}});

    eMatrix row(0, 1);
    row.setRow(0, {5, 6, 7}); // entries beyond the row are ignored
    expectMatrix(row, {{5, 6}});
    eMatrix diagonal = fromRows({{1, 2, 3}, {4, 5, 6}});
    // On a 2 by 3 matrix only (0, 0) and (1, 1) lie on the diagonal, so 1 and 5 become 11 and 15.
    diagonal.addToDiagonal(10);
    expectMatrix(diagonal, {{11, 2, 3}, {4, 15, 6}});
    expectMatrix(diagonal.T(), {{11, 4}, {2, 15}, {3, 6}});
}

TEST(eMatrix, columnStatistics)
{
    eMatrix M = fromRows({{1, 2}, {3, 4}});
    EXPECT_EQ(M.getMean(), (std::vector<double>{2, 3}));
    // Column {1, 3} has mean 2 and squared deviations 1 + 1 = 2; dividing by rows - 1 = 1 gives
    // variance 2 and deviation sqrt(2).
    EXPECT_EQ(M.getStdDev(), (std::vector<double>{std::sqrt(2.0), std::sqrt(2.0)})); // divisor rows - 1
    M.set(0, 0, 5); // a write forgets the cached means
    EXPECT_EQ(M.getMean(), (std::vector<double>{4, 3}));
    // So does every other change of the elements that keeps the column count.
    M.resize(2, 1); // a row of zeros: column sums 8 and 6 over 3 rows
    EXPECT_EQ(M.getMean(), (std::vector<double>{8.0 / 3, 2}));
    fromRows({{9, 9}, {9, 9}, {9, 9}}).copyTo(M);
    EXPECT_EQ(M.getMean(), (std::vector<double>{9, 9}));
    // With one row the divisor rows - 1 is 0, so the deviation is 0 / 0, a NaN.
    EXPECT_TRUE(std::isnan(fromRows({{1, 2}}).getStdDev()[0]));
    // getNorm is each column's Euclidean length: sqrt(3 * 3 + 4 * 4) = 5.
    EXPECT_EQ(fromRows({{3, 4}, {0, 0}}).getNorm(), (std::vector<double>{5, 0}));
    // A difference of exactly 0.1 still counts as identical.
    EXPECT_EQ(fromRows({{0, 0}, {0.1, 0}, {0.2, 0}}).getIdenticalRows(0), (std::vector<std::int32_t>{0, 1}));
}

TEST(eMatrix, arithmetic)
{
    const eMatrix A = fromRows({{1, 2, 3}, {4, 5, 6}});
    const eMatrix B = fromRows({{1, 0, 2, 1}, {0, 1, 1, 0}, {2, 1, 0, -1}});
    // A 2 by 3 times a 3 by 4 gives 2 by 4; the first entry is 1 * 1 + 2 * 0 + 3 * 2 = 7.
    expectMatrix(A * B, {{7, 5, 4, -2}, {16, 11, 13, -2}});
    expectMatrix(A + 1.0, {{2, 3, 4}, {5, 6, 7}});
    expectMatrix(A + A, {{2, 4, 6}, {8, 10, 12}});
    expectMatrix(2.0 * A, {{2, 4, 6}, {8, 10, 12}});
    expectMatrix(A / 2.0, {{0.5, 1, 1.5}, {2, 2.5, 3}});
    // Each column is divided by its own entry of the vector: 3 / 4 = 0.75 in the first row.
    expectMatrix(A / std::vector<double>{1, 2, 4}, {{1, 1, 0.75}, {4, 2.5, 1.5}});
    // A vector one entry short leaves the last column as it is.
    expectMatrix(A - std::vector<double>{1, 1}, {{0, 1, 3}, {3, 4, 6}});
    // A matrix times a column vector dots each row with it: 1 - 3 = -2 and 4 - 6 = -2. A row
    // vector times the matrix combines rows: row 0 - row 1 = -3 in every column.
    EXPECT_EQ((A * std::vector<double>{1, 0, -1}), (std::vector<double>{-2, -2}));
    EXPECT_EQ((std::vector<double>{1, -1} * A), (std::vector<double>{-3, -3, -3}));
    EXPECT_EQ(fromRows({{1, 2}, {3, 4}}).display(), QStringLiteral("[1, 2]\n[3, 4]\n"));
}

// The inverse of the 3x3 Hilbert matrix is the integer matrix below
// (closed form of the Hilbert inverse).
TEST(eMatrix, hilbertInverse)
{
    const eMatrix H =
        fromRows({{1.0, 1.0 / 2, 1.0 / 3}, {1.0 / 2, 1.0 / 3, 1.0 / 4}, {1.0 / 3, 1.0 / 4, 1.0 / 5}});
    expectMatrix(H.Inverse(), {{9, -36, 30}, {-36, 192, -180}, {30, -180, 180}}, 1e-10);
    // The receiver is left as it was.
    EXPECT_EQ(H.get(2, 2), 1.0 / 5);

    // LeftDivide solves H x = b and writes x back into b. With the first unit vector as b, x is
    // the first column of the inverse above.
    std::vector<double> b{1, 0, 0}; // first column of the inverse
    H.LeftDivide(b);
    EXPECT_NEAR(b[0], 9, 1e-10);
    EXPECT_NEAR(b[1], -36, 1e-10);
    EXPECT_NEAR(b[2], 30, 1e-10);
}

TEST(eMatrix, eliminationPivots)
{
    // A zero pivot: the rows are exchanged.
    expectMatrix(fromRows({{0, 1}, {1, 0}}).Inverse(), {{0, 1}, {1, 0}});
    std::vector<double> b{2, 8};
    // A diagonal system: 2 / 2 = 1 and 8 / 4 = 2.
    fromRows({{2, 0}, {0, 4}}).LeftDivide(b);
    EXPECT_EQ(b, (std::vector<double>{1, 2}));

    // A tiny pivot: without choosing the largest entry of the column as the
    // pivot, 1 - 1e20 swamps the second equation and x1 comes out 0.
    std::vector<double> c{1, 2};
    fromRows({{1e-20, 1}, {1, 1}}).LeftDivide(c);
    EXPECT_NEAR(c[0], 1.0, 1e-12);
    EXPECT_NEAR(c[1], 1.0, 1e-12);
}

TEST(eMatrix, misuseRaisesTheClassException)
{
    // Pairs the exact text the exception must carry, spelling included, with the call that should
    // raise it.
    struct Case
    {
        const char* message;
        std::function<void()> action;
    };
    const eMatrix square = fromRows({{1, 2}, {3, 4}});
    const eMatrix wide = fromRows({{1, 2, 3}, {4, 5, 6}});
    const eMatrix singular = fromRows({{1, 2}, {2, 4}});
    // In double arithmetic 1 + 1e-17 rounds to 1, so the second singular case is exactly singular
    // after rounding.
    const Case cases[] = {
        {"[eMatrix:Inverse] Matrix not Square!", [&] { (void)wide.Inverse(); }},
        {"[eMatrix:LeftDivide] Matrix not Square!",
         [&] {
             std::vector<double> b{1, 2};
             wide.LeftDivide(b);
         }},
        {"[eMatrix:MatrixMult] Inner dimension mismatch!", [&] { (void)(wide * wide); }},
        {"[eMatrix:setRow] vecter assigned is too small",
         [&] {
             eMatrix copy = wide.clone();
             // A row shorter than the matrix width is refused, while the longer one earlier was
             // accepted and cut to fit.
             copy.setRow(0, {1, 2});
         }},
        {"[eMatrix:Inverse] Matrix is singular!", [&] { (void)singular.Inverse(); }},
        {"[eMatrix:Inverse] Matrix is singular!",
         [&] {
             (void)fromRows({{1, 1}, {1, 1 + 1e-17}}).Inverse();
         }},
        {"[eMatrix:LeftDivide] Matrix is singular!",
         [&] {
             std::vector<double> b{1, 2};
             singular.LeftDivide(b);
         }},
        {"[eMatrix:LeftDivide] Vector size mismatch!",
         [&] {
             std::vector<double> b{1, 2, 3};
             // A 3-entry vector against a 2 by 2 matrix.
             square.LeftDivide(b);
         }},
        {"[eMatrix:Inverse] Matrix has elements that are not finite!",
         [&] {
             (void)fromRows({{1, 0}, {0, std::nan("")}}).Inverse();
         }},
        {"[eMatrix:Operator_Add] matrix add dimension mismatch", [&] { (void)(square + wide); }},
        {"[eMatrix:Operator_Divide] matrix divide dimension mismatch",
         [&] {
             (void)(wide / std::vector<double>{1, 2});
         }},
        {"[eMatrix:get] Index out of range!", [&] { (void)square.get(2, 0); }},
        {"[eMatrix:get] Index out of range!", [&] { (void)square.get(0, -1); }},
        {"[eMatrix:get] Index out of range!", [&] { (void)eMatrix().get(0, 0); }},
        {"[eMatrix:selectRows] Index out of range!",
         [&] {
             eMatrix copy = square.clone();
             // Index 2 is past the last row of a 2-row matrix.
             copy.selectRows({0, 2});
         }},
        {"[eMatrix:resize] Size out of range!",
         [&] {
             eMatrix copy;
             // A last row index of -2 is refused.
             copy.resize(-2, 1);
         }},
    };
    // An action that returns normally reaches ADD_FAILURE. An exception of any type other than
    // NumericsError escapes the catch and fails the test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            c.action();
            ADD_FAILURE() << "no exception";
        } catch (const NumericsError& e) {
            // what() and message() must both give the same text.
            EXPECT_STREQ(e.what(), c.message);
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
        }
    }
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "pressmatch/QVmatrix.h"

#include "foundation/UserMessages.h"

#include <cmath>
#include <limits>
#include <stdexcept>

cQVmatrix::cQVmatrix(std::int32_t columns, std::int32_t rows) : m_columns(columns), m_rows(rows)
{
    // The sizes are checked before their product is used for the allocation.
    if (columns < 0 || rows < 0)
        throw std::invalid_argument("cQVmatrix: negative size");
    m_elements.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), 0.0);
}

std::size_t cQVmatrix::index(std::int32_t column, std::int32_t row) const
{
    if (column < 0 || column >= m_columns || row < 0 || row >= m_rows)
        throw std::out_of_range("cQVmatrix: element outside the matrix");
    // Storage is column by column. For example, in a 3 x 3 matrix, element (column 2, row 1) sits
    // at 2·3 + 1 = 7.
    return static_cast<std::size_t>(column) * static_cast<std::size_t>(m_rows) +
           static_cast<std::size_t>(row);
}

double cQVmatrix::m(std::int32_t column, std::int32_t row) const
{
    return m_elements[index(column, row)];
}

double& cQVmatrix::m(std::int32_t column, std::int32_t row)
{
    return m_elements[index(column, row)];
}

void cQVmatrix::loadRow(std::int32_t row, std::span<const double> values)
{
    // The size check comes before the row check. An oversized span therefore gets a message and a
    // return, even when the row number is also invalid.
    if (values.size() > static_cast<std::size_t>(m_columns)) {
        UserMessages::show(QStringLiteral("cQVmatrix.loadRow: too many values supplied for row"),
                           UserMessages::Kind::Stop);
        return;
    }
    if (row < 1 || row > m_rows)
        throw std::out_of_range("cQVmatrix.loadRow: row outside the matrix");
    for (std::size_t i = 0; i < values.size(); ++i)
        m(static_cast<std::int32_t>(i), row - 1) = values[i];
}

void cQVmatrix::loadColumn(std::int32_t column, std::span<const double> values)
{
    if (values.size() > static_cast<std::size_t>(m_rows)) {
        UserMessages::show(QStringLiteral("cQVmatrix.loadColumn: too many values supplied for column"),
                           UserMessages::Kind::Stop);
        return;
    }
    if (column < 1 || column > m_columns)
        throw std::out_of_range("cQVmatrix.loadColumn: column outside the matrix");
    for (std::size_t i = 0; i < values.size(); ++i)
        m(column - 1, static_cast<std::int32_t>(i)) = values[i];
}

double cQVmatrix::determinant() const
{
    // A non-square matrix gives infinity. solve also refuses non-square matrices earlier, through
    // its own check.
    if (m_columns != m_rows)
        return std::numeric_limits<double>::infinity();
    if (m_columns < 1 || m_columns > kMaxOrder) {
        UserMessages::show(QStringLiteral("Assertion: cQVmatrix.determinant needs a square matrix of order "
                                          "1 to %1, not %2")
                               .arg(kMaxOrder)
                               .arg(m_columns),
                           UserMessages::Kind::Stop);
        return std::numeric_limits<double>::quiet_NaN();
    }
    // The stride is m_rows, the length of one stored column.
    return det(m_elements.data(), m_rows, m_columns);
}

double cQVmatrix::det(const double* a, std::int32_t stride, std::int32_t n)
{
    const auto at = [a, stride](std::int32_t column, std::int32_t row) {
        return a[static_cast<std::size_t>(column) * static_cast<std::size_t>(stride) +
                 static_cast<std::size_t>(row)];
    };
    if (n == 1)
        return at(0, 0);
    if (n == 2)
        return at(0, 0) * at(1, 1) - at(1, 0) * at(0, 1);

    // Expansion down the first column: the minor of row i is columns 1 ...
    // n - 1 without row i, rows kept in order.
    const std::int32_t k = n - 1;
    // One buffer serves every i. Each pass overwrites all k·k entries before the recursive call
    // reads them.
    std::vector<double> minor(static_cast<std::size_t>(k) * static_cast<std::size_t>(k));
    double result = 0.0;
    for (std::int32_t i = 0; i < n; ++i) {
        for (std::int32_t j = 1; j < n; ++j) {
            std::int32_t r = 0;
            for (std::int32_t row = 0; row < n; ++row) {
                if (row == i)
                    continue;
                // Column j of the source becomes column j − 1 of the minor, stored with stride k,
                // so the recursion can read it with the same layout.
                minor[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(k) +
                      static_cast<std::size_t>(r)] = at(j, row);
                ++r;
            }
        }
        // The sign alternates down the first column. For a 3 x 3 identity matrix, only i = 0
        // contributes: 1·det(I2) = 1.
        result += (std::pow(-1.0, i) * at(0, i)) * det(minor.data(), k, k);
    }
    return result;
}

std::optional<std::vector<double>> cQVmatrix::solve(std::span<const double> b) const
{
    if (m_columns != m_rows || b.size() != static_cast<std::size_t>(m_rows) || m_rows < 1 ||
        m_rows > kMaxOrder)
        return std::nullopt;
    const double d = determinant();
    // The test for zero is exact. A nearly singular matrix passes, and oversized results are
    // caught by the finiteness test below.
    if (d == 0.0 || !std::isfinite(d))
        return std::nullopt;
    std::vector<double> x(static_cast<std::size_t>(m_columns));
    for (std::int32_t j = 0; j < m_columns; ++j) {
        // Each unknown starts from a fresh copy, so column j's replacement does not carry over to
        // the next. x_j = det(A with column j replaced by b) / det(A).
        cQVmatrix replaced = clone();
        // The column number counts from 1. b has exactly m_rows values, so loadColumn takes the
        // values without a message.
        replaced.loadColumn(j + 1, b);
        x[static_cast<std::size_t>(j)] = replaced.determinant() / d;
        if (!std::isfinite(x[static_cast<std::size_t>(j)]))
            return std::nullopt;
    }
    return x;
}

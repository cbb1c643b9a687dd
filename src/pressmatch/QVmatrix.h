// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// A small dense matrix of doubles for exact fits: determinants by full
// cofactor expansion and linear systems by Cramer's rule. No pivoting and no
// factorisation, so it is meant for systems of a handful of unknowns only.
//
// Elements are addressed (column, row), both counted from 0; loadRow and
// loadColumn take their row or column number counted from 1.
//
// Errors: an index outside the matrix throws std::out_of_range and changes
// nothing; a negative size throws std::invalid_argument. Too many values for
// a row or column are refused with a message and change nothing.
//
// One thread at a time; no locking.
class cQVmatrix
{
public:
    // Largest order whose determinant is taken (cofactor expansion costs n!).
    static constexpr std::int32_t kMaxOrder = 8;

    // columns x rows elements, all 0.
    cQVmatrix(std::int32_t columns, std::int32_t rows);

    std::int32_t xDim() const { return m_columns; } // number of columns
    std::int32_t yDim() const { return m_rows; }    // number of rows

    double m(std::int32_t column, std::int32_t row) const;
    double& m(std::int32_t column, std::int32_t row);

    // Writes values[i] into column i of row `row` (from 1); the remaining
    // columns keep their elements.
    void loadRow(std::int32_t row, std::span<const double> values);
    // Writes values[i] into row i of column `column` (from 1); the remaining
    // rows keep their elements.
    void loadColumn(std::int32_t column, std::span<const double> values);

    cQVmatrix clone() const { return *this; }

    // +infinity for a matrix that is not square. For a square matrix outside
    // orders 1 ... kMaxOrder a message, then NaN.
    double determinant() const;

    // The x of A x = b for this square matrix A (row i is equation i, column
    // j unknown j), by Cramer's rule. Nothing when the matrix is not square,
    // b does not have one value per row, or the system is singular (a zero
    // or non-finite determinant, or a solution that is not finite).
    std::optional<std::vector<double>> solve(std::span<const double> b) const;

private:
    std::size_t index(std::int32_t column, std::int32_t row) const;
    // Determinant of the leading n x n block of `a`, stored column by column
    // with `stride` elements per column.
    static double det(const double* a, std::int32_t stride, std::int32_t n);

    std::int32_t m_columns = 0;
    std::int32_t m_rows = 0;
    std::vector<double> m_elements; // column by column
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "numerics/NumericsError.h"

#include <QString>

#include <cstdint>
#include <vector>

// Dense matrix of doubles, row by row in one array, for the regression
// between colour spaces: one point per row, one channel per column.
//
// Every size the class keeps or takes is a LAST INDEX (count - 1): a matrix
// of 3 columns has nCols() == 2, eMatrix(4, 2) has 5 rows and 3 columns, and
// a last index of -1 makes that dimension empty. Rows, columns and vector
// entries count from 0. A vector that matches the columns has nCols() + 1
// entries.
//
// Misuse raises NumericsError with the message "[eMatrix:" + method + "] " +
// text: a shape mismatch, an index outside the matrix, and a singular (or
// numerically singular) matrix in Inverse and LeftDivide. Division by a zero
// element of a vector or by a zero scalar follows IEEE arithmetic.
//
// One thread at a time; no locking.
class eMatrix
{
public:
    // A shell without storage (nRows() == nCols() == 0, no elements).
    eMatrix() = default;
    // rows + 1 by cols + 1 elements, all 0.
    eMatrix(std::int32_t rows, std::int32_t cols);

    std::int32_t nRows() const { return m_nRows; }
    std::int32_t nCols() const { return m_nCols; }
    // The elements row by row: (r, c) at c + r * (nCols() + 1).
    const std::vector<double>& data() const { return m_data; }

    double get(std::int32_t r, std::int32_t c) const;
    void set(std::int32_t r, std::int32_t c, double x);
    std::vector<double> getRow(std::int32_t r) const;
    std::vector<double> getCol(std::int32_t c) const;
    // Stores v[0..nCols()] into row r; longer vectors are cut, shorter ones
    // raise "vecter assigned is too small".
    void setRow(std::int32_t r, const std::vector<double>& v);
    // A(i, i) + x for i = 0 .. min(nRows, nCols).
    void addToDiagonal(double x);

    eMatrix clone() const;
    // Copies the overlapping top-left block into M; shapes stay.
    void copyTo(eMatrix& M) const;
    // New shape; elements present in both shapes keep their place, the rest are 0.
    void resize(std::int32_t rows, std::int32_t cols);
    // The listed rows (or columns) in list order; an index may repeat.
    void selectRows(const std::vector<std::int32_t>& rows);
    void selectCols(const std::vector<std::int32_t>& cols);
    // The listed rows as a new matrix; the receiver stays as it is.
    eMatrix selectedRows(const std::vector<std::int32_t>& rows) const;
    eMatrix T() const;

    // Column means (cached until the next write) and sample standard
    // deviations (divisor: row count - 1, so a one-row matrix gives NaN).
    std::vector<double> getMean() const;
    std::vector<double> getStdDev() const;
    // Euclidean length of each row.
    std::vector<double> getNorm() const;
    // Rows equal to row r within 0.1 in every column, ascending, r included.
    std::vector<std::int32_t> getIdenticalRows(std::int32_t r) const;

    // Gauss-Jordan inverse with partial pivoting. Raises "Matrix not
    // Square!", and "Matrix is singular!" for a zero pivot or a condition
    // number beyond double precision (method "Inverse").
    eMatrix Inverse() const;
    // Solves A x = b; b (nRows() + 1 entries) receives x. Raises as Inverse
    // (method "LeftDivide") and "Vector size mismatch!".
    void LeftDivide(std::vector<double>& b) const;

    // One line per row: "[" values joined by ", " "]" and a line end.
    QString display() const;

    [[noreturn]] static void ThrowException(const QString& method, const QString& message);

    // Element-wise with a scalar.
    eMatrix operator+(double x) const;
    eMatrix operator*(double x) const;
    eMatrix operator/(double x) const;
    friend eMatrix operator*(double x, const eMatrix& A) { return A * x; }

    // Sum of two matrices of the same shape ("matrix add dimension mismatch" otherwise).
    eMatrix operator+(const eMatrix& B) const;
    // Matrix product ("Inner dimension mismatch!", method "MatrixMult").
    eMatrix operator*(const eMatrix& B) const;

    // A(r, c) - v[c] on every row: v is a row for all rows. A short v counts
    // as padded with zeros, entries beyond nCols() are ignored.
    eMatrix operator-(const std::vector<double>& v) const;
    // A(r, c) / v[c] on every row; v must have nCols() + 1 entries
    // ("matrix divide dimension mismatch").
    eMatrix operator/(const std::vector<double>& v) const;
    // A v (nRows() + 1 entries), v padded or cut to nCols() + 1 entries.
    std::vector<double> operator*(const std::vector<double>& v) const;
    // v' A (nCols() + 1 entries), v padded or cut to nRows() + 1 entries.
    friend std::vector<double> operator*(const std::vector<double>& v, const eMatrix& A);

private:
    std::size_t at(std::int32_t r, std::int32_t c) const
    {
        return static_cast<std::size_t>(c) +
               static_cast<std::size_t>(r) * static_cast<std::size_t>(m_nCols + 1);
    }
    std::size_t rowCount() const { return static_cast<std::size_t>(m_nRows + 1); }
    std::size_t colCount() const { return static_cast<std::size_t>(m_nCols + 1); }
    void checkIndex(const char* method, std::int32_t r, std::int32_t c) const;
    void forgetMean() { m_mean.clear(); }
    // Shared elimination of Inverse and LeftDivide on a copy of the elements:
    // applies the same row operations to `rhs` (rhsCols columns).
    void eliminate(const char* method, std::vector<double>& rhs, std::size_t rhsCols) const;
    // Raises "Matrix is singular!" when the condition number reaches 1/eps;
    // the inverse is the n x n block at `offset` of a row-major array.
    void checkCondition(const char* method, const std::vector<double>& inverse, std::size_t stride,
                        std::size_t offset) const;

    std::vector<double> m_data;
    mutable std::vector<double> m_mean;
    std::int32_t m_nRows = 0;
    std::int32_t m_nCols = 0;
};

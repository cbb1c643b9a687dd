// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

// Vectors and matrices of the L-BFGS-B minimiser.
//
// The routines follow the published L-BFGS-B reference code (Byrd, Lu,
// Nocedal and Zhu, version 2.1) line by line, so they index everything from 1
// as that code does: a vector of n variables has n + 1 elements and element 0
// is never read; a matrix of r x c has rows 0..r and columns 0..c, row 0 and
// column 0 unused. Keeping the published indexing makes every routine
// checkable against the published formulas without an off-by-one translation.
namespace LBFGSB {

using Vec = std::vector<double>;
using IVec = std::vector<std::int32_t>;

// A dense matrix addressed (row, column) from 1.
class Matrix
{
public:
    Matrix() = default;
    Matrix(int rows, int cols) { resize(rows, cols); }

    // New size; every element becomes 0.
    void resize(int rows, int cols)
    {
        m_rows = rows < 0 ? 0 : rows;
        m_cols = cols < 0 ? 0 : cols;
        m_data.assign(static_cast<std::size_t>(m_rows + 1) * static_cast<std::size_t>(m_cols + 1), 0.0);
    }
    int rows() const { return m_rows; }
    int cols() const { return m_cols; }

    // Element (r, c) is data()[r * ld() + c]: for the kernels, which walk
    // rows and columns by pointer instead of recomputing each position.
    double* data() { return m_data.data(); }
    const double* data() const { return m_data.data(); }
    std::ptrdiff_t ld() const { return static_cast<std::ptrdiff_t>(m_cols) + 1; }

    double& operator()(int r, int c)
    {
        assert(r >= 0 && r <= m_rows && c >= 0 && c <= m_cols);
        return m_data[static_cast<std::size_t>(r) * static_cast<std::size_t>(m_cols + 1) +
                      static_cast<std::size_t>(c)];
    }
    double operator()(int r, int c) const
    {
        assert(r >= 0 && r <= m_rows && c >= 0 && c <= m_cols);
        return m_data[static_cast<std::size_t>(r) * static_cast<std::size_t>(m_cols + 1) +
                      static_cast<std::size_t>(c)];
    }

private:
    int m_rows = 0;
    int m_cols = 0;
    std::vector<double> m_data = std::vector<double>(1, 0.0);
};

} // namespace LBFGSB

// How a minimisation ended. The values are the published result codes.
enum class LBFGSBResult : std::int32_t {
    InvalidInput = -1,      // nothing evaluated, x as passed in
    LineSearchFailed = -2,  // with an empty memory; x is the last accepted iterate
    EvaluationFailed = -3,  // f or g not finite at an accepted point; x is the last finite iterate
    StoppedByCriterion = 0, // the caller's extra stopping test asked to stop
    FunctionReduction = 1,  // relative reduction of f at most EpsF
    StepTooSmall = 2,       // last step at most EpsX long
    ProjectedGradient = 4,  // projected gradient at most EpsG
    IterationLimit = 5,     // more than MaxIts iterations
};

// True for the outcomes where the minimiser met one of its own convergence
// tests (or the caller's criterion); false for invalid input, a failed line
// search, a failed evaluation and the iteration limit.
bool isConverged(LBFGSBResult result);

// A short English description, for diagnostics.
QString resultText(LBFGSBResult result);

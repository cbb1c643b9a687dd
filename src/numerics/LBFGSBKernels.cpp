// SPDX-License-Identifier: GPL-3.0-or-later
#include "numerics/LBFGSBKernels.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

namespace LBFGSB {

namespace {

// The two solves with an upper triangle that the minimiser uses all the time,
// for a size known at compile time: the loops unroll completely and b stays
// in registers, so nothing waits on a loop branch or on a store to memory
// between one division and the next. Every element gets the operations of
// the general loops below, with the same operands in the same order.
template <int N> void solveUpperTransposedFixed(const double* T, std::ptrdiff_t ld, double* bio)
{
    double b[N + 1];
#pragma GCC unroll 16
    for (int i = 1; i <= N; ++i)
        b[i] = bio[i];
    b[1] = b[1] / T[ld + 1];
#pragma GCC unroll 16
    for (int j = 2; j <= N; ++j) {
        double dot = 0.0;
#pragma GCC unroll 16
        for (int k = 1; k <= j - 1; ++k)
            dot = dot + T[k * ld + j] * b[k];
        b[j] = (b[j] - dot) / T[j * ld + j];
    }
#pragma GCC unroll 16
    for (int i = 1; i <= N; ++i)
        bio[i] = b[i];
}

template <int N> void solveUpperFixed(const double* T, std::ptrdiff_t ld, double* bio)
{
    double b[N + 1];
#pragma GCC unroll 16
    for (int i = 1; i <= N; ++i)
        b[i] = bio[i];
    b[N] = b[N] / T[N * ld + N];
#pragma GCC unroll 16
    for (int j = N - 1; j >= 1; --j) {
        const double q = -b[j + 1];
#pragma GCC unroll 16
        for (int i = 1; i <= j; ++i)
            b[i] = b[i] + q * T[i * ld + (j + 1)];
        b[j] = b[j] / T[j * ld + j];
    }
#pragma GCC unroll 16
    for (int i = 1; i <= N; ++i)
        bio[i] = b[i];
}

// dpofa for an order known at compile time, unrolled for the same reason.
template <int N> bool factorFixed(double* A, std::ptrdiff_t ld)
{
#pragma GCC unroll 16
    for (int j = 1; j <= N; ++j) {
        double s = 0.0;
#pragma GCC unroll 16
        for (int k = 1; k <= j - 1; ++k) {
            double dot = 0.0;
#pragma GCC unroll 16
            for (int i = 1; i <= k - 1; ++i)
                dot = dot + A[i * ld + k] * A[i * ld + j];
            const double t = (A[k * ld + j] - dot) / A[k * ld + k];
            A[k * ld + j] = t;
            s = s + t * t;
        }
        s = A[j * ld + j] - s;
        if (!(s > 0.0))
            return false;
        A[j * ld + j] = std::sqrt(s);
    }
    return true;
}

using FixedFactor = bool (*)(double*, std::ptrdiff_t);
constexpr int kFixedFactorMax = 8;
template <int... I> constexpr std::array<FixedFactor, sizeof...(I)> factorTable(std::integer_sequence<int, I...>)
{
    return {&factorFixed<I + 1>...};
}
constexpr auto kFactor = factorTable(std::make_integer_sequence<int, kFixedFactorMax>{});

using FixedSolve = void (*)(const double*, std::ptrdiff_t, double*);
constexpr int kFixedSolveMax = 16;

template <int... I> constexpr std::array<FixedSolve, sizeof...(I)> upperTransposedTable(std::integer_sequence<int, I...>)
{
    return {&solveUpperTransposedFixed<I + 1>...};
}
template <int... I> constexpr std::array<FixedSolve, sizeof...(I)> upperTable(std::integer_sequence<int, I...>)
{
    return {&solveUpperFixed<I + 1>...};
}
constexpr auto kUpperTransposed = upperTransposedTable(std::make_integer_sequence<int, kFixedSolveMax>{});
constexpr auto kUpper = upperTable(std::make_integer_sequence<int, kFixedSolveMax>{});

} // namespace

bool LBFGSBdpofa(Matrix& a, int n)
{
    if (n >= 1 && n <= kFixedFactorMax)
        return kFactor[static_cast<std::size_t>(n) - 1](a.data(), a.ld());
    for (int j = 1; j <= n; ++j) {
        double s = 0.0;
        for (int k = 1; k <= j - 1; ++k) {
            double dot = 0.0;
            for (int i = 1; i <= k - 1; ++i)
                dot = dot + a(i, k) * a(i, j);
            const double t = (a(k, j) - dot) / a(k, k);
            a(k, j) = t;
            s = s + t * t;
        }
        s = a(j, j) - s;
        // Written as "not greater than 0" so that a NaN pivot fails too.
        if (!(s > 0.0))
            return false;
        a(j, j) = std::sqrt(s);
    }
    return true;
}

void LBFGSBdtrsl(const Matrix& t, int n, Vec& b, int job, int& info)
{
    LBFGSBdtrsl(t, n, b.data(), job, info);
}

void LBFGSBdtrsl(const Matrix& t, int n, double* b, int job, int& info)
{
    // T[i * ld + j] is t(i, j); row i of t starts at T + i * ld.
    const double* const T = t.data();
    const std::ptrdiff_t ld = t.ld();
    for (int i = 1; i <= n; ++i) {
        if (T[i * ld + i] == 0.0) {
            info = i;
            return;
        }
    }
    info = 0;
    const bool upper = (job % 10) != 0;
    const bool transposed = ((job % 100) / 10) != 0;
    if (upper && n >= 1 && n <= kFixedSolveMax) {
        (transposed ? kUpperTransposed : kUpper)[static_cast<std::size_t>(n) - 1](T, ld, b);
        return;
    }

    if (!upper && !transposed) { // 00: t lower, t*x = b
        b[1] = b[1] / T[ld + 1];
        for (int j = 2; j <= n; ++j) {
            const double q = -b[j - 1];
            const double* column = T + (j - 1);
            for (int i = j; i <= n; ++i)
                b[i] = b[i] + q * column[i * ld];
            b[j] = b[j] / T[j * ld + j];
        }
    } else if (upper && !transposed) { // 01: t upper, t*x = b
        b[n] = b[n] / T[n * ld + n];
        for (int jj = 2; jj <= n; ++jj) {
            const int j = n - jj + 1;
            const double q = -b[j + 1];
            const double* column = T + (j + 1);
            for (int i = 1; i <= j; ++i)
                b[i] = b[i] + q * column[i * ld];
            b[j] = b[j] / T[j * ld + j];
        }
    } else if (!upper && transposed) { // 10: t lower, t'*x = b
        b[n] = b[n] / T[n * ld + n];
        for (int jj = 2; jj <= n; ++jj) {
            const int j = n - jj + 1;
            const double* column = T + j;
            double dot = 0.0;
            for (int k = j + 1; k <= n; ++k)
                dot = dot + column[k * ld] * b[k];
            b[j] = (b[j] - dot) / T[j * ld + j];
        }
    } else { // 11: t upper, t'*x = b
        b[1] = b[1] / T[ld + 1];
        for (int j = 2; j <= n; ++j) {
            const double* column = T + j;
            double dot = 0.0;
            for (int k = 1; k <= j - 1; ++k)
                dot = dot + column[k * ld] * b[k];
            b[j] = (b[j] - dot) / T[j * ld + j];
        }
    }
}

void LBFGSBdtrslColumns(Matrix& t, int n, int first, int last)
{
    double* const T = t.data();
    const std::ptrdiff_t ld = t.ld();
    if (n < 1)
        return;
    // Row j of every column depends only on rows 1..j-1 of the same column,
    // so the columns advance together: row 1, then row 2, and so on.
    for (int c = first; c <= last; ++c)
        T[ld + c] = T[ld + c] / T[ld + 1];
    for (int j = 2; j <= n; ++j) {
        const double* column = T + j;
        const double diagonal = T[j * ld + j];
        for (int c = first; c <= last; ++c) {
            double dot = 0.0;
            for (int k = 1; k <= j - 1; ++k)
                dot = dot + column[k * ld] * T[k * ld + c];
            T[j * ld + c] = (T[j * ld + c] - dot) / diagonal;
        }
    }
}

void LBFGSBhpsolb(int n, Vec& t, IVec& iorder, int iheap)
{
    if (iheap == 0) {
        for (int k = 2; k <= n; ++k) {
            const double ddum = t[k];
            const std::int32_t indxin = iorder[k];
            int i = k;
            while (i > 1) {
                const int j = i / 2;
                if (!(ddum < t[j]))
                    break;
                t[i] = t[j];
                iorder[i] = iorder[j];
                i = j;
            }
            t[i] = ddum;
            iorder[i] = indxin;
        }
    }
    if (n > 1) {
        const double out = t[1];
        const std::int32_t indxou = iorder[1];
        const double ddum = t[n];
        const std::int32_t indxin = iorder[n];
        int i = 1;
        for (;;) {
            int j = i + i;
            if (j > n - 1)
                break;
            if (t[j + 1] < t[j])
                j = j + 1;
            if (!(t[j] < ddum))
                break;
            t[i] = t[j];
            iorder[i] = iorder[j];
            i = j;
        }
        t[i] = ddum;
        iorder[i] = indxin;
        t[n] = out;
        iorder[n] = indxou;
    }
}

} // namespace LBFGSB

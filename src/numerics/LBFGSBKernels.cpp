// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#include "numerics/LBFGSBKernels.h"

#include <cmath>
#include <cstddef>

namespace LBFGSB {

bool LBFGSBdpofa(Matrix& a, int n)
{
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

// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#include "numerics/LBFGSBKernels.h"

#include <cmath>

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
    for (int i = 1; i <= n; ++i) {
        if (t(i, i) == 0.0) {
            info = i;
            return;
        }
    }
    info = 0;
    const bool upper = (job % 10) != 0;
    const bool transposed = ((job % 100) / 10) != 0;

    if (!upper && !transposed) { // 00: t lower, t*x = b
        b[1] = b[1] / t(1, 1);
        for (int j = 2; j <= n; ++j) {
            const double q = -b[j - 1];
            for (int i = j; i <= n; ++i)
                b[i] = b[i] + q * t(i, j - 1);
            b[j] = b[j] / t(j, j);
        }
    } else if (upper && !transposed) { // 01: t upper, t*x = b
        b[n] = b[n] / t(n, n);
        for (int jj = 2; jj <= n; ++jj) {
            const int j = n - jj + 1;
            const double q = -b[j + 1];
            for (int i = 1; i <= j; ++i)
                b[i] = b[i] + q * t(i, j + 1);
            b[j] = b[j] / t(j, j);
        }
    } else if (!upper && transposed) { // 10: t lower, t'*x = b
        b[n] = b[n] / t(n, n);
        for (int jj = 2; jj <= n; ++jj) {
            const int j = n - jj + 1;
            double dot = 0.0;
            for (int k = j + 1; k <= n; ++k)
                dot = dot + t(k, j) * b[k];
            b[j] = (b[j] - dot) / t(j, j);
        }
    } else { // 11: t upper, t'*x = b
        b[1] = b[1] / t(1, 1);
        for (int j = 2; j <= n; ++j) {
            double dot = 0.0;
            for (int k = 1; k <= j - 1; ++k)
                dot = dot + t(k, j) * b[k];
            b[j] = (b[j] - dot) / t(j, j);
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

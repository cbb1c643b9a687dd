// SPDX-License-Identifier: GPL-3.0-or-later
// The step after the Cauchy point: the free set at z, the reduced gradient
// and the Newton step of the model over the free variables, cut back at the
// first bound along its direction.
#include "numerics/LBFGSBKernels.h"
#include "numerics/LBFGSBMinimizer.h"

using namespace LBFGSB;

void LBFGSBMinimizer::LBFGSBfreev(int n, int& nfree, IVec& index, int& nenter, int& ileave, IVec& indx2,
                                  const IVec& iwhere, bool& wrk, bool updatd, bool cnstnd, int iter)
{
    nenter = 0;
    ileave = n + 1;
    if (iter > 0 && cnstnd) {
        // Variables that left the free set, then those that entered it.
        for (int i = 1; i <= nfree; ++i) {
            const int k = index[i];
            if (iwhere[k] > 0) {
                ileave = ileave - 1;
                indx2[ileave] = k;
            }
        }
        for (int i = nfree + 1; i <= n; ++i) {
            const int k = index[i];
            if (iwhere[k] <= 0) {
                nenter = nenter + 1;
                indx2[nenter] = k;
            }
        }
    }
    wrk = (ileave < n + 1) || (nenter > 0) || updatd;

    // Free variables ascending first, then the held ones descending from the end.
    nfree = 0;
    int iact = n + 1;
    for (int i = 1; i <= n; ++i) {
        if (iwhere[i] <= 0) {
            nfree = nfree + 1;
            index[nfree] = i;
        } else {
            iact = iact - 1;
            index[iact] = i;
        }
    }
}

void LBFGSBMinimizer::LBFGSBcmprlb(int n, int m, const Vec& x, const Vec& g, const Vec& z, Vec& r,
                                   const Vec& c, Vec& wa, const IVec& index, double theta, int col, int head,
                                   int nfree, bool cnstnd, int& info) const
{
    if (!cnstnd && col > 0) {
        for (int i = 1; i <= n; ++i)
            r[i] = -g[i];
        return;
    }
    for (int i = 1; i <= nfree; ++i) {
        const int k = index[i];
        r[i] = -(theta * (z[k] - x[k])) - g[k];
    }
    // M*c into wa(1..2col).
    LBFGSBbmv(m, col, c, wa, info);
    if (info != 0) {
        info = -8;
        return;
    }
    int pointr = head;
    for (int j = 1; j <= col; ++j) {
        const double a1 = wa[j];
        const double a2 = theta * wa[col + j];
        for (int i = 1; i <= nfree; ++i) {
            const int k = index[i];
            r[i] = (r[i] + wy(k, pointr) * a1) + ws(k, pointr) * a2;
        }
        pointr = nextSlot(pointr, m);
    }
}

void LBFGSBMinimizer::LBFGSBsubsm(int /*n*/, int m, int nsub, const IVec& ind, const Vec& l, const Vec& u,
                                  const IVec& nbd, Vec& x, Vec& d, double theta, int col, int head,
                                  int& iword, Vec& wv, int& info) const
{
    if (nsub <= 0)
        return;

    // wv = W'Z d.
    int pointr = head;
    for (int i = 1; i <= col; ++i) {
        double temp1 = 0.0;
        double temp2 = 0.0;
        for (int j = 1; j <= nsub; ++j) {
            const int k = ind[j];
            temp1 = temp1 + wy(k, pointr) * d[j];
            temp2 = temp2 + ws(k, pointr) * d[j];
        }
        wv[i] = temp1;
        wv[col + i] = theta * temp2;
        pointr = nextSlot(pointr, m);
    }

    // wv = K^(-1) wv through the factor in wn.
    const int col2 = 2 * col;
    LBFGSBdtrsl(wn, col2, wv, 11, info);
    if (info != 0)
        return;
    for (int i = 1; i <= col; ++i)
        wv[i] = -wv[i];
    LBFGSBdtrsl(wn, col2, wv, 1, info);
    if (info != 0)
        return;

    // d = (1/theta) d + (1/theta^2) Z'W K^(-1) W'Z d.
    pointr = head;
    for (int jy = 1; jy <= col; ++jy) {
        const int js = col + jy;
        for (int i = 1; i <= nsub; ++i) {
            const int k = ind[i];
            d[i] = (d[i] + (wy(k, pointr) * wv[jy]) / theta) + ws(k, pointr) * wv[js];
        }
        pointr = nextSlot(pointr, m);
    }
    for (int i = 1; i <= nsub; ++i)
        d[i] = d[i] / theta;

    // The largest step alpha <= 1 along d that stays in the box.
    double alpha = 1.0;
    double temp1 = alpha;
    int ibd = 0;
    for (int i = 1; i <= nsub; ++i) {
        const int k = ind[i];
        const double dk = d[i];
        if (nbd[k] == 0)
            continue;
        if (dk < 0.0 && nbd[k] <= 2) {
            const double temp2 = l[k] - x[k];
            if (!(temp2 < 0.0))
                temp1 = 0.0;
            else if (dk * alpha < temp2)
                temp1 = temp2 / dk;
        } else if (dk > 0.0 && nbd[k] >= 2) {
            const double temp2 = u[k] - x[k];
            if (!(temp2 > 0.0))
                temp1 = 0.0;
            else if (dk * alpha > temp2)
                temp1 = temp2 / dk;
        }
        if (temp1 < alpha) {
            alpha = temp1;
            ibd = i;
        }
    }
    if (alpha < 1.0) {
        const double dk = d[ibd];
        const int k = ind[ibd];
        if (dk > 0.0) {
            x[k] = u[k];
            d[ibd] = 0.0;
        } else if (dk < 0.0) {
            x[k] = l[k];
            d[ibd] = 0.0;
        }
    }
    for (int i = 1; i <= nsub; ++i) {
        const int k = ind[i];
        x[k] = x[k] + alpha * d[i];
    }
    iword = alpha < 1.0 ? 1 : 0;
}

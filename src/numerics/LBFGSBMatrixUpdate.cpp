// SPDX-License-Identifier: GPL-3.0-or-later
// The limited-memory BFGS matrix of the minimiser: the ring of correction
// pairs, the middle matrix T and its factor, the matrix K of the subspace
// step, and products with the middle matrix of B = theta*I - W*M*W'.
#include "numerics/LBFGSBKernels.h"
#include "numerics/LBFGSBMinimizer.h"

#include <algorithm>
#include <cmath>

using namespace LBFGSB;

void LBFGSBMinimizer::LBFGSBmatupd(int n, int m, const Vec& d, const Vec& r, int& itail, int iupdat, int& col,
                                   int& head, double& theta, double rr, double dr, double stp, double dtd)
{
    // The slot of the new pair; a full ring drops its oldest pair.
    if (iupdat <= m) {
        col = iupdat;
        itail = ((head + iupdat - 2) % m) + 1;
    } else {
        itail = (itail % m) + 1;
        head = (head % m) + 1;
    }
    for (int i = 1; i <= n; ++i)
        ws(i, itail) = d[i];
    for (int i = 1; i <= n; ++i)
        wy(i, itail) = r[i];

    theta = rr / dr;

    // Shift the maintained triangles of S'S and S'Y when the oldest pair left.
    if (iupdat > m) {
        for (int j = 1; j <= col - 1; ++j) {
            for (int i = 1; i <= j; ++i)
                ss(i, j) = ss(i + 1, j + 1);
            for (int i = j; i <= col - 1; ++i)
                sy(i, j) = sy(i + 1, j + 1);
        }
    }

    // The new row of S'Y and the new column of S'S.
    int pointr = head;
    for (int j = 1; j <= col - 1; ++j) {
        double sumSy = 0.0;
        for (int i = 1; i <= n; ++i)
            sumSy = sumSy + d[i] * wy(i, pointr);
        sy(col, j) = sumSy;
        double sumSs = 0.0;
        for (int i = 1; i <= n; ++i)
            sumSs = sumSs + ws(i, pointr) * d[i];
        ss(j, col) = sumSs;
        pointr = nextSlot(pointr, m);
    }
    if (stp == 1.0)
        ss(col, col) = dtd;
    else
        ss(col, col) = stp * stp * dtd;
    sy(col, col) = dr;

    // D^(1/2), which every product with the middle matrix needs twice.
    for (int i = 1; i <= col; ++i)
        sqrtsy[i] = std::sqrt(sy(i, i));
}

void LBFGSBMinimizer::LBFGSBformt(int /*m*/, int col, double theta, int& info)
{
    // T = theta*S'S + L*D^(-1)*L', upper triangle.
    for (int j = 1; j <= col; ++j)
        wt(1, j) = theta * ss(1, j);
    for (int i = 2; i <= col; ++i) {
        for (int j = i; j <= col; ++j) {
            const int k1 = std::min(i, j) - 1;
            double ddum = 0.0;
            for (int k = 1; k <= k1; ++k)
                ddum = ddum + sy(i, k) * sy(j, k) / sy(k, k);
            wt(i, j) = ddum + theta * ss(i, j);
        }
    }
    info = 0;
    if (!LBFGSBdpofa(wt, col))
        info = -3;
}

void LBFGSBMinimizer::LBFGSBformk(int n, int nfree, const IVec& index, int nenter, int ileave,
                                  const IVec& indx2, int iupdat, bool updatd, int m, double theta, int col,
                                  int head, int& info)
{
    int upcl = col;
    if (updatd) {
        if (iupdat > m) {
            // Shift the three blocks of snd one place up and to the left.
            for (int j = 1; j <= m - 1; ++j) {
                for (int i = j; i <= m - 1; ++i)
                    snd(i, j) = snd(i + 1, j + 1);
                for (int i = m + j; i <= 2 * m - 1; ++i)
                    snd(i, m + j) = snd(i + 1, m + j + 1);
                for (int i = m + 1; i <= 2 * m - 1; ++i)
                    snd(i, j) = snd(i + 1, j + 1);
            }
        }

        // New rows of Y'ZZ'Y, S'AA'S and L_a from the newest pair.
        int ipntr = head + col - 1;
        if (ipntr > m)
            ipntr = ipntr - m;
        int jpntr = head;
        for (int jy = 1; jy <= col; ++jy) {
            double temp1 = 0.0;
            double temp2 = 0.0;
            double temp3 = 0.0;
            for (int k = 1; k <= nfree; ++k) {
                const int k1 = index[k];
                temp1 = temp1 + wy(k1, ipntr) * wy(k1, jpntr);
            }
            for (int k = nfree + 1; k <= n; ++k) {
                const int k1 = index[k];
                temp2 = temp2 + ws(k1, ipntr) * ws(k1, jpntr);
                temp3 = temp3 + ws(k1, ipntr) * wy(k1, jpntr);
            }
            snd(col, jy) = temp1;
            snd(m + col, m + jy) = temp2;
            snd(m + col, jy) = temp3;
            jpntr = nextSlot(jpntr, m);
        }

        // New column of R_z.
        jpntr = head + col - 1;
        if (jpntr > m)
            jpntr = jpntr - m;
        ipntr = head;
        for (int i = 1; i <= col; ++i) {
            const int is = m + i;
            double temp3 = 0.0;
            for (int k = 1; k <= nfree; ++k) {
                const int k1 = index[k];
                temp3 = temp3 + ws(k1, ipntr) * wy(k1, jpntr);
            }
            ipntr = nextSlot(ipntr, m);
            snd(is, col) = temp3;
        }
        upcl = col - 1;
    }

    // Older entries of the (1,1) and (2,2) blocks, corrected for the
    // variables that entered or left the free set.
    int ipntr = head;
    for (int iy = 1; iy <= upcl; ++iy) {
        const int is = m + iy;
        int jpntr = head;
        for (int jy = 1; jy <= iy; ++jy) {
            const int js = m + jy;
            double temp1 = 0.0;
            double temp2 = 0.0;
            double temp3 = 0.0;
            double temp4 = 0.0;
            for (int k = 1; k <= nenter; ++k) {
                const int k1 = indx2[k];
                temp1 = temp1 + wy(k1, ipntr) * wy(k1, jpntr);
                temp2 = temp2 + ws(k1, ipntr) * ws(k1, jpntr);
            }
            for (int k = ileave; k <= n; ++k) {
                const int k1 = indx2[k];
                temp3 = temp3 + wy(k1, ipntr) * wy(k1, jpntr);
                temp4 = temp4 + ws(k1, ipntr) * ws(k1, jpntr);
            }
            snd(iy, jy) = (snd(iy, jy) + temp1) - temp3;
            snd(is, js) = (snd(is, js) - temp2) + temp4;
            jpntr = nextSlot(jpntr, m);
        }
        ipntr = nextSlot(ipntr, m);
    }

    // Older entries of the (2,1) block.
    ipntr = head;
    for (int is = m + 1; is <= m + upcl; ++is) {
        int jpntr = head;
        for (int jy = 1; jy <= upcl; ++jy) {
            double temp1 = 0.0;
            double temp3 = 0.0;
            for (int k = 1; k <= nenter; ++k) {
                const int k1 = indx2[k];
                temp1 = temp1 + ws(k1, ipntr) * wy(k1, jpntr);
            }
            for (int k = ileave; k <= n; ++k) {
                const int k1 = indx2[k];
                temp3 = temp3 + ws(k1, ipntr) * wy(k1, jpntr);
            }
            if (is <= jy + m)
                snd(is, jy) = (snd(is, jy) + temp1) - temp3;
            else
                snd(is, jy) = (snd(is, jy) - temp1) + temp3;
            jpntr = nextSlot(jpntr, m);
        }
        ipntr = nextSlot(ipntr, m);
    }

    // Upper triangle of K = [D + Y'ZZ'Y/theta, -L_a' + R_z'; -L_a + R_z, theta*S'AA'S].
    for (int iy = 1; iy <= col; ++iy) {
        const int is = col + iy;
        const int is1 = m + iy;
        for (int jy = 1; jy <= iy; ++jy) {
            const int js = col + jy;
            const int js1 = m + jy;
            wn(jy, iy) = snd(iy, jy) / theta;
            wn(js, is) = snd(is1, js1) * theta;
        }
        for (int jy = 1; jy <= iy - 1; ++jy)
            wn(jy, is) = -snd(is1, jy);
        for (int jy = iy; jy <= col; ++jy)
            wn(jy, is) = snd(is1, jy);
        wn(iy, iy) = wn(iy, iy) + sy(iy, iy);
    }

    // Factor the (1,1) block, solve for the (1,2) block, form and factor
    // the Schur complement in the (2,2) block.
    info = 0;
    if (!LBFGSBdpofa(wn, col)) {
        info = -1;
        return;
    }
    // Each column of the (1,2) block is one dtrsl job 11 with the factor;
    // solved side by side in place. The factor's diagonal is positive here.
    const int col2 = 2 * col;
    LBFGSBdtrslColumns(wn, col, col + 1, col2);
    for (int is = col + 1; is <= col2; ++is) {
        for (int js = is; js <= col2; ++js) {
            double sum = 0.0;
            for (int k = 1; k <= col; ++k)
                sum = sum + wn(k, is) * wn(k, js);
            wn(is, js) = sum + wn(is, js);
        }
    }
    for (int i = 1; i <= col; ++i)
        for (int j = 1; j <= col; ++j)
            workmat(i, j) = wn(col + i, col + j);
    info = 0;
    if (!LBFGSBdpofa(workmat, col)) {
        info = -2;
        return;
    }
    for (int i = 1; i <= col; ++i)
        for (int j = 1; j <= col; ++j)
            wn(col + i, col + j) = workmat(i, j);
}

void LBFGSBMinimizer::LBFGSBbmv(int /*m*/, int col, const Vec& v, Vec& p, int& info) const
{
    if (col == 0)
        return;

    // First block system: [D^(1/2), 0; -L*D^(-1/2), J] [p1; p2] = [v1; v2].
    p[col + 1] = v[col + 1];
    for (int i = 2; i <= col; ++i) {
        const int i2 = col + i;
        double sum = 0.0;
        for (int k = 1; k <= i - 1; ++k)
            sum = sum + sy(i, k) * v[k] / sy(k, k);
        p[i2] = sum + v[i2];
    }
    // The triangular solves work on p2 = p(col+1..2col) where it lies.
    double* const p2 = p.data() + col;
    LBFGSBdtrsl(wt, col, p2, 11, info);
    if (info != 0)
        return;
    for (int i = 1; i <= col; ++i)
        p[i] = v[i] / sqrtsy[i];

    // Second block system: [-D^(1/2), D^(-1/2)*L'; 0, J'] [p1; p2] = [p1; p2].
    LBFGSBdtrsl(wt, col, p2, 1, info);
    if (info != 0)
        return;
    for (int i = 1; i <= col; ++i)
        p[i] = -(p[i] / sqrtsy[i]);
    for (int i = 1; i <= col; ++i) {
        double sum = 0.0;
        for (int k = i + 1; k <= col; ++k)
            sum = sum + sy(k, i) * p[col + k] / sy(i, i);
        p[i] = sum + p[i];
    }
}

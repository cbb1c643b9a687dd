// SPDX-License-Identifier: GPL-3.0-or-later
// The start point of a minimisation and the generalized Cauchy point of each
// iteration: the first local minimiser of the quadratic model along the
// projected steepest-descent path x(t) = P(x - t*g).
#include "numerics/LBFGSBKernels.h"
#include "numerics/LBFGSBMinimizer.h"

#include <algorithm>
#include <cmath>

using namespace LBFGSB;

void LBFGSBMinimizer::LBFGSBactive(int n, const Vec& l, const Vec& u, const IVec& nbd, Vec& x, IVec& iwhere,
                                   bool& prjctd, bool& cnstnd, bool& boxed)
{
    prjctd = false;
    cnstnd = false;
    // boxed starts true and is cleared by any variable that lacks one of its bounds. With n = 0,
    // boxed stays true and cnstnd stays false.
    boxed = true;

    // Move the start point into the box.
    for (int i = 1; i <= n; ++i) {
        if (nbd[i] > 0) {
            // nbd 1 and 2 carry a lower bound, and nbd 2 and 3 an upper one. A point lying exactly
            // on a bound is kept and does not set prjctd.
            if (nbd[i] <= 2 && x[i] <= l[i]) {
                if (x[i] < l[i]) {
                    prjctd = true;
                    x[i] = l[i];
                }
            } else if (nbd[i] >= 2 && x[i] >= u[i]) {
                if (x[i] > u[i]) {
                    prjctd = true;
                    x[i] = u[i];
                }
            }
        }
    }

    // -1 always free, 3 always fixed (no room between the bounds), 0 free for now.
    for (int i = 1; i <= n; ++i) {
        if (nbd[i] != 2)
            boxed = false;
        if (nbd[i] == 0) {
            iwhere[i] = -1;
        } else {
            cnstnd = true;
            // The negated test also catches u < l and NaN bounds. For example, l = u = 2 marks the
            // variable fixed (3).
            if (nbd[i] == 2 && !(u[i] - l[i] > 0.0))
                iwhere[i] = 3;
            else
                iwhere[i] = 0;
        }
    }
}

void LBFGSBMinimizer::LBFGSBcauchy(int n, const Vec& x, const Vec& l, const Vec& u, const IVec& nbd,
                                   const Vec& g, IVec& iorder, IVec& iwhere, Vec& t, Vec& d, Vec& xcp, int m,
                                   double theta, int col, int head, Vec& p, Vec& c, Vec& wbp, Vec& v,
                                   int& nint, double sbgnrm, int& info) const
{
    // Quick exit: x is already stationary for the box.
    if (!(sbgnrm > 0.0)) {
        // A subgradient norm that is not positive (NaN included) leaves d, iwhere, nint and c
        // untouched, and xcp is just x.
        for (int i = 1; i <= n; ++i)
            xcp[i] = x[i];
        return;
    }

    bool bnded = true;
    // Breakpoint variables fill iorder from the front, and free ones from the back, counting nfree
    // down from n + 1. Both share one array without overlap.
    int nfree = n + 1;
    int nbreak = 0;
    int ibkmin = 0;
    double bkmin = 0.0;
    const int col2 = 2 * col;
    double f1 = 0.0;
    for (int i = 1; i <= col2; ++i)
        p[i] = 0.0;

    // Sweep: status, direction d = -g on the moving variables, p = W'd and
    // the breakpoints.
    double tl = 0.0;
    // tl and tu are read only for a variable whose own bound has just set them.
    double tu = 0.0;
    for (int i = 1; i <= n; ++i) {
        const double neggi = -g[i];
        if (iwhere[i] != 3 && iwhere[i] != -1) {
            if (nbd[i] <= 2)
                tl = x[i] - l[i];
            if (nbd[i] >= 2)
                tu = u[i] - x[i];
            const bool xlower = nbd[i] <= 2 && !(tl > 0.0);
            const bool xupper = nbd[i] >= 2 && !(tu > 0.0);
            iwhere[i] = 0;
            if (xlower) {
                // A variable at its lower bound whose descent would push it further down is held
                // there (1). Likewise a variable at its upper bound is held (2). A variable
                // strictly inside the box with zero gradient is marked -3.
                if (!(neggi > 0.0))
                    iwhere[i] = 1;
            } else if (xupper) {
                if (!(neggi < 0.0))
                    iwhere[i] = 2;
            } else {
                if (!(std::fabs(neggi) > 0.0))
                    iwhere[i] = -3;
            }
        }
        if (iwhere[i] != 0 && iwhere[i] != -1) {
            d[i] = 0.0;
            continue;
        }
        d[i] = neggi;
        // f1 collects -|d|^2 = g'd, the slope of the model at t = 0.
        f1 = f1 - neggi * neggi;
        int pointr = head;
        for (int j = 1; j <= col; ++j) {
            // p collects W'd column pair by column pair. pointr walks the col stored pairs from
            // head in circular order. The theta factor on the S half is applied once after the
            // sweep.
            p[j] = p[j] + wy(i, pointr) * neggi;
            p[col + j] = p[col + j] + ws(i, pointr) * neggi;
            pointr = nextSlot(pointr, m);
        }
        if (nbd[i] <= 2 && nbd[i] != 0 && neggi < 0.0) {
            nbreak = nbreak + 1;
            iorder[nbreak] = i;
            // The breakpoint is the distance to the bound divided by the speed. For example, x =
            // 1, l = 0, g = 2 gives neggi = -2 and t = 1/2 = 0.5.
            t[nbreak] = tl / (-neggi);
            if (nbreak == 1 || t[nbreak] < bkmin) {
                bkmin = t[nbreak];
                ibkmin = nbreak;
            }
        } else if (nbd[i] >= 2 && neggi > 0.0) {
            nbreak = nbreak + 1;
            iorder[nbreak] = i;
            t[nbreak] = tu / neggi;
            if (nbreak == 1 || t[nbreak] < bkmin) {
                bkmin = t[nbreak];
                ibkmin = nbreak;
            }
        } else {
            // The variable has no breakpoint on this path. bnded is cleared once such a variable
            // actually moves, so the path would go on past the last breakpoint.
            nfree = nfree - 1;
            iorder[nfree] = i;
            if (std::fabs(neggi) > 0.0)
                bnded = false;
        }
    }

    if (theta != 1.0) {
        for (int j = 1; j <= col; ++j)
            p[col + j] = theta * p[col + j];
    }
    for (int i = 1; i <= n; ++i)
        xcp[i] = x[i];
    // With no breakpoint and no free variable, every d is 0 and xcp stays x.
    if (nbreak == 0 && nfree == n + 1)
        return; // nothing moves

    // Slope and curvature of the model at the start of the path.
    for (int j = 1; j <= col2; ++j)
        c[j] = 0.0;
    // f2 is the curvature d'Bd = theta|d|^2 - p'Mp, and v = M p comes from bmv.
    double f2 = -(theta * f1);
    const double f2org = f2;
    if (col > 0) {
        LBFGSBbmv(m, col, p, v, info);
        // A failed bmv is reported through info, with xcp still equal to x.
        if (info != 0)
            return;
        double vp = 0.0;
        for (int k = 1; k <= col2; ++k)
            vp = vp + v[k] * p[k];
        f2 = f2 - vp;
    }
    // dtm minimises f1*t + f2*t^2/2 on the current segment. For example, f1 = -4 and f2 = 2 give
    // dtm = 2.
    double dtm = -(f1 / f2);
    double tsum = 0.0;
    nint = 1;

    // Search along the path, breakpoint by breakpoint.
    if (nbreak > 0) {
        int nleft = nbreak;
        int iter = 1;
        double tj = 0.0;
        for (;;) {
            const double tj0 = tj;
            int ibp = 0;
            // The smallest breakpoint is already known from the sweep, so the heap is first built
            // at iteration 2.
            if (iter == 1) {
                tj = bkmin;
                ibp = iorder[ibkmin];
            } else {
                // The consumed minimum is overwritten by the last entry. hpsolb (iheap 0 at iter
                // 2) then heapifies t(1..nleft) and moves the next least to position nleft.
                if (iter == 2 && ibkmin != nbreak) {
                    t[ibkmin] = t[nbreak];
                    iorder[ibkmin] = iorder[nbreak];
                }
                LBFGSBhpsolb(nleft, t, iorder, iter - 2);
                tj = t[nleft];
                ibp = iorder[nleft];
            }
            const double dt = tj - tj0;
            // The segment minimiser falls before the next breakpoint, so the search stops here.
            if (dtm < dt)
                break; // the minimiser lies on this segment

            // Pass the breakpoint and fix variable ibp at its bound.
            tsum = tsum + dt;
            nleft = nleft - 1;
            iter = iter + 1;
            const double dibp = d[ibp];
            d[ibp] = 0.0;
            double zibp = 0.0;
            if (dibp > 0.0) {
                zibp = u[ibp] - x[ibp];
                xcp[ibp] = u[ibp];
                iwhere[ibp] = 2;
            } else {
                zibp = l[ibp] - x[ibp];
                xcp[ibp] = l[ibp];
                iwhere[ibp] = 1;
            }
            // Every variable has reached a bound, so the whole step is taken and the model is not
            // updated further.
            if (nleft == 0 && nbreak == n) {
                // Every variable is fixed: xcp is the far end of the path.
                dtm = dt;
                if (col > 0) {
                    for (int k = 1; k <= col2; ++k)
                        c[k] = c[k] + dtm * p[k];
                }
                return;
            }

            nint = nint + 1;
            const double dibp2 = dibp * dibp;
            // This removes variable ibp from the direction: the slope gains the passed segment's
            // curvature and ibp's own terms, and the curvature loses theta*dibp^2.
            f1 = ((f1 + dt * f2) + dibp2) - (theta * dibp) * zibp;
            f2 = f2 - theta * dibp2;
            if (col > 0) {
                for (int k = 1; k <= col2; ++k)
                    c[k] = c[k] + dt * p[k];
                int pointr = head;
                for (int j = 1; j <= col; ++j) {
                    wbp[j] = wy(ibp, pointr);
                    wbp[col + j] = theta * ws(ibp, pointr);
                    pointr = nextSlot(pointr, m);
                }
                LBFGSBbmv(m, col, wbp, v, info);
                if (info != 0)
                    return;
                double wmc = 0.0;
                double wmp = 0.0;
                double wmw = 0.0;
                for (int k = 1; k <= col2; ++k)
                    wmc = wmc + c[k] * v[k];
                for (int k = 1; k <= col2; ++k)
                    wmp = wmp + p[k] * v[k];
                for (int k = 1; k <= col2; ++k)
                    wmw = wmw + wbp[k] * v[k];
                for (int k = 1; k <= col2; ++k)
                    p[k] = p[k] - dibp * wbp[k];
                f1 = f1 + dibp * wmc;
                f2 = (f2 + 2.0 * dibp * wmp) - dibp2 * wmw;
            }
            // This keeps the curvature at least MachineEpsilon times its starting value, so -f1/f2
            // stays finite and positive curvature is kept.
            f2 = std::max(MachineEpsilon * f2org, f2);
            if (nleft > 0) {
                dtm = -(f1 / f2);
                continue;
            }
            // Past the last breakpoint only variables with zero gradient remain, so the step stops
            // at that breakpoint.
            if (bnded) {
                f1 = 0.0;
                f2 = 0.0;
                dtm = 0.0;
            } else {
                dtm = -(f1 / f2);
            }
            break;
        }
    }

    // Move to the minimiser on the last segment.
    if (!(dtm > 0.0))
        dtm = 0.0;
    tsum = tsum + dtm;
    for (int i = 1; i <= n; ++i)
        xcp[i] = xcp[i] + tsum * d[i];
    // c ends as the sum of segment length times p over every segment passed, that is W'(xcp - x).
    if (col > 0) {
        for (int k = 1; k <= col2; ++k)
            c[k] = c[k] + dtm * p[k];
    }
}

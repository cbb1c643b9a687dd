// SPDX-License-Identifier: GPL-3.0-or-later
#include "numerics/LBFGSBLineSearch.h"

#include <algorithm>
#include <cmath>

namespace LBFGSB {

namespace {
// The decrease test accepts f <= fold + stp*0.001*gd. The curvature test needs |g'd| <= 0.9|gd| at
// the start. kXtol is the relative width of the bracket at which the search gives up.
constexpr double kFtol = 1.0e-3;
constexpr double kGtol = 0.9;
constexpr double kXtol = 0.1;
constexpr double kStpmin = 0.0;
// kBig serves as the step bound when no variable limits the step.
constexpr double kBig = 1.0e10;
} // namespace

void LBFGSBlnsrlb(int n, const Vec& l, const Vec& u, const IVec& nbd, Vec& x, double f, const Vec& g,
                  const Vec& d, Vec& r, Vec& t, const Vec& z, int iter, int& nfgv, int& info, int& task,
                  bool boxed, bool cnstnd, LineSearchState& ls)
{
    // FG_LNSRCH means the caller is returning f and g at the last trial point. Any other task
    // starts a new search along d.
    if (task != FG_LNSRCH) {
        double dtd = 0.0;
        for (int i = 1; i <= n; ++i)
            dtd = dtd + d[i] * d[i];
        ls.dtd = dtd;
        ls.dnorm = std::sqrt(dtd);

        // The largest step that keeps every variable inside its bounds.
        ls.stpmx = kBig;
        if (cnstnd) {
            // On the first iteration with any bound, the step is capped at 1 rather than computed
            // from the bounds.
            if (iter == 0) {
                ls.stpmx = 1.0;
            } else {
                for (int i = 1; i <= n; ++i) {
                    if (nbd[i] == 0)
                        continue;
                    const double a1 = d[i];
                    // For a variable moving down, a2 = l - x. A variable already at its bound
                    // forbids any step. Otherwise the cap shrinks to the step that just reaches
                    // the bound: x = 3, l = 1, d = -4 gives a2 = -2 and stpmx = 0.5.
                    if (a1 < 0.0 && nbd[i] <= 2) {
                        const double a2 = l[i] - x[i];
                        if (a2 >= 0.0)
                            ls.stpmx = 0.0;
                        else if (a1 * ls.stpmx < a2)
                            ls.stpmx = a2 / a1;
                    } else if (a1 > 0.0 && nbd[i] >= 2) {
                        const double a2 = u[i] - x[i];
                        if (a2 <= 0.0)
                            ls.stpmx = 0.0;
                        else if (a1 * ls.stpmx > a2)
                            ls.stpmx = a2 / a1;
                    }
                }
            }
        }
        // On the first iteration of an unboxed problem, the trial step moves unit distance. For
        // example, |d| = 4 gives stp = 0.25, unless stpmx is smaller.
        if (iter == 0 && !boxed)
            ls.stp = std::min(1.0 / ls.dnorm, ls.stpmx);
        else
            ls.stp = 1.0;

        // t and r keep x and g from the start of the search. Trial points are built from t, and
        // the caller can return to it.
        for (int i = 1; i <= n; ++i) {
            t[i] = x[i];
            r[i] = g[i];
        }
        ls.fold = f;
        ls.ifun = 0;
        ls.iback = 0;
        ls.csave = kSearchStart;
    }

    double gd = 0.0;
    for (int i = 1; i <= n; ++i)
        gd = gd + g[i] * d[i];
    ls.gd = gd;
    // gdold and the descent check are set only on the first call of a search. Later calls just
    // hand the new derivative to dcsrch.
    if (ls.ifun == 0) {
        ls.gdold = gd;
        // A directional derivative that is not negative (a NaN included)
        // gives no descent: the search cannot start.
        if (!(gd < 0.0)) {
            info = kAscentDirection;
            return;
        }
    }

    // dcsrch rewrites stp and csave in place, and keeps its bracket in isave and dsave between
    // calls.
    LBFGSBdcsrch(f, gd, ls.stp, kFtol, kGtol, kXtol, kStpmin, ls.stpmx, ls.csave, ls.isave, ls.dsave);

    ls.xstep = ls.stp * ls.dnorm;
    if (ls.csave == kSearchError) {
        // The step search refused its input (typically a start step beyond
        // stpmx, so the trial point would leave the box). Evaluating there
        // anyway would hand the objective a point outside the bounds and
        // resume the step search from a stale state: end the search as
        // failed and let the driver recover from the start of the search.
        info = kStepSearchError;
        return;
    }
    // Any state other than warning or convergence asks for a new trial point. The caller must
    // evaluate f and g there and call back with task FG_LNSRCH. iback counts the evaluations after
    // the first.
    if (ls.csave != kSearchWarning && ls.csave != kSearchConvergence) {
        task = FG_LNSRCH;
        ls.ifun = ls.ifun + 1;
        nfgv = nfgv + 1;
        ls.iback = ls.ifun - 1;
        // A unit step takes x from z rather than recomputing stp*d + t.
        if (ls.stp == 1.0) {
            for (int i = 1; i <= n; ++i)
                x[i] = z[i];
        } else {
            for (int i = 1; i <= n; ++i)
                x[i] = ls.stp * d[i] + t[i];
        }
    } else {
        // The search ends with x, f and g at the last evaluated point, and the caller moves on.
        task = NEW_X;
    }
}

void LBFGSBdcsrch(double f, double g, double& stp, double ftol, double gtol, double xtol, double stpmin,
                  double stpmax, int& task, std::array<int, 3>& isave, std::array<double, 14>& dsave)
{
    constexpr double xtrapl = 1.1;
    constexpr double xtrapu = 4.0;
    constexpr double p5 = 0.5;
    constexpr double p66 = 0.66;

    // Every failed check sets the error state. Nothing is saved, so the next call must start again
    // with kSearchStart.
    if (task == kSearchStart) {
        if (stp < stpmin)
            task = kSearchError;
        if (stp > stpmax)
            task = kSearchError;
        if (g >= 0.0)
            task = kSearchError;
        if (ftol < 0.0)
            task = kSearchError;
        if (gtol < 0.0)
            task = kSearchError;
        if (xtol < 0.0)
            task = kSearchError;
        if (stpmin < 0.0)
            task = kSearchError;
        if (stpmax < stpmin)
            task = kSearchError;
        if (task == kSearchError)
            return;

        const double finit = f;
        const double ginit = g;
        const double width = stpmax - stpmin;
        // Slot 0 of isave and dsave is unused, and the state sits in slots 1 onward.
        isave[1] = 0; // brackt
        isave[2] = 1; // stage
        dsave[1] = ginit;
        dsave[2] = ftol * ginit; // gtest
        dsave[3] = ginit;        // gx
        dsave[4] = ginit;        // gy
        dsave[5] = finit;
        dsave[6] = finit; // fx
        dsave[7] = finit; // fy
        dsave[8] = 0.0;   // stx
        dsave[9] = 0.0;   // sty
        dsave[10] = 0.0;  // stmin
        // The first bracket reaches up to 5*stp, so stp = 1 gives stmax = 5. width1 starts at
        // twice the full width, so the first bisection test cannot fire.
        dsave[11] = stp + xtrapu * stp;
        dsave[12] = width;
        dsave[13] = width / p5;
        task = kSearchFG;
        return;
    }

    // A continuing call restores the bracket, stage and best points saved by the previous call.
    bool brackt = isave[1] == 1;
    int stage = isave[2];
    const double ginit = dsave[1];
    const double gtest = dsave[2];
    double gx = dsave[3];
    double gy = dsave[4];
    const double finit = dsave[5];
    double fx = dsave[6];
    double fy = dsave[7];
    double stx = dsave[8];
    double sty = dsave[9];
    double stmin = dsave[10];
    double stmax = dsave[11];
    double width = dsave[12];
    double width1 = dsave[13];

    const auto save = [&] {
        isave[1] = brackt ? 1 : 0;
        isave[2] = stage;
        dsave[1] = ginit;
        dsave[2] = gtest;
        dsave[3] = gx;
        dsave[4] = gy;
        dsave[5] = finit;
        dsave[6] = fx;
        dsave[7] = fy;
        dsave[8] = stx;
        dsave[9] = sty;
        dsave[10] = stmin;
        dsave[11] = stmax;
        dsave[12] = width;
        dsave[13] = width1;
    };

    const double ftest = finit + stp * gtest;
    // Stage 2 begins once a step gives sufficient decrease with a derivative that is no longer
    // negative.
    if (stage == 1 && f <= ftest && g >= 0.0)
        stage = 2;

    // These four warnings stop the search at the current step without converging.
    if (brackt && (stp <= stmin || stp >= stmax))
        task = kSearchWarning; // rounding errors prevent progress
    if (brackt && stmax - stmin <= xtol * stmax)
        task = kSearchWarning; // xtol test satisfied
    if (stp == stpmax && f <= ftest && g <= gtest)
        task = kSearchWarning; // step at stpmax
    if (stp == stpmin && (f > ftest || g >= gtest))
        task = kSearchWarning; // step at stpmin
    // Convergence is tested last, so it overrides a warning raised in the same call.
    if (f <= ftest && std::fabs(g) <= gtol * (-ginit))
        task = kSearchConvergence;
    if (task == kSearchWarning || task == kSearchConvergence) {
        save();
        return;
    }

    // In the first stage, while f is above the sufficient-decrease line,
    // the step rule works on the modified function f - stp * gtest.
    if (stage == 1 && f <= fx && f > ftest) {
        const double fm = f - stp * gtest;
        double fxm = fx - stx * gtest;
        double fym = fy - sty * gtest;
        const double gm = g - gtest;
        double gxm = gx - gtest;
        double gym = gy - gtest;
        LBFGSBdcstep(stx, fxm, gxm, sty, fym, gym, stp, fm, gm, brackt, stmin, stmax);
        fx = fxm + stx * gtest;
        fy = fym + sty * gtest;
        gx = gxm + gtest;
        gy = gym + gtest;
    } else {
        LBFGSBdcstep(stx, fx, gx, sty, fy, gy, stp, f, g, brackt, stmin, stmax);
    }

    if (brackt) {
        // If the bracket has not shrunk to below 0.66 of its width two steps ago, the next step is
        // its midpoint.
        if (std::fabs(sty - stx) >= p66 * width1)
            stp = stx + p5 * (sty - stx);
        width1 = width;
        width = std::fabs(sty - stx);
    }
    if (brackt) {
        stmin = std::min(stx, sty);
        stmax = std::max(stx, sty);
    } else {
        // While unbracketed, the next step lies between 1.1 and 4 times the last move beyond stp.
        // For example, stx = 0 and stp = 1 give stmin = 2.1 and stmax = 5.
        stmin = stp + xtrapl * (stp - stx);
        stmax = stp + xtrapu * (stp - stx);
    }
    stp = std::max(stp, stpmin);
    stp = std::min(stp, stpmax);
    // When rounding leaves no room inside the bracket, the step falls back to the best point so
    // far, stx.
    if (brackt && (stp <= stmin || stp >= stmax || stmax - stmin <= xtol * stmax))
        stp = stx;

    // The caller evaluates f and g at the new stp and calls back.
    task = kSearchFG;
    save();
}

void LBFGSBdcstep(double& stx, double& fx, double& dx, double& sty, double& fy, double& dy, double& stp,
                  double fp, double dp, bool& brackt, double stpmin, double stpmax)
{
    constexpr double p66 = 0.66;
    // sgnd is negative exactly when the derivatives at stp and stx have opposite signs.
    const double sgnd = dp * (dx / std::fabs(dx));
    double stpf = 0.0;

    // The cubic step is taken when it lies nearer stx than the quadratic one. Otherwise the step
    // goes halfway between the two.
    if (fp > fx) {
        // Higher value: the minimum is bracketed.
        const double theta = 3.0 * (fx - fp) / (stp - stx) + dx + dp;
        const double s = std::max({std::fabs(theta), std::fabs(dx), std::fabs(dp)});
        // Dividing by s before squaring keeps the terms near 1, so they do not overflow.
        double gamma = s * std::sqrt((theta / s) * (theta / s) - (dx / s) * (dp / s));
        if (stp < stx)
            gamma = -gamma;
        const double p = (gamma - dx) + theta;
        const double q = ((gamma - dx) + gamma) + dp;
        const double r = p / q;
        const double stpc = stx + r * (stp - stx);
        const double stpq = stx + ((dx / ((fx - fp) / (stp - stx) + dx)) / 2.0) * (stp - stx);
        if (std::fabs(stpc - stx) < std::fabs(stpq - stx))
            stpf = stpc;
        else
            stpf = stpc + (stpq - stpc) / 2.0;
        brackt = true;
    } else if (sgnd < 0.0) {
        // Derivatives of opposite sign: the minimum is bracketed.
        const double theta = 3.0 * (fx - fp) / (stp - stx) + dx + dp;
        const double s = std::max({std::fabs(theta), std::fabs(dx), std::fabs(dp)});
        double gamma = s * std::sqrt((theta / s) * (theta / s) - (dx / s) * (dp / s));
        if (stp > stx)
            gamma = -gamma;
        const double p = (gamma - dp) + theta;
        const double q = ((gamma - dp) + gamma) + dx;
        const double r = p / q;
        const double stpc = stp + r * (stx - stp);
        const double stpq = stp + (dp / (dp - dx)) * (stx - stp);
        // Here the step farther from stp is taken, which keeps the bracket's far end in play.
        if (std::fabs(stpc - stp) > std::fabs(stpq - stp))
            stpf = stpc;
        else
            stpf = stpq;
        brackt = true;
    } else if (std::fabs(dp) < std::fabs(dx)) {
        // Same sign, the derivative's magnitude decreases.
        const double theta = 3.0 * (fx - fp) / (stp - stx) + dx + dp;
        const double s = std::max({std::fabs(theta), std::fabs(dx), std::fabs(dp)});
        // The max with 0 covers a cubic with no real minimiser. If r < 0 and gamma is nonzero, the
        // cubic step is used; otherwise the step jumps to stpmax or stpmin in the direction of
        // travel.
        double gamma = s * std::sqrt(std::max(0.0, (theta / s) * (theta / s) - (dx / s) * (dp / s)));
        if (stp > stx)
            gamma = -gamma;
        const double p = (gamma - dp) + theta;
        const double q = (gamma + (dx - dp)) + gamma;
        const double r = p / q;
        double stpc = 0.0;
        if (r < 0.0 && gamma != 0.0)
            stpc = stp + r * (stx - stp);
        else if (stp > stx)
            stpc = stpmax;
        else
            stpc = stpmin;
        const double stpq = stp + (dp / (dp - dx)) * (stx - stp);
        if (brackt) {
            if (std::fabs(stpc - stp) < std::fabs(stpq - stp))
                stpf = stpc;
            else
                stpf = stpq;
            // Inside a bracket, the step may go at most 0.66 of the way from stp toward sty.
            if (stp > stx)
                stpf = std::min(stp + p66 * (sty - stp), stpf);
            else
                stpf = std::max(stp + p66 * (sty - stp), stpf);
        } else {
            if (std::fabs(stpc - stp) > std::fabs(stpq - stp))
                stpf = stpc;
            else
                stpf = stpq;
            // Without a bracket, the extrapolated step is clamped to [stpmin, stpmax].
            stpf = std::min(stpmax, stpf);
            stpf = std::max(stpmin, stpf);
        }
    } else {
        // Same sign, the derivative's magnitude does not decrease.
        if (brackt) {
            // This is the cubic through stp and sty, used only once a bracket exists. Without one,
            // the step jumps to the end of the range it is heading for.
            const double theta = 3.0 * (fp - fy) / (sty - stp) + dy + dp;
            const double s = std::max({std::fabs(theta), std::fabs(dy), std::fabs(dp)});
            double gamma = s * std::sqrt((theta / s) * (theta / s) - (dy / s) * (dp / s));
            if (stp > sty)
                gamma = -gamma;
            const double p = (gamma - dp) + theta;
            const double q = ((gamma - dp) + gamma) + dy;
            const double r = p / q;
            const double stpc = stp + r * (sty - stp);
            stpf = stpc;
        } else if (stp > stx) {
            stpf = stpmax;
        } else {
            stpf = stpmin;
        }
    }

    // The new interval of uncertainty.
    if (fp > fx) {
        // A higher value makes stp the new far end sty. Otherwise stp becomes the best point stx,
        // and on opposite derivative signs the old stx becomes sty.
        sty = stp;
        fy = fp;
        dy = dp;
    } else {
        if (sgnd < 0.0) {
            sty = stx;
            fy = fx;
            dy = dx;
        }
        stx = stp;
        fx = fp;
        dx = dp;
    }
    // The new trial step goes back to dcsrch through stp.
    stp = stpf;
}

} // namespace LBFGSB

// SPDX-License-Identifier: GPL-3.0-or-later
// The driver of the minimiser: input check, the iteration (Cauchy point,
// subspace step, line search, stopping tests, memory update) and the
// recovery from failures inside an iteration.
#include "numerics/LBFGSBMinimizer.h"

#include <algorithm>
#include <cmath>

using namespace LBFGSB;

// Runs the bound-constrained L-BFGS-B minimisation from the starting x. The input is checked and
// the member workspace is sized before any routine indexes it. After one evaluation, each pass
// computes the generalized Cauchy point and a subspace step over the free variables. A line search
// follows, in which lnsrlb and funcGrad take turns until it accepts or fails. The stopping tests
// come next, and then the correction pair is added to the memory. A failure inside a pass discards
// the memory and repeats the pass from the current point. isConverged and resultText classify and
// describe the result codes.
bool isConverged(LBFGSBResult result)
{
    switch (result) {
    case LBFGSBResult::StoppedByCriterion:
    case LBFGSBResult::FunctionReduction:
    case LBFGSBResult::StepTooSmall:
    case LBFGSBResult::ProjectedGradient:
        return true;
    case LBFGSBResult::InvalidInput:
    case LBFGSBResult::LineSearchFailed:
    case LBFGSBResult::EvaluationFailed:
    case LBFGSBResult::IterationLimit:
        break;
    }
    return false;
}

// A value outside the enumeration falls through to the final text.
QString resultText(LBFGSBResult result)
{
    switch (result) {
    case LBFGSBResult::InvalidInput:
        return QStringLiteral("invalid input");
    case LBFGSBResult::LineSearchFailed:
        return QStringLiteral("line search failed");
    case LBFGSBResult::EvaluationFailed:
        return QStringLiteral("function value or gradient not finite");
    case LBFGSBResult::StoppedByCriterion:
        return QStringLiteral("stopped by the caller's criterion");
    case LBFGSBResult::FunctionReduction:
        return QStringLiteral("relative reduction of f below tolerance");
    case LBFGSBResult::StepTooSmall:
        return QStringLiteral("step below tolerance");
    case LBFGSBResult::ProjectedGradient:
        return QStringLiteral("projected gradient below tolerance");
    case LBFGSBResult::IterationLimit:
        return QStringLiteral("iteration limit reached");
    }
    return QStringLiteral("unknown result");
}

namespace {

// Only entries 1..n of g are checked; index 0 of every vector is unused.
bool stepIsFinite(int n, double f, const Vec& g)
{
    if (!std::isfinite(f))
        return false;
    for (int i = 1; i <= n; ++i) {
        if (!std::isfinite(g[i]))
            return false;
    }
    return true;
}

// a <= b as the stopping tests decide it: "a is not greater than b", so a
// NaN on either side makes the test hold.
bool notGreater(double a, double b)
{
    return !(a > b);
}

} // namespace

// Returns true on any bad input but keeps scanning, so info and k describe only the last bad bound
// entry. They stay untouched when only n, m or EpsF is bad.
bool LBFGSBMinimizer::LBFGSBerrclb(int n, int m, double EpsF, const Vec& l, const Vec& u, const IVec& nbd,
                                   int& info, int& k)
{
    bool bad = false;
    if (n <= 0)
        bad = true;
    if (m <= 0)
        bad = true;
    if (n < m)
        bad = true;
    if (EpsF < 0.0)
        bad = true;
    for (int i = 1; i <= n; ++i) {
        if (nbd[i] < 0 || nbd[i] > 3) {
            bad = true;
            info = -6;
            k = i;
        }
        if (nbd[i] == 2 && u[i] < l[i]) {
            bad = true;
            info = -7;
            k = i;
        }
    }
    return bad;
}

void LBFGSBMinimizer::LBFGSBprojgr(int n, const Vec& l, const Vec& u, const IVec& nbd, const Vec& x,
                                   const Vec& g, double& sbgnrm)
{
    sbgnrm = 0.0;
    for (int i = 1; i <= n; ++i) {
        double gi = g[i];
        if (nbd[i] != 0) {
            if (gi < 0.0) {
                if (nbd[i] >= 2)
                    gi = std::max(x[i] - u[i], gi);
            } else {
                if (nbd[i] <= 2)
                    gi = std::min(x[i] - l[i], gi);
            }
        }
        sbgnrm = std::max(sbgnrm, std::fabs(gi));
    }
}

// Vectors get size+1 entries for 1-based indexing, and those of length 2m hold the stacked [Y S]
// products. The line search state is cleared too.
void LBFGSBMinimizer::sizeWorkspace(int n, int m)
{
    ws.resize(n, m);
    wy.resize(n, m);
    sy.resize(m, m);
    ss.resize(m, m);
    wt.resize(m, m);
    workmat.resize(m, m);
    wn.resize(2 * m, 2 * m);
    snd.resize(2 * m, 2 * m);

    const auto vec = [](Vec& v, int size) { v.assign(static_cast<std::size_t>(size) + 1, 0.0); };
    const auto ivec = [](IVec& v, int size) { v.assign(static_cast<std::size_t>(size) + 1, 0); };
    vec(g, n);
    vec(xold, n);
    vec(xdiff, n);
    vec(z, n);
    vec(d, n);
    vec(r, n);
    vec(t, n);
    vec(wa, 2 * m);
    vec(p, 2 * m);
    vec(c, 2 * m);
    vec(wbp, 2 * m);
    vec(v, 2 * m);
    vec(sqrtsy, m);
    ivec(index, n);
    ivec(iwhere, n);
    ivec(indx2, n);
    ls = LineSearchState{};
}

LBFGSBResult LBFGSBMinimizer::LBFGSBMinimize(int n, int m, Vec& x, double EpsG, double EpsF, double EpsX,
                                             int MaxIts, const IVec& nbd, const Vec& l, const Vec& u,
                                             const Objective& funcGrad, const StoppingCriterion& stop)
{
    // These are zeroed first so that an early InvalidInput return reports zero counts.
    m_iter = 0;
    m_nfgv = 0;
    m_resets = 0;
    m_f = 0.0;

    // Input check, before anything is sized or evaluated. The vector sizes
    // are this interface's own addition: every routine indexes 1..n freely.
    {
        // Needs n+1 entries because routines index 1..n.
        const auto fits = [n](std::size_t size) { return n >= 0 && size >= static_cast<std::size_t>(n) + 1; };
        if (!fits(x.size()) || !fits(nbd.size()) || !fits(l.size()) || !fits(u.size()) || !funcGrad)
            return LBFGSBResult::InvalidInput;
        int errInfo = 0;
        int errK = 0;
        // Only errclb's verdict is used; its info and k are dropped.
        if (LBFGSBerrclb(n, m, EpsF, l, u, nbd, errInfo, errK) || MaxIts < 0 || EpsG < 0.0 || EpsX < 0.0)
            return LBFGSBResult::InvalidInput;
    }

    sizeWorkspace(n, m);

    // The memory state (empty), the counters and the iteration's scalars.
    int col = 0;
    int head = 1;
    int itail = 0;
    double theta = 1.0;
    int iupdat = 0;
    bool updatd = false;
    int iter = 0;
    int nfgv = 0;
    int nint = 0;
    int nfree = n;
    int nenter = 0;
    int ileave = 0;
    bool wrk = false;
    int iinfo = 0;
    int iword = 0;
    int task = kTaskStart;
    double f = 0.0;
    double sbgnrm = 0.0;
    bool prjctd = false;
    bool cnstnd = false;
    bool boxed = false;

    // Empties the correction memory but keeps x, f and g. itail needs no reset because matupd
    // recomputes it from head while iupdat <= m: head=1 and iupdat=1 give itail=1.
    const auto reset = [&] {
        iinfo = 0;
        col = 0;
        head = 1;
        theta = 1.0;
        iupdat = 0;
        updatd = false;
        ++m_resets;
    };
    // Publishes the counters and f for every exit after sizing.
    const auto finish = [&](LBFGSBResult result) {
        m_iter = iter;
        m_nfgv = nfgv;
        m_f = f;
        return result;
    };

    LBFGSBactive(n, l, u, nbd, x, iwhere, prjctd, cnstnd, boxed);

    // xold holds the previous iterate for the step-length test.
    for (int i = 1; i <= n; ++i)
        xold[i] = x[i];
    funcGrad(x, f, g);
    nfgv = 1;
    if (!stepIsFinite(n, f, g))
        return finish(LBFGSBResult::EvaluationFailed);

    LBFGSBprojgr(n, l, u, nbd, x, g, sbgnrm);
    // With EpsG = 0, only an exactly zero projected gradient stops here.
    if (notGreater(sbgnrm, EpsG))
        return finish(LBFGSBResult::ProjectedGradient);

    for (;;) {
        iword = -1;

        // Generalized Cauchy point, skipped when nothing is bounded and the
        // memory is not empty.
        if (!cnstnd && col > 0) {
            // With no bounds in use, the Cauchy point is x itself. K is reformed only if the
            // memory changed in the last pass.
            for (int i = 1; i <= n; ++i)
                z[i] = x[i];
            wrk = updatd;
            nint = 0;
        } else {
            LBFGSBcauchy(n, x, l, u, nbd, g, indx2, iwhere, t, d, z, m, theta, col, head, p, c, wbp, v, nint,
                         sbgnrm, iinfo);
            // A failure discards the memory and retries the pass, so the Cauchy step then runs on
            // an empty memory.
            if (iinfo != 0) {
                reset();
                continue;
            }
            LBFGSBfreev(n, nfree, index, nenter, ileave, indx2, iwhere, wrk, updatd, cnstnd, iter);
        }

        // Subspace minimisation over the variables free at the Cauchy point.
        if (nfree != 0 && col != 0) {
            // wrk says whether the free set or the memory changed, and so whether K must be
            // rebuilt.
            if (wrk) {
                LBFGSBformk(n, nfree, index, nenter, ileave, indx2, iupdat, updatd, m, theta, col, head,
                            iinfo);
                if (iinfo != 0) {
                    reset();
                    continue;
                }
            }
            LBFGSBcmprlb(n, m, x, g, z, r, c, wa, index, theta, col, head, nfree, cnstnd, iinfo);
            if (iinfo == 0)
                LBFGSBsubsm(n, m, nfree, index, l, u, nbd, z, r, theta, col, head, iword, wa, iinfo);
            if (iinfo != 0) {
                reset();
                continue;
            }
        }

        // Line search along d = z - x.
        for (int i = 1; i <= n; ++i)
            d[i] = z[i] - x[i];
        // kTaskStart makes lnsrlb begin a new search, saving x in t, g in r and f in ls.fold.
        task = kTaskStart;
        LBFGSBlnsrlb(n, l, u, nbd, x, f, g, d, r, t, z, iter, nfgv, iinfo, task, boxed, cnstnd, ls);
        // Each FG_LNSRCH asks for an evaluation at the new x. The loop is capped at 20 backtracks
        // through ls.iback.
        while (iinfo == 0 && ls.iback < 20 && task == FG_LNSRCH) {
            funcGrad(x, f, g);
            LBFGSBlnsrlb(n, l, u, nbd, x, f, g, d, r, t, z, iter, nfgv, iinfo, task, boxed, cnstnd, ls);
        }

        // Accepted, but at a value or gradient that is not finite: the
        // objective broke down; return the last finite iterate.
        if (iinfo == 0 && ls.iback < 20 && !stepIsFinite(n, f, g)) {
            // t, r and ls.fold still hold the search's start point.
            for (int i = 1; i <= n; ++i) {
                x[i] = t[i];
                g[i] = r[i];
            }
            f = ls.fold;
            return finish(LBFGSBResult::EvaluationFailed);
        }

        if (iinfo != 0 || ls.iback >= 20) {
            // Failed line search: back to its start point.
            for (int i = 1; i <= n; ++i) {
                x[i] = t[i];
                g[i] = r[i];
            }
            f = ls.fold;
            // With an empty memory a reset cannot help, so the failure is final. Otherwise the
            // pass is retried from the restored point with the memory emptied.
            if (col == 0) {
                if (iinfo == 0) {
                    // The count ended it; its last trial point was never evaluated.
                    iinfo = -9;
                    // The count was charged for a trial point that was never evaluated, so it is
                    // taken back.
                    nfgv = nfgv - 1;
                    ls.ifun = ls.ifun - 1;
                    ls.iback = ls.iback - 1;
                }
                task = kTaskStop;
                iter = iter + 1;
                return finish(LBFGSBResult::LineSearchFailed);
            }
            if (iinfo == 0)
                nfgv = nfgv - 1;
            reset();
            continue;
        }

        // New iterate.
        iter = iter + 1;

        // Stopping tests.
        LBFGSBprojgr(n, l, u, nbd, x, g, sbgnrm);
        if (notGreater(sbgnrm, EpsG))
            return finish(LBFGSBResult::ProjectedGradient);
        double tf = 0.0;
        for (int i = 1; i <= n; ++i) {
            xdiff[i] = xold[i] - x[i];
            tf = tf + xdiff[i] * xdiff[i];
        }
        tf = std::sqrt(tf);
        if (notGreater(tf, EpsX))
            return finish(LBFGSBResult::StepTooSmall);
        // The test is relative with a floor of 1. For example, fold=100, f=99.99 and EpsF=1e-4
        // give 0.01 <= 0.01, so the search stops.
        double ddum = std::max(std::fabs(ls.fold), std::max(std::fabs(f), 1.0));
        if (notGreater(ls.fold - f, EpsF * ddum))
            return finish(LBFGSBResult::FunctionReduction);
        // MaxIts = 0 means no iteration limit.
        if (iter > MaxIts && MaxIts > 0)
            return finish(LBFGSBResult::IterationLimit);
        if (stop && stop(iter, x, f, g))
            return finish(LBFGSBResult::StoppedByCriterion);

        // The correction pair of this step.
        for (int i = 1; i <= n; ++i)
            xold[i] = x[i];
        double rr = 0.0;
        for (int i = 1; i <= n; ++i) {
            // r held the gradient at the search start, so it becomes y = g_new - g_old.
            r[i] = g[i] - r[i];
            rr = rr + r[i] * r[i];
        }
        double dr = 0.0;
        // gd and gdold are derivatives along d, so s'y = stp*(gd - gdold). For gdold=-4, gd=-1 and
        // stp=0.5, dr = 1.5 and ddum = 2, and d is scaled to s = stp*d.
        if (ls.stp == 1.0) {
            dr = ls.gd - ls.gdold;
            ddum = -ls.gdold;
        } else {
            dr = (ls.gd - ls.gdold) * ls.stp;
            for (int i = 1; i <= n; ++i)
                d[i] = ls.stp * d[i];
            ddum = -(ls.gdold * ls.stp);
        }

        // Keep the pair only with enough positive curvature.
        if (notGreater(dr, MachineEpsilon * ddum)) {
            updatd = false;
            continue;
        }
        updatd = true;
        iupdat = iupdat + 1;
        LBFGSBmatupd(n, m, d, r, itail, iupdat, col, head, theta, rr, dr, ls.stp, ls.dtd);
        // If T cannot be factored, the memory is emptied before the next pass.
        LBFGSBformt(m, col, theta, iinfo);
        if (iinfo != 0)
            reset();
    }
}

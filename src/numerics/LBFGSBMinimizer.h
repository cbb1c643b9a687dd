// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "numerics/LBFGSBLineSearch.h"
#include "numerics/LBFGSBTypes.h"

#include <functional>

// Minimises a smooth function of n variables under simple bounds with the
// L-BFGS-B method of Byrd, Lu, Nocedal and Zhu (the routine set of its
// published reference code, version 2.1): limited-memory BFGS in compact form,
// a generalized Cauchy point along the projected gradient path, a subspace
// Newton step truncated to the box and a Moré-Thuente line search.
//
// Each private routine below carries the name of its published counterpart
// after the prefix LBFGSB and keeps its argument names and order of
// operations; the limited-memory matrices are members instead of arguments.
// Vectors are indexed from 1 (see LBFGSBTypes.h).
//
// One object runs one minimisation at a time and may run any number in turn;
// every run starts with an empty memory. The object is not thread-safe.
class LBFGSBMinimizer
{
public:
    using Vec = LBFGSB::Vec;
    using IVec = LBFGSB::IVec;

    // Sets f and g(1..n) at x(1..n); g arrives sized.
    using Objective = std::function<void(const Vec& x, double& f, Vec& g)>;
    // Called once per accepted iteration after the own stopping tests; true
    // ends the run with StoppedByCriterion. Also the place for cancellation.
    using StoppingCriterion = std::function<bool(int iter, const Vec& x, double f, const Vec& g)>;

    // Runs one minimisation from x within the bounds and leaves the result
    // in x. nbd(i): 0 no bound, 1 lower bound l(i), 2 both bounds, 3 upper
    // bound u(i). MaxIts 0 means no iteration limit. Invalid input (n or m
    // not positive, m > n, a negative tolerance or limit, a bound kind
    // outside 0..3, u(i) < l(i) for kind 2, vectors shorter than n + 1)
    // gives InvalidInput with x untouched and no evaluation. An objective
    // that yields a value or gradient that is not finite at an accepted point
    // gives EvaluationFailed with x, f and g of the last finite iterate.
    // Exceptions of the objective pass through unchanged.
    LBFGSBResult LBFGSBMinimize(int n, int m, Vec& x, double EpsG, double EpsF, double EpsX, int MaxIts,
                                const IVec& nbd, const Vec& l, const Vec& u, const Objective& funcGrad,
                                const StoppingCriterion& stop = {});

    // Figures of the last run.
    int iterations() const { return m_iter; }
    int evaluations() const { return m_nfgv; }
    double value() const { return m_f; } // f at the x returned (when evaluated)
    int resets() const { return m_resets; }

    // Machine precision as the curvature test and the Cauchy point use it:
    // the five-digit value, not the exact double epsilon.
    double MachineEpsilon = 2.2204e-16;

private:
    // The slot after slot p of the memory ring (1..m): (p mod m) + 1 of the
    // published code without an integer division in every inner loop.
    static int nextSlot(int p, int m) { return p == m ? 1 : p + 1; }

    // --- the memory ring and its matrices (LBFGSBMatrixUpdate.cpp) ---
    void LBFGSBmatupd(int n, int m, const Vec& d, const Vec& r, int& itail, int iupdat, int& col, int& head,
                      double& theta, double rr, double dr, double stp, double dtd);
    void LBFGSBformt(int m, int col, double theta, int& info);
    void LBFGSBformk(int n, int nfree, const IVec& index, int nenter, int ileave, const IVec& indx2,
                     int iupdat, bool updatd, int m, double theta, int col, int head, int& info);
    void LBFGSBbmv(int m, int col, const Vec& v, Vec& p, int& info) const;

    // --- start point and generalized Cauchy point (LBFGSBCauchy.cpp) ---
    static void LBFGSBactive(int n, const Vec& l, const Vec& u, const IVec& nbd, Vec& x, IVec& iwhere,
                             bool& prjctd, bool& cnstnd, bool& boxed);
    void LBFGSBcauchy(int n, const Vec& x, const Vec& l, const Vec& u, const IVec& nbd, const Vec& g,
                      IVec& iorder, IVec& iwhere, Vec& t, Vec& d, Vec& xcp, int m, double theta, int col,
                      int head, Vec& p, Vec& c, Vec& wbp, Vec& v, int& nint, double sbgnrm,
                      int& info) const;

    // --- free set and subspace minimisation (LBFGSBSubspace.cpp) ---
    static void LBFGSBfreev(int n, int& nfree, IVec& index, int& nenter, int& ileave, IVec& indx2,
                            const IVec& iwhere, bool& wrk, bool updatd, bool cnstnd, int iter);
    void LBFGSBcmprlb(int n, int m, const Vec& x, const Vec& g, const Vec& z, Vec& r, const Vec& c, Vec& wa,
                      const IVec& index, double theta, int col, int head, int nfree, bool cnstnd,
                      int& info) const;
    void LBFGSBsubsm(int n, int m, int nsub, const IVec& ind, const Vec& l, const Vec& u, const IVec& nbd,
                     Vec& x, Vec& d, double theta, int col, int head, int& iword, Vec& wv, int& info) const;

    // --- driver helpers (LBFGSBMinimizer.cpp) ---
    static bool LBFGSBerrclb(int n, int m, double EpsF, const Vec& l, const Vec& u, const IVec& nbd,
                             int& info, int& k);
    static void LBFGSBprojgr(int n, const Vec& l, const Vec& u, const IVec& nbd, const Vec& x, const Vec& g,
                             double& sbgnrm);
    void sizeWorkspace(int n, int m);

    // Limited-memory matrices, indexed from 1, sized at the start of a run.
    LBFGSB::Matrix ws, wy;              // n x m: steps and gradient changes by slot
    LBFGSB::Matrix sy, ss, wt, workmat; // m x m
    LBFGSB::Matrix wn, snd;             // 2m x 2m

    // Work vectors of the driver, sized at the start of a run.
    // The reference code packs p, c, wbp and v of the Cauchy point into one
    // work array wa of 8m; here they are vectors of their own, and wa (2m)
    // only carries M*c into the subspace step and serves as its work vector.
    Vec g, xold, xdiff, z, d, r, t, wa, p, c, wbp, v;
    // sqrt(sy(i, i)) for i = 1..col, renewed with every new pair.
    Vec sqrtsy;
    IVec index, iwhere, indx2;
    LBFGSB::LineSearchState ls;

    int m_iter = 0;
    int m_nfgv = 0;
    int m_resets = 0;
    double m_f = 0.0;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "numerics/LBFGSBTypes.h"

#include <array>

// The line search of the L-BFGS-B minimiser: the published routine lnsrlb,
// which keeps the step inside the box, and the Moré-Thuente search of
// MINPACK-2 (dcsrch, dcstep) in the form the L-BFGS-B reference code carries.
// All three work by reverse communication and keep no state of their own:
// everything lives in the arguments, and the search state in LineSearchState.
namespace LBFGSB {

// Request codes shared with the driver (the published task strings).
inline constexpr int kTaskStart = 0;
inline constexpr int FG_LNSRCH = 1; // evaluate f and g at the new x and call again
inline constexpr int NEW_X = 5;     // the search has ended; x, f, g are the accepted point
inline constexpr int kTaskStop = 2; // invalid input or an abnormal end

// Codes of the step search (csave, the task of dcsrch).
inline constexpr int kSearchStart = 0;
inline constexpr int kSearchFG = 1;
inline constexpr int kSearchError = 2;
inline constexpr int kSearchWarning = 3;
inline constexpr int kSearchConvergence = 4;

// info codes set by lnsrlb.
inline constexpr int kAscentDirection = -4; // d is not a descent direction
inline constexpr int kStepSearchError = -5; // the step search rejected its input

// The state of one line search, kept by the driver between the calls.
struct LineSearchState
{
    double fold = 0.0;  // f at the start of the search
    double gd = 0.0;    // g'd at x
    double gdold = 0.0; // g'd at the start of the search
    double stp = 0.0;   // current trial step length
    double dnorm = 0.0; // |d|
    double dtd = 0.0;   // d'd
    double xstep = 0.0; // stp * dnorm
    double stpmx = 0.0; // largest step allowed
    int ifun = 0;       // trial points handed out in this search
    int iback = 0;      // ifun - 1
    int csave = kSearchStart;
    std::array<int, 3> isave{};     // 1..2: brackt, stage
    std::array<double, 14> dsave{}; // 1..13: ginit .. width1
};

// One call of the line search (published lnsrlb). A call with task other
// than FG_LNSRCH starts a new search from x along d (d = z - x); it sets the
// start values t = x, r = g and ls.fold = f. On return task is FG_LNSRCH
// (x holds a new trial point to evaluate) or NEW_X (the search has ended).
// info becomes kAscentDirection when g'd >= 0 at the start, and
// kStepSearchError when the step search rejects its input; in both cases x is
// left as it was and no evaluation is requested.
void LBFGSBlnsrlb(int n, const Vec& l, const Vec& u, const IVec& nbd, Vec& x, double f, const Vec& g,
                  const Vec& d, Vec& r, Vec& t, const Vec& z, int iter, int& nfgv, int& info, int& task,
                  bool boxed, bool cnstnd, LineSearchState& ls);

// Moré-Thuente step search (MINPACK-2 dcsrch). f and g are the value and
// the directional derivative at stp; task holds the kSearch* codes.
void LBFGSBdcsrch(double f, double g, double& stp, double ftol, double gtol, double xtol, double stpmin,
                  double stpmax, int& task, std::array<int, 3>& isave, std::array<double, 14>& dsave);

// One safeguarded step of the search (MINPACK-2 dcstep).
void LBFGSBdcstep(double& stx, double& fx, double& dx, double& sty, double& fy, double& dy, double& stp,
                  double fp, double dp, bool& brackt, double stpmin, double stpmax);

} // namespace LBFGSB

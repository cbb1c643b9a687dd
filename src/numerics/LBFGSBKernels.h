// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "numerics/LBFGSBTypes.h"

// The small stand-alone kernels of the L-BFGS-B minimiser: LINPACK's Cholesky
// factorisation and triangular solve on the minimiser's 1-based matrices, and
// the breakpoint heap of the generalized Cauchy point search. They touch only
// their arguments; the minimiser hands them the matrix to work on.
namespace LBFGSB {

// LINPACK dpofa on the upper triangle of the leading n x n block of a: on
// success a holds R with R'R = A in its upper triangle. Returns false as soon
// as a pivot is not positive (zero, negative or not a number); the columns
// before the failing one are factored by then. Order 0 returns true.
bool LBFGSBdpofa(Matrix& a, int n);

// LINPACK dtrsl on the leading n x n block of t. The units digit of job picks
// the triangle (0 lower, otherwise upper), the tens digit the system
// (0 t*x = b, otherwise t'*x = b): 00, 01, 10, 11. When t(k, k) is exactly 0
// for some k, info = the first such k and b is left as it came; otherwise
// info = 0 and b(1..n) is overwritten by the solution.
void LBFGSBdtrsl(const Matrix& t, int n, Vec& b, int job, int& info);
// The same on b(1..n) = b[1..n] of a vector held elsewhere (b[0] unused).
void LBFGSBdtrsl(const Matrix& t, int n, double* b, int job, int& info);

// dtrsl job 11 (t upper, t'*x = b) for each column c = first..last of t
// itself: rows 1..n of column c are the right-hand side and become the
// solution. Every column gets exactly the operations of its own dtrsl call;
// the columns are solved side by side, row after row, so that their chains of
// divisions overlap. The diagonal of the leading n x n block must be nonzero
// (as after a successful dpofa) and the columns must lie outside that block.
void LBFGSBdtrslColumns(Matrix& t, int n, int first, int last);

// Breakpoint heap (published hpsolb). With iheap == 0, t(1..n) is first
// arranged into a min-heap, iorder moving alongside. Then, for n > 1, the
// least element and its iorder entry move to position n and t(1..n-1) is a
// heap again. Nothing moves for n <= 1.
void LBFGSBhpsolb(int n, Vec& t, IVec& iorder, int iheap);

} // namespace LBFGSB

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <vector>

// Debian's reference L-BFGS-B (the Fortran library of Byrd, Lu, Nocedal,
// Zhu and Morales, version 3.0, package liblbfgsb-dev), driven through its
// reverse-communication entry point setulb. Test and benchmark peer only;
// never linked into the program.
namespace ReferenceLBFGSB {

struct Outcome
{
    std::string task; // the library's final task text, trimmed ("CONVERGENCE: ...", "ABNORMAL_...")
    int iterations = 0;
    int evaluations = 0;
    double f = 0.0;
};

// While alive, standard output goes to /dev/null: the library prints a
// diagnostic line now and then whatever iprint says ("ascent direction in
// projection"). Flushes the Fortran output unit before restoring.
class QuietOutput
{
public:
    QuietOutput();
    ~QuietOutput();
    QuietOutput(const QuietOutput&) = delete;
    QuietOutput& operator=(const QuietOutput&) = delete;

private:
    int m_saved = -1;
};

// f and g at x; all three 0-based with n entries.
using Objective = std::function<void(const double* x, double& f, double* g)>;

// Minimises from x (0-based, n entries) within the bounds and leaves the
// result in x. factr and pgtol as the library defines them; stops after
// maxIterations accepted iterations. onIterate, when given, receives f at
// every accepted iterate.
Outcome minimize(int n, int m, std::vector<double>& x, const std::vector<double>& l,
                 const std::vector<double>& u, const std::vector<int>& nbd, double factr, double pgtol,
                 int maxIterations, const Objective& objective,
                 const std::function<void(double f)>& onIterate = {});

} // namespace ReferenceLBFGSB

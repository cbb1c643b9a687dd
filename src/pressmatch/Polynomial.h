// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// A polynomial of a chosen order, fitted exactly through order + 1 points
// (Cramer's rule on the Vandermonde system) and then evaluated.
//
// coefficients[k] multiplies x^(order - k): entry 0 belongs to the highest
// power and the last entry is the constant term.
//
// A broken precondition (evaluating before a fit, too few points, two points
// with the same input, an order out of range) shows a message beginning
// "Assertion: " and leaves the polynomial as it was; nothing is thrown.
//
// A derived polynomial is only read, so it may be evaluated from several
// threads at once.
class cPolynomial
{
public:
    // The fit solves an (order + 1)-square system by cofactor expansion.
    static constexpr std::int32_t kMaxOrder = 7;

    std::vector<double> coefficients{1.0};
    bool derived = false; // true once a fit has succeeded

    explicit cPolynomial(std::int32_t order);

    std::int32_t order() const { return mOrder; }
    // Resizes coefficients to order + 1 entries, all 1.0.
    void setOrder(std::int32_t order);

    // Fits the coefficients through the points (xs[i], ys[i]), i = 0 ...
    // order; further points are ignored. False, with a message and nothing
    // changed, when there are too few points, a value is not finite, two
    // inputs are equal or the system cannot be solved.
    bool derivePolynomial(std::span<const double> xs, std::span<const double> ys);

    // The value at x; 0.0 after a message when the polynomial was never derived.
    double evaluate(double x) const;

private:
    // Term t (1 = highest power) at x; +infinity for t outside 1 ... order + 1.
    double evalTerm(std::int32_t term, double x) const;

    std::int32_t mOrder = 0;
};

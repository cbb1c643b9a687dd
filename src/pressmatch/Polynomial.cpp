// SPDX-License-Identifier: GPL-3.0-or-later
#include "pressmatch/Polynomial.h"

#include "foundation/NumberText.h"
#include "foundation/UserMessages.h"
#include "pressmatch/QVmatrix.h"

#include <cmath>
#include <limits>

namespace {

void assertion(const QString& text)
{
    UserMessages::show(QStringLiteral("Assertion: ") + text, UserMessages::Kind::Stop);
}

} // namespace

cPolynomial::cPolynomial(std::int32_t order)
{
    setOrder(order);
}

void cPolynomial::setOrder(std::int32_t order)
{
    // An out-of-range order changes nothing. A constructor given one keeps mOrder 0 and the single
    // coefficient 1.0.
    if (order < 0 || order > kMaxOrder) {
        assertion(
            QStringLiteral("polynomial order must be between 0 and %1, not %2").arg(kMaxOrder).arg(order));
        return;
    }
    mOrder = order;
    coefficients.assign(static_cast<std::size_t>(order) + 1, 1.0);
}

bool cPolynomial::derivePolynomial(std::span<const double> xs, std::span<const double> ys)
{
    const std::size_t n = static_cast<std::size_t>(mOrder) + 1;
    // Only the first order + 1 points are used, so longer spans pass this check.
    if (xs.size() < n || ys.size() < n) {
        assertion(
            QStringLiteral("a polynomial of order %1 needs %2 points to be derived.").arg(mOrder).arg(n));
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) {
            assertion(
                QStringLiteral("unable to derive polynomial through a point that is not a finite number."));
            return false;
        }
        // Pairwise duplicate inputs would make the Vandermonde matrix singular. Catching them here
        // gives a message that names the repeated input.
        for (std::size_t j = 0; j < i; ++j) {
            if (xs[j] == xs[i]) {
                assertion(QStringLiteral("unable to derive polynomial: two points share the input ") +
                          NumberText::toText(xs[i]) + QStringLiteral("."));
                return false;
            }
        }
    }

    // Plain powers, not the current coefficients, so a polynomial can be
    // derived again.
    const auto size = static_cast<std::int32_t>(n);
    // Row i holds xs[i] raised to the powers order down to 0, matching the coefficient layout. For
    // order 4 and x = 0.1, the row is 0.0001, 0.001, 0.01, 0.1, 1.
    cQVmatrix a(size, size);
    std::vector<double> row(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = 0; k < n; ++k)
            row[k] = std::pow(xs[i], static_cast<double>(mOrder) - static_cast<double>(k));
        // loadRow counts rows from 1.
        a.loadRow(static_cast<std::int32_t>(i) + 1, row);
    }
    // ys.first(n) trims extra outputs so that solve's one-value-per-row check holds.
    std::optional<std::vector<double>> solution = a.solve(ys.first(n));
    if (!solution) {
        assertion(QStringLiteral("unable to derive polynomial: the points give no finite solution."));
        return false;
    }
    // The coefficients are replaced only after a finite solution is found. Every failure path
    // above returns before touching them.
    coefficients = std::move(*solution);
    derived = true;
    return derived;
}

double cPolynomial::evalTerm(std::int32_t term, double x) const
{
    // The evaluate loop stays within 1 ... order + 1, so it never meets this infinity.
    if (term < 1 || term > mOrder + 1)
        return std::numeric_limits<double>::infinity();
    // Term t pairs the power order - t + 1 with coefficients[t - 1]. Term 1 is the highest power,
    // and term order + 1 is the constant, with x^0 = 1.
    return std::pow(x, static_cast<double>(mOrder - term + 1)) *
           coefficients.at(static_cast<std::size_t>(term - 1));
}

double cPolynomial::evaluate(double x) const
{
    if (!derived) {
        assertion(QStringLiteral("unable to evaluate polynomial without first deriving it."));
        return 0.0;
    }
    double result = 0.0;
    for (std::int32_t i = 1; i <= mOrder + 1; ++i)
        result += evalTerm(i, x);
    return result;
}

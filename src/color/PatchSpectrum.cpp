// SPDX-License-Identifier: GPL-3.0-or-later
#include "color/PatchSpectrum.h"

#include "color/Curve.h"

PatchSpectrum::PatchSpectrum(std::shared_ptr<cCurve> curve) : m_curve(std::move(curve)) {}

// A zero count drops the row, so an empty row reads as no spectrum through operator bool.
PatchSpectrum::PatchSpectrum(std::shared_ptr<const double> row, std::size_t count)
    : m_row(count > 0 ? std::move(row) : nullptr), m_count(static_cast<std::uint32_t>(count))
{
}

// Copies share the curve object and the row; only clone() gives a spectrum of its own.
PatchSpectrum::PatchSpectrum(const PatchSpectrum& other)
    : m_curve(other.m_curve.load()), m_row(other.m_row), m_count(other.m_count)
{
}

PatchSpectrum& PatchSpectrum::operator=(const PatchSpectrum& other)
{
    if (this != &other) {
        m_curve.store(other.m_curve.load());
        m_row = other.m_row;
        m_count = other.m_count;
    }
    return *this;
}

PatchSpectrum::~PatchSpectrum() = default;

std::span<const double> PatchSpectrum::values() const
{
    // A curve, once made, wins over the row, so edits made through -> are what values() returns.
    if (const std::shared_ptr<cCurve> c = m_curve.load())
        return c->curveArray1D;
    return m_row ? std::span<const double>(m_row.get(), m_count) : std::span<const double>();
}

cCurve* PatchSpectrum::made() const
{
    std::shared_ptr<cCurve> current = m_curve.load();
    if (current || !m_row)
        return current.get();
    auto curve = std::make_shared<cCurve>();
    curve->initialValue = 380.0;
    curve->spacing = 10.0;
    curve->curveArray1D.assign(m_row.get(), m_row.get() + m_count);
    // Another thread may have made it meanwhile: the first one made stays.
    if (m_curve.compare_exchange_strong(current, curve))
        return curve.get();
    // On failure compare_exchange_strong loaded the winner's curve into current, so every caller
    // gets the same object and this thread's curve is freed.
    return current.get();
}

std::shared_ptr<cCurve> PatchSpectrum::curve() const
{
    // Called only for its effect of storing a curve made from the row.
    made();
    return m_curve.load();
}

PatchSpectrum PatchSpectrum::clone() const
{
    if (const std::shared_ptr<cCurve> c = m_curve.load())
        return PatchSpectrum(c->clone());
    PatchSpectrum copy;
    copy.m_row = m_row;
    copy.m_count = m_count;
    return copy;
}

bool operator==(const PatchSpectrum& a, const PatchSpectrum& b)
{
    // Identity, not values: equal values in different blocks compare unequal.
    return a.m_curve.load() == b.m_curve.load() && a.m_row == b.m_row;
}

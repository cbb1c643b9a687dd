// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// Dash patterns for reference curves drawn on one TVI graph: series along the
// same curve (the same name) take turns along the line, so every channel's
// colour stays visible. A code is four bytes, most significant first: dash,
// gap, dash, gap in pixels.
namespace TVIlineStyles {

constexpr std::uint32_t kSolid = 0x10000000;

// One code per series, in order, for series drawing curves with these names.
// Each shared name counts its own series, so two different shared pairs are
// both dashed. nullopt for a series whose group has no code (more than four).
std::vector<std::optional<std::uint32_t>> forCurveNames(const QStringList& names);

} // namespace TVIlineStyles

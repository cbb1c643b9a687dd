// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/session/TVIlineStyles.h"

#include <QHash>

namespace TVIlineStyles {

namespace {
// Row: how many series share the name; column: which of them.
constexpr std::uint32_t kCodes[5][4] = {
    {0, 0, 0, 0},
    {kSolid, 0, 0, 0},
    {0x10100000, 0x00101000, 0, 0},
    {0x10100010, 0x00101010, 0x00201000, 0},
    {0x10300000, 0x00101020, 0x00201010, 0x00301000},
};
} // namespace

// Gives each series the column of the code table picked by its name's group size (row) and by how
// many series of that name came before it.
std::vector<std::optional<std::uint32_t>> forCurveNames(const QStringList& names)
{
    // Counted in a first pass so that a name's group size is known before its first series takes a
    // code.
    QHash<QString, int> count;
    for (const QString& n : names)
        ++count[n];
    QHash<QString, int> used;
    std::vector<std::optional<std::uint32_t>> codes;
    codes.reserve(static_cast<std::size_t>(names.size()));
    for (const QString& n : names) {
        const int group = count.value(n);
        // For {"A","A","B"}: kCodes[2][0], kCodes[2][1], then kCodes[1][0], which is kSolid.
        const int index = used[n]++;
        // A name shared by five or more series is past the last row, so each of those series gets
        // nullopt.
        if (group >= 1 && group <= 4 && index < group)
            codes.emplace_back(kCodes[group][index]);
        else
            codes.emplace_back(std::nullopt);
    }
    return codes;
}

} // namespace TVIlineStyles

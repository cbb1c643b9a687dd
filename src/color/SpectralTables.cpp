// SPDX-License-Identifier: GPL-3.0-or-later
#include "color/SpectralTables.h"

namespace SpectralTables {
namespace {

using RobertsonLine = SpectralTables::RobertsonLine;
#include "color/CieTables.inc"

// Sample i is at 380 + 10·i nm. Sample 18, at 560 nm, holds 100.00, as the header says.
constexpr Table41 kD50 = {
    24.46, 29.84,  49.26,  56.46,  59.98,  57.77, 74.78, 87.20, 90.57, 91.33, 95.07, 91.93, 95.70, 96.59,
    97.12, 102.09, 100.75, 102.31, 100.00, 97.74, 98.92, 93.51, 97.71, 99.29, 99.07, 95.75, 98.89, 95.71,
    98.23, 103.05, 99.18,  87.42,  91.65,  92.93, 76.89, 86.55, 92.62, 78.27, 57.72, 82.96, 78.31,
};

// These weights use the same 41-sample indexing as the observer tables, so sample i of each
// belongs to 380 + 10·i nm.
constexpr Table41 kWeightX = {
    0.003, 0.012, 0.060, 0.234, 0.775, 1.610, 2.453, 2.777, 2.500, 1.717, 0.861, 0.283, 0.040, 0.088,
    0.593, 1.590, 2.799, 4.207, 5.657, 7.132, 8.540, 9.255, 9.835, 9.469, 8.009, 5.926, 4.171, 2.609,
    1.541, 0.855, 0.434, 0.194, 0.097, 0.050, 0.022, 0.012, 0.006, 0.002, 0.001, 0.001, 0.000,
};

// This Y column of the D50 weighting factors pairs sample for sample with the X column above it.
constexpr Table41 kWeightY = {
    0.000, 0.000, 0.002, 0.006, 0.023, 0.066, 0.162, 0.313, 0.514, 0.798, 1.239, 1.839, 2.948, 4.632,
    6.587, 8.308, 9.197, 9.650, 9.471, 8.902, 8.112, 6.829, 5.838, 4.753, 3.573, 2.443, 1.629, 0.984,
    0.570, 0.313, 0.158, 0.070, 0.035, 0.018, 0.008, 0.004, 0.002, 0.001, 0.000, 0.000, 0.000,
};

// This Z column of the weighting factors uses the same 41-sample indexing as the X and Y columns
// above it.
constexpr Table41 kWeightZ = {
    0.013, 0.057, 0.285, 1.113, 3.723, 7.862, 12.309, 14.647, 14.346, 11.299, 7.309, 4.128, 2.466, 1.447,
    0.736, 0.401, 0.196, 0.085, 0.037, 0.020, 0.015,  0.010,  0.007,  0.004,  0.002, 0.001, 0.000, 0.000,
    0.000, 0.000, 0.000, 0.000, 0.000, 0.000, 0.000,  0.000,  0.000,  0.000,  0.000, 0.000, 0.000,
};

// Status T, 340 ... 720 nm.
constexpr Table39 kStatusTRed = {
    1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000,
    1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.778, 2.653, 4.477,
    5.000, 4.929, 4.740, 4.398, 4.000, 3.699, 3.176, 2.699, 2.477, 2.176, 1.699, 1.000, 1.000,
};

// Status filters use the other indexing: sample i is at 340 + 10·i nm, 39 samples in all.
constexpr Table39 kStatusTGreen = {
    1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000,
    1.000, 3.000, 3.699, 4.477, 4.833, 4.964, 5.000, 4.944, 4.820, 4.623, 4.342, 3.954, 3.398,
    2.845, 1.954, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000,
};

// The Status T blue filter, with the same 340 to 720 nm indexing as red and green.
constexpr Table39 kStatusTBlue = {
    1.000, 1.000, 1.301, 2.000, 2.477, 3.176, 3.778, 4.230, 4.602, 4.778, 4.914, 4.973, 5.000,
    4.987, 4.929, 4.813, 4.602, 4.255, 3.699, 2.301, 1.602, 1.000, 1.000, 1.000, 1.000, 1.000,
    1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000,
};

// Written out in full, because this table differs from Status T blue beyond the three first
// samples; at 370 nm, for example, it holds 1.000 where T blue holds 2.000.
constexpr Table39 kStatusEBlue = {
    0.000, 0.000, 0.000, 1.000, 2.431, 3.431, 4.114, 4.477, 4.778, 4.914, 5.000, 4.959, 4.881,
    4.672, 4.255, 3.778, 2.903, 1.699, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000,
    1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000, 1.000,
};

// Status E red and green equal Status T red and green except at 340, 350
// and 360 nm, where they hold 0.
constexpr Table39 statusEFrom(const Table39& t)
{
    // Runs at compile time: the copy gets 0 at indices 0, 1 and 2, which are 340, 350 and 360 nm.
    Table39 e = t;
    e[0] = e[1] = e[2] = 0.0;
    return e;
}
constexpr Table39 kStatusERed = statusEFrom(kStatusTRed);
constexpr Table39 kStatusEGreen = statusEFrom(kStatusTGreen);

} // namespace

// Each getter returns a reference to a constexpr array that lives for the whole run, so callers
// may keep the reference.
const Table41& observer2x()
{
    return k2x;
}
const Table41& observer2y()
{
    return k2y;
}
const Table41& observer2z()
{
    return k2z;
}
const Table41& observer10x()
{
    return k10x;
}
const Table41& observer10y()
{
    return k10y;
}
const Table41& observer10z()
{
    return k10z;
}
const Table41& illuminantD50()
{
    return kD50;
}
const Table41& illuminantD65()
{
    return kD65;
}
const Table41& weightingD50x()
{
    return kWeightX;
}
const Table41& weightingD50y()
{
    return kWeightY;
}
const Table41& weightingD50z()
{
    return kWeightZ;
}

// Only 1, 2 and 3 give a table, so every caller has to test for nullptr.
const Table39* statusT(int filter)
{
    switch (filter) {
    case 1:
        return &kStatusTRed;
    case 2:
        return &kStatusTGreen;
    case 3:
        return &kStatusTBlue;
    default:
        return nullptr;
    }
}

// Same numbering as statusT; red and green here are the copies made by statusEFrom.
const Table39* statusE(int filter)
{
    switch (filter) {
    case 1:
        return &kStatusERed;
    case 2:
        return &kStatusEGreen;
    case 3:
        return &kStatusEBlue;
    default:
        return nullptr;
    }
}

// The ISO visual table, with the same 340 to 720 nm indexing as the Status filters.
const Table39& isoVisual()
{
    return kIsoVisual;
}

// The 31 Robertson lines, in the order they are stored in the table.
const std::array<RobertsonLine, 31>& robertsonLines()
{
    return kRobertsonLines;
}

} // namespace SpectralTables

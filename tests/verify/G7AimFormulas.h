// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The G7 aims of a verification print worked out in the tests from their
// definitions and the published GRACoL reference ramps, independently of the
// program's own aim curves, and the small measurement lists the tests write.

#include "support/ReferenceTables.h"

#include <QFile>
#include <QString>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace G7AimFormulas {

struct AimPatch
{
    double c, m, y, k;
    double L, a, b;
};

// CIE 1976 lightness of a relative luminance (white 1), and its inverse.
inline double lightness(double Y)
{
    return Y > 216.0 / 24389.0 ? 116.0 * std::cbrt(Y) - 16.0 : 24389.0 / 27.0 * Y;
}

inline double luminance(double L)
{
    const double f = (L + 16.0) / 116.0;
    return L > 8.0 ? f * f * f : L * 27.0 / 24389.0;
}

// A reference ramp of GRACoL 2006 Coated #1 (IDEAlliance, TR 006): Y
// relative to its paper at each published tone, of the black-only ramp
// (black %) or of the C+M+Y gray ramp at the G7 triplets (cyan %). The
// program's aims have these shapes (its built-in curves run through these
// points).
inline std::map<double, double> gracolRamp(bool black)
{
    const QString table = QStringLiteral("gracol2006_reference_gray_ramps.txt");
    const std::vector<double> tones = TestPaths::referenceColumn(table, 1);
    const std::vector<double> rel = TestPaths::referenceColumn(table, 10);
    std::map<double, double> ramp;
    // The black rows come first; the C+M+Y rows start again at tone 0.
    bool inBlack = true;
    for (std::size_t i = 0; i < tones.size() && i < rel.size(); ++i) {
        if (i > 0 && tones[i] == 0.0)
            inBlack = false;
        if (inBlack == black)
            ramp[tones[i]] = rel[i];
    }
    return ramp;
}

// A G7 neutral aim, worked out from its definition: the reference ramp's
// relative Y, r(t), kept above the turning point T and bent below it so
// that the reference solid r(100) lands on the print's own solid, s (Y of
// its solid over Y of its paper):
//   Lt = 100 + 0.3 (L*(s) - 100),  T = 100 Y(Lt)     (percent)
//   c = T - 100 s,  h = T - 100 r(100),  g = 0.5 (1 - s)
//   v = 100 r(t);  above T the aim is v, else with
//   a = T + (c / h)(v - T),  w = ((T - v) / h)^g:  aim = v (1 - w) + a w.
inline double aimRelative(const std::map<double, double>& ramp, double tone, double s)
{
    const double T = 100.0 * luminance(100.0 + 0.3 * (lightness(s) - 100.0));
    const double c = T - 100.0 * s;
    const double h = T - 100.0 * ramp.at(100.0);
    const double g = 0.5 * (1.0 - s);
    const double v = 100.0 * ramp.at(tone);
    if (v > T)
        return v / 100.0;
    const double a = T + (c / h) * (v - T);
    const double w = std::pow(std::min(1.0, (T - v) / h), g);
    return (v * (1.0 - w) + a * w) / 100.0;
}

// The G7 weight at device value v (0..255): 1 up to 50 %, falling linearly
// to 0.25 at 100 %.
inline double weight(double v)
{
    return 1.0 - std::max(0.0, 0.75 * (v - 127.5) / 127.5);
}

// Device values and L*a*b* written to `decimals` decimals.
inline bool writeAimList(const QString& path, const std::vector<AimPatch>& patches, int decimals = 2)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    out << "CGATS.17\nNUMBER_OF_FIELDS 9\nBEGIN_DATA_FORMAT\n"
           "SampleID\tSampleName\tCMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tLab_L\tLab_a\tLab_b\n"
           "END_DATA_FORMAT\nNUMBER_OF_SETS "
        << patches.size() << "\nBEGIN_DATA\n";
    int id = 0;
    for (const AimPatch& p : patches) {
        ++id;
        out << id << "\t\"P" << id << "\"";
        for (double v : {p.c, p.m, p.y, p.k, p.L, p.a, p.b})
            out << '\t' << QString::number(v, 'f', decimals);
        out << '\n';
    }
    out << "END_DATA\n";
    out.flush();
    return out.status() == QTextStream::Ok && file.flush();
}

// The solids every verification print needs besides paper and black.
inline const std::vector<AimPatch>& aimSolids()
{
    static const std::vector<AimPatch> solids = {
        {100, 0, 0, 0, 55.0, -37.0, -50.0},
        {0, 100, 0, 0, 48.0, 74.0, -3.0},
        {0, 0, 100, 0, 89.0, -5.0, 93.0},
        {100, 100, 100, 0, 23.0, 0.5, -0.5},
    };
    return solids;
}

inline std::vector<AimPatch> withAimSolids(std::vector<AimPatch> patches)
{
    patches.insert(patches.end(), aimSolids().begin(), aimSolids().end());
    return patches;
}

} // namespace G7AimFormulas

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "compare/CompInkRows.h"
#include "compare/ComparisonTest.h"

#include <memory>

// A printed sample against a colour standard: dE76 of the solids, the
// overprints and the paper, their mean and maximum (the three-colour
// overprint shown but not counted), and the sample's own solid densities.
//
// The reference is chosen among the registry's colour standards; by default
// the session's target colour space, else the first standard. The choice is
// kept by identity when the menu is rebuilt, and a reference that was only
// the default follows the default when the session's target changes.
//
// A missing side or patch shows "n/a" and is left out of the mean and the
// maximum; so is a density that cannot be read (or reads exactly 0).
class cCompTest_Stds final : public cComparisonTest, public CompInkRows::NamedDifferences
{
public:
    using cComparisonTest::cComparisonTest;
    QString kind() const override { return QStringLiteral("Stds"); }
    // A reference other than the first row the menu offered.
    bool referenceChosen() const override { return myRef && myRef != m_defaultReference.lock(); }

    static constexpr double kMissing = CompInkRows::kMissing;

    double densBlack = kMissing;
    double densCyan = kMissing;
    double densMagenta = kMissing;
    double densYellow = kMissing;

    static QString selectedInSetupLabel();
    static QString additionalLabel();

protected:
    void Event_recalc() override;
    void Event_reportResults(cCompResults& list) override;
    void Event_setupReferenceMenu(cCompMenu& menu) override;

private:
    void readDensities(const QVcolorList* sampleList);
    // The reference the last menu offered as its default.
    std::weak_ptr<cCompToolDatum> m_defaultReference;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "compare/CompResults.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class cCompToolDatum;
class cSessionDocCurve;
class cSuperSessionDoc;
class QVcolorList;

// What a comparison test needs of the container that owns it: the run the
// container compares and the colour standards to offer as references.
class iCompareHost
{
public:
    virtual ~iCompareHost();
    // The container's run; nullptr where it has none (the ink test pane).
    virtual std::shared_ptr<cSessionDocCurve> mySessDoc() const = 0;
    // The run mySessDoc is based on, where the container compares the two
    // (a calibration run pane); nullptr elsewhere.
    virtual std::shared_ptr<cSessionDocCurve> mySessDocSource() const { return nullptr; }
    // The session of the pane, for a container whose run may be missing
    // (the verification pane); nullptr elsewhere.
    virtual std::shared_ptr<cSuperSessionDoc> paneSession() const { return nullptr; }
    // The registry's colour standards, in registry order.
    virtual const std::vector<std::shared_ptr<cCompToolDatum>>& colorStandards() const;
};

// The common base of the comparison tests: a sample and a reference side
// (shared datums), the owning container, and the out-of-date state.
//
// A test is dirty while its explicit mark is set or while either datum's
// version, or the aggregate of the run a datum holds, differs from the one
// noted at the last recalc; so a datum shared by several tests dirties each
// of them when it changes, and a run compared with dirties every test that
// compares with it when its sets change, whichever pane shows it. Only a handler that
// computed its results clears the mark; one that found a side missing leaves
// it, and the next report tries again.
//
// The three hooks (recalc, reportResults, setupReferenceMenu, and the sample
// menu) are raised by the public operations; each test fills in its own.
class cComparisonTest
{
public:
    explicit cComparisonTest(iCompareHost* owner);
    virtual ~cComparisonTest();
    cComparisonTest(const cComparisonTest&) = delete;
    cComparisonTest& operator=(const cComparisonTest&) = delete;

    // "R2R", "Stds", "G7" or "TVI".
    virtual QString kind() const = 0;

    bool allowFileOpenForSample = false;
    iCompareHost* myCompareTool = nullptr; // owner; outlives the test
    std::shared_ptr<cCompToolDatum> myRef;
    std::int32_t myReferenceVersion = 0;
    std::shared_ptr<cCompToolDatum> mySample;
    std::int32_t mySampleVersion = 0;
    std::uint64_t myReferenceRunRevision = 0;
    std::uint64_t mySampleRunRevision = 0;
    QString name;
    bool referenceFixed = false;
    bool sampleFixed = false;

    bool dirty() const;
    void setDirty(bool value) { mDirty = value; }

    // Marks the test dirty, empties the sample datum (when there is one) and
    // recalculates.
    void clearSample();
    // Gives the list to the sample datum (when there is one) and marks the
    // test dirty; does not recalculate. A null list does nothing.
    void openFileForSample(const std::shared_ptr<QVcolorList>& list);
    // Runs the calculation, then notes the datums' versions.
    void recalc();
    // Empties the list, then the test reports into it (recalculating first
    // when dirty).
    void reportResults(cCompResults& list);
    // Another object (by identity) becomes the side and dirties the test;
    // the same object changes nothing. Null clears the side.
    void setReference(const std::shared_ptr<cCompToolDatum>& datum);
    void setSample(const std::shared_ptr<cCompToolDatum>& datum);
    // Enables the menu, lets the test fill it, then recalculates when dirty.
    void setupReferenceMenu(cCompMenu& menu);
    // Empties and enables the menu, lets the test fill it, recalculates when
    // dirty, and sets the menu's help tag.
    void setupSampleMenu(cCompMenu& menu);

    // A reference row chosen in the menu: a row carrying a datum makes it the
    // reference (true); any other row changes nothing (false).
    bool chooseReference(const cCompMenu& menu, int row);
    // Whether the reference is one the user chose rather than the one the
    // test offers by itself (only the standards' test offers a choice).
    virtual bool referenceChosen() const { return false; }

    static QString sampleDropHelp();

protected:
    virtual void Event_recalc() {}
    virtual void Event_reportResults(cCompResults& /*list*/) {}
    virtual void Event_setupReferenceMenu(cCompMenu& /*menu*/) {}
    virtual void Event_setupSampleMenu(cCompMenu& /*menu*/) {}

    // The report's common start: the graph page and the list's look.
    static void prepareList(cCompResults& list, int graphPage);
    static cCompResultRow& addSeparatorRow(cCompResults& list);

private:
    bool mDirty = false;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "compare/ComparisonTest.h"

#include "compare/ColorStandardsRegistry.h"
#include "compare/CompToolDatum.h"

iCompareHost::~iCompareHost() = default;

const std::vector<std::shared_ptr<cCompToolDatum>>& iCompareHost::colorStandards() const
{
    // The default reads the process-wide registry; hosts may override it.
    return ColorStandardsRegistry::shared().colorStandards();
}

cComparisonTest::cComparisonTest(iCompareHost* owner) : myCompareTool(owner) {}

cComparisonTest::~cComparisonTest() = default;

QString cComparisonTest::sampleDropHelp()
{
    return QStringLiteral("Shortcut: Drop text file on this popup to open");
}

bool cComparisonTest::dirty() const
{
    // Version or run-revision drift is checked before the explicit mark; e.g. a sample at version
    // 3 noted as 2 reports dirty even with the mark cleared.
    if (mySample && mySample->version != mySampleVersion)
        return true;
    if (myRef && myRef->version != myReferenceVersion)
        return true;
    if (mySample && mySample->runRevision() != mySampleRunRevision)
        return true;
    if (myRef && myRef->runRevision() != myReferenceRunRevision)
        return true;
    return mDirty;
}

void cComparisonTest::clearSample()
{
    // The mark is set before emptying so the recalc below treats the test as out of date; only the
    // handler may clear it.
    setDirty(true);
    if (mySample)
        mySample->clearSample();
    recalc();
}

void cComparisonTest::openFileForSample(const std::shared_ptr<QVcolorList>& list)
{
    if (!list || !mySample)
        return;
    // addItem already bumps the datum's version; the explicit mark also covers a test whose
    // versions match by coincidence.
    mySample->addItem(list);
    setDirty(true);
}

void cComparisonTest::recalc()
{
    // Versions are noted after the handler, so a version change the handler itself causes does not
    // leave the test dirty.
    Event_recalc();
    if (mySample) {
        mySampleVersion = mySample->version;
        mySampleRunRevision = mySample->runRevision();
    }
    if (myRef) {
        myReferenceVersion = myRef->version;
        myReferenceRunRevision = myRef->runRevision();
    }
}

void cComparisonTest::reportResults(cCompResults& list)
{
    // Rows are emptied first so repeated reports do not pile up.
    list.removeAllRows();
    Event_reportResults(list);
}

void cComparisonTest::setReference(const std::shared_ptr<cCompToolDatum>& datum)
{
    // Identity only: changed contents of the same datum are caught through its version instead.
    if (datum == myRef)
        return;
    myRef = datum;
    setDirty(true);
}

void cComparisonTest::setSample(const std::shared_ptr<cCompToolDatum>& datum)
{
    if (datum == mySample)
        return;
    mySample = datum;
    setDirty(true);
}

void cComparisonTest::setupReferenceMenu(cCompMenu& menu)
{
    menu.enabled = true;
    Event_setupReferenceMenu(menu);
    // Recalculation comes after the handler, so any side it changes while filling the menu is
    // included.
    if (dirty())
        recalc();
}

void cComparisonTest::setupSampleMenu(cCompMenu& menu)
{
    menu.removeAllRows();
    menu.enabled = true;
    Event_setupSampleMenu(menu);
    if (dirty())
        recalc();
    // Cleared when the test takes no sample files, so no stale hint remains.
    menu.helpTag = allowFileOpenForSample ? sampleDropHelp() : QString();
}

bool cComparisonTest::chooseReference(const cCompMenu& menu, int row)
{
    // Rows outside 0 to lastRow() are refused before indexing.
    if (row < 0 || row > menu.lastRow())
        return false;
    const std::shared_ptr<cCompToolDatum>& datum = menu.rows[static_cast<std::size_t>(row)].datum;
    if (!datum)
        return false;
    setReference(datum);
    return true;
}

void cComparisonTest::prepareList(cCompResults& list, int graphPage)
{
    list.graphPage = graphPage;
    // Fixed look for every report; each test sets only its graph page.
    list.defaultRowHeight = 16;
    list.headingVisible = false;
}

cCompResultRow& cComparisonTest::addSeparatorRow(cCompResults& list)
{
    return list.addRow({QString()}, CompColors::separator);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "compare/CompareTestSet.h"

#include "compare/CompTestG7.h"
#include "compare/CompTestR2R.h"
#include "compare/CompTestStds.h"
#include "compare/CompTestTVI.h"
#include "compare/CompToolDatum.h"
#include "foundation/UserMessages.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"

namespace {

// A fresh datum per call, so each test gets its own object; a null run yields a datum named " <
// none >" at version 2.
std::shared_ptr<cCompToolDatum> datumOf(const std::shared_ptr<cSessionDocCurve>& run)
{
    return std::make_shared<cCompToolDatum>(cCompToolDatum::Item(run));
}

std::shared_ptr<cCompToolDatum> emptyDatum()
{
    // Item() holds std::monostate, so the datum is named " < none >" and has version 2.
    return std::make_shared<cCompToolDatum>(cCompToolDatum::Item());
}

} // namespace

cCompareTestSet::cCompareTestSet(iCompareHost& host) : m_host(host) {}

cCompareTestSet::~cCompareTestSet() = default;

QString cCompareTestSet::invalidModeMessage()
{
    return QStringLiteral("Error: Comparison tool setup called without valid mode in place");
}

std::int32_t cCompareTestSet::sessionCurveMethod() const
{
    // The run's own session comes first; paneSession is the fallback when there is no run or the
    // run has no session, and 0 results when neither exists.
    std::shared_ptr<cSuperSessionDoc> session;
    if (const std::shared_ptr<cSessionDocCurve> run = m_host.mySessDoc())
        session = run->superDoc();
    if (!session)
        session = m_host.paneSession();
    return session ? session->curveCalcMethod() : 0;
}

bool cCompareTestSet::setup(const QString& mode)
{
    // An empty mode keeps the stored one; followCurveMethod relies on this to rebuild in place.
    if (!mode.isEmpty())
        m_mode = mode;
    // Tests are dropped before the mode is checked, so an unknown mode leaves the set with no
    // tests.
    m_tests.clear();
    // Lower-cased once, so "inRun", "INRUN" and "inrun" all match.
    const QString m = m_mode.toLower();
    const std::shared_ptr<cSessionDocCurve> run = m_host.mySessDoc();
    // Noted before building, so followCurveMethod can tell later whether the session's method
    // moved.
    m_builtMethod = sessionCurveMethod();

    // Names the test, keeps it in build order and hands it back so the caller can keep wiring it.
    const auto add = [this](std::shared_ptr<cComparisonTest> test, const char* name) {
        test->name = QString::fromUtf8(name);
        m_tests.push_back(test);
        return test;
    };
    if (m == u"prequal") {
        auto stds = add(std::make_shared<cCompTest_Stds>(&m_host), "Ink & Paper");
        stds->allowFileOpenForSample = true;
        stds->setSample(emptyDatum());
    } else if (m == u"inrun") {
        // Run-to-Run is built only when the run has a source; the source is its fixed reference.
        if (const std::shared_ptr<cSessionDocCurve> source = m_host.mySessDocSource()) {
            auto r2r = add(std::make_shared<cCompTest_R2R>(&m_host), "Run-to-Run");
            r2r->setReference(datumOf(source));
            r2r->referenceFixed = true;
            r2r->setSample(datumOf(run));
        }
        add(std::make_shared<cCompTest_Stds>(&m_host), "Ink & Paper")->setSample(datumOf(run));
        // G7 and TVI compare the run with itself; sample and reference are two separate datums
        // holding the same run.
        const auto wireOwnRun = [&](const std::shared_ptr<cComparisonTest>& test) {
            test->sampleFixed = true;
            test->referenceFixed = true;
            test->setSample(datumOf(run));
            test->setReference(datumOf(run));
        };
        // Method 1 is the G7 curve method; other sessions get no G7 test in this mode.
        if (m_builtMethod == 1)
            wireOwnRun(add(std::make_shared<cCompTest_G7>(&m_host), "G7"));
        wireOwnRun(add(std::make_shared<cCompTest_TVI>(&m_host), "TVI"));
    } else if (m == u"postqual") {
        // One datum shared by both tests: a list opened into it changes its version, which dirties
        // both.
        const std::shared_ptr<cCompToolDatum> shared = emptyDatum();
        auto stds = add(std::make_shared<cCompTest_Stds>(&m_host), "Ink & Paper");
        stds->allowFileOpenForSample = true;
        stds->setSample(shared);
        auto g7 = add(std::make_shared<cCompTest_G7>(&m_host), "G7");
        g7->referenceFixed = true;
        g7->allowFileOpenForSample = true;
        g7->setReference(datumOf(run));
        g7->setSample(shared);
    } else if (m == u"oneoff") {
        // No datums are attached here; sides come later from menus or file opens.
        add(std::make_shared<cCompTest_Stds>(&m_host), "Ink & Paper");
        add(std::make_shared<cCompTest_G7>(&m_host), "G7");
    } else {
        UserMessages::show(invalidModeMessage(), UserMessages::Kind::Stop);
        return false;
    }
    return true;
}

std::vector<std::shared_ptr<cComparisonTest>> cCompareTestSet::tabTests() const
{
    std::vector<std::shared_ptr<cComparisonTest>> tabs;
    // In a TVI session the G7 test keeps existing in m_tests and only loses its tab.
    const bool tviSession = sessionCurveMethod() == 2;
    for (const std::shared_ptr<cComparisonTest>& test : m_tests)
        if (!(tviSession && test->kind() == u"G7"))
            tabs.push_back(test);
    return tabs;
}

std::shared_ptr<cComparisonTest> cCompareTestSet::getTestByName(QStringView kind) const
{
    // Returns the first match in build order.
    for (const std::shared_ptr<cComparisonTest>& test : m_tests)
        if (test->kind().compare(kind, Qt::CaseInsensitive) == 0)
            return test;
    return nullptr;
}

std::shared_ptr<cComparisonTest> cCompareTestSet::testForCaption(QStringView caption) const
{
    if (caption.isEmpty())
        return nullptr;
    switch (caption.front().toUpper().unicode()) {
    case u'G':
        return getTestByName(u"G7");
    case u'T':
        return getTestByName(u"TVI");
    case u'I':
        return getTestByName(u"Stds");
    case u'R':
        return getTestByName(u"R2R");
    default:
        return nullptr;
    }
}

void cCompareTestSet::dirtyTests()
{
    for (const std::shared_ptr<cComparisonTest>& test : m_tests)
        test->setDirty(true);
}

void cCompareTestSet::clearSample()
{
    for (const std::shared_ptr<cComparisonTest>& test : m_tests)
        test->clearSample();
}

void cCompareTestSet::addSampleFile(const std::shared_ptr<QVcolorList>& list)
{
    // Kept even when no test takes sample lists, for sampleFile().
    m_sampleFile = list;
    // In postQual both tests share one datum, so it receives addItem twice and its version rises
    // by 2.
    for (const std::shared_ptr<cComparisonTest>& test : m_tests)
        if (test->allowFileOpenForSample)
            test->openFileForSample(list);
}

void cCompareTestSet::setG7Reference()
{
    const std::shared_ptr<cSessionDocCurve> run = m_host.mySessDoc();
    // datumOf makes a new object each time, so setReference sees a new identity and dirties every
    // G7 test.
    for (const std::shared_ptr<cComparisonTest>& test : m_tests)
        if (test->kind() == u"G7")
            test->setReference(datumOf(run));
}

bool cCompareTestSet::followCurveMethod()
{
    // No stored mode means nothing was ever built; an unchanged method needs no rebuild. A rebuild
    // replaces every test object.
    if (m_mode.isEmpty() || sessionCurveMethod() == m_builtMethod)
        return false;
    return setup(QString());
}

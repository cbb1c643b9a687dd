// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <vector>

class cComparisonTest;
class cCompToolDatum;
class iCompareHost;
class QVcolorList;

// The tests a comparison container shows, built for its mode and wired to
// the runs its host compares:
//
//   "preQual"   Ink & Paper (takes sample lists)
//   "inRun"     Run-to-Run (when the run is based on another), Ink & Paper,
//               G7 (G7 sessions only), TVI
//   "postQual"  Ink & Paper and G7, sharing one sample datum; the G7
//               reference is the container's run
//   "oneOff"    Ink & Paper and G7, unwired
//
// The G7 test depends on the session's curve method: built only for G7
// sessions in "inRun", and without a tab in TVI sessions. The set notes the
// method it was built for; when the session's method changes the host calls
// followCurveMethod() (on the session's change notice, or when it shows the
// tests) and the set rebuilds itself.
class cCompareTestSet
{
public:
    explicit cCompareTestSet(iCompareHost& host);
    ~cCompareTestSet();
    cCompareTestSet(const cCompareTestSet&) = delete;
    cCompareTestSet& operator=(const cCompareTestSet&) = delete;

    // Builds the tests for `mode` (any letter case); an empty mode rebuilds
    // in the stored mode. Any other mode shows invalidModeMessage(), builds
    // nothing and returns false.
    bool setup(const QString& mode);
    QString mode() const { return m_mode; }

    const std::vector<std::shared_ptr<cComparisonTest>>& tests() const { return m_tests; }
    // The tests that get a tab, in order (a G7 test has none in a TVI session).
    std::vector<std::shared_ptr<cComparisonTest>> tabTests() const;
    // The first test of the kind "G7", "TVI", "Stds" or "R2R" (any letter case).
    std::shared_ptr<cComparisonTest> getTestByName(QStringView kind) const;
    // The test a tab caption selects by its first letter: G, T, I or R.
    std::shared_ptr<cComparisonTest> testForCaption(QStringView caption) const;

    // Marks every test out of date.
    void dirtyTests();
    // Every test empties its sample.
    void clearSample();
    // The list becomes the sample of every test that takes sample lists.
    void addSampleFile(const std::shared_ptr<QVcolorList>& list);
    std::shared_ptr<QVcolorList> sampleFile() const { return m_sampleFile; }
    // Every G7 test gets a new reference holding the host's run.
    void setG7Reference();

    // The curve method (1 G7, 2 TVI) of the host's session now, and the one
    // the tests were built for (0 when there was no session).
    std::int32_t sessionCurveMethod() const;
    std::int32_t builtForCurveMethod() const { return m_builtMethod; }
    // Rebuilds the tests when the session's method is no longer the one they
    // were built for; true when it did.
    bool followCurveMethod();

    static QString invalidModeMessage();

private:
    iCompareHost& m_host;
    QString m_mode;
    std::vector<std::shared_ptr<cComparisonTest>> m_tests;
    std::shared_ptr<QVcolorList> m_sampleFile;
    std::int32_t m_builtMethod = 0;
};

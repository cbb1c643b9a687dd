// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "compare/ComparisonTest.h"
#include "compare/CompareTestSet.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class cSessionDocCurve;
class cSuperSessionDoc;
class QVcolorList;

// The verification prints of a session window: one run of its own per
// measurement file (outside the session, never saved), the one selected,
// and the comparison tests ("postQual": Ink & Paper and G7) that judge the
// selected print against the ink and paper of a colour standard and against
// the G7 aims its own measurements give.
//
// The object is the tests' host: the selected sample's run is the run they
// compare, so selecting a sample makes it the G7 test's reference.
// Messages go through UserMessages. Main thread only.
class cVerificationSamples final : public iCompareHost
{
public:
    explicit cVerificationSamples(std::shared_ptr<cSuperSessionDoc> session = nullptr);
    ~cVerificationSamples() override;
    cVerificationSamples(const cVerificationSamples&) = delete;
    cVerificationSamples& operator=(const cVerificationSamples&) = delete;

    // --- the comparison host -----------------------------------------------------
    std::shared_ptr<cSessionDocCurve> mySessDoc() const override { return mySourceSess; }
    std::shared_ptr<cSuperSessionDoc> paneSession() const override { return mySuperDoc.lock(); }

    std::weak_ptr<cSuperSessionDoc> mySuperDoc;
    // The samples in the order they were added.
    std::vector<std::shared_ptr<cSessionDocCurve>> samples;
    // The selected sample's run and its measurement set; null without a selection.
    std::shared_ptr<cSessionDocCurve> mySourceSess;
    std::shared_ptr<QVcolorList> selectedList;

    cCompareTestSet& tests() { return m_tests; }

    // Reads the file (through the colour-list reader) into a new sample run,
    // appends it and selects it. Null when nothing was added (a message has
    // been shown, or the user cancelled an extraction).
    std::shared_ptr<cSessionDocCurve> addSampleFile(const QString& path);
    // The same for a set read from `path` before (off the window's thread);
    // a null set could not be read, for the reader's reason `readError`.
    std::shared_ptr<cSessionDocCurve> addSampleSet(std::shared_ptr<QVcolorList> set, const QString& path,
                                                   const QString& readError = QString());
    // Selects a row (-1: none) and hands the sample to the tests.
    void select(int row);
    int selectedRow() const { return m_selected; }
    // Removes the selected sample; afterwards nothing is selected.
    void removeSampleFile();
    // What the list shows: the file name of each sample's set.
    QStringList rowNames() const;

    // The refusal of a sample that lacks a patch the reference needs, with
    // the patches `set` lacks when it is given, and its device values when
    // they lack black: of `writtenSpace` as the file has them ("RGB " read
    // as CMY), or of the set's own space; and `placement`, what its
    // placement on its layout says (places left empty, readings that
    // disagree), as the reason.
    static QString referenceMessage(const QString& fileName, const QVcolorList* set = nullptr,
                                    const QString& writtenSpace = QString(),
                                    const QString& placement = QString());

private:
    cCompareTestSet m_tests;
    int m_selected = -1;
};

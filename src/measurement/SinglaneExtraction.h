// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QObject;
class QVcolorList;

// The parts of a combined data set: the P2P calibration target and a
// profiling target (IT8.7/4, or VL2052F when its definition is installed)
// measured together in one file. Made with the source list, it extracts each
// target whose definition (a measurement file of device values in target
// order) it finds complete in the source, placed by device values
// (QVcolorList::placedOn).
//
// The IT8.7/4 is looked for first and the VL2052F last, so a data set that
// holds every patch of both gives the VL2052F part. The program ships no
// VL2052F definition: the user may put one, "targ_VL2052Fv.txt", in a
// "Target Definitions" folder (userDefinitionFolders()).
//
// The P2P part is the P2P25, P2P23 or P2P51 layout that places most of the
// source's readings, when that one is complete. A file
// of a P2P target's patches alone in another order is a combined data set
// without a profiling target: its extracted P2P part is the file in the
// order of the target's definition. A definition that is not installed is
// skipped without complaint.
class cSinglaneExtraction
{
public:
    explicit cSinglaneExtraction(QVcolorList& source);

    // The P2P part in the definition's order, or nullptr when there is none.
    std::shared_ptr<QVcolorList> extractedP2P;
    // The profiling target in the definition's order, or nullptr.
    std::shared_ptr<QVcolorList> extractedProfTarg;
    // "IT8.7/4" or "VL2052F": which profiling target extractedProfTarg is.
    QString profTargName;
    // Which profiling targets were found complete (both when the VL2052F's
    // part replaced the IT8.7/4's).
    bool profTargIT8 = false;
    bool profTargVL2052 = false;
    // Why a definition of the user's that was found cannot serve (naming its
    // file), for the caller to tell; "" when there is none or it served.
    QString definitionProblem;
    // "P2P25", "P2P23" or "P2P51": which P2P layout was found.
    QString p2pName;
    // For a sheet that fills a P2P layout (at least half of its places)
    // but leaves places empty (a mistyped device value, a tint of its
    // own): its readings that match no place, with their values, ids, rows
    // and the place each likely belongs to where that is unambiguous, and
    // the places left empty; "" otherwise.
    QString p2pMisfit;
    // With p2pMisfit: the readings at the places they fill, in the layout's
    // order and with its device values (places left empty left out), with
    // the layout's ramps (QVcolorList::takeRampsOfLayout), as G7 Verify and
    // Ink Test judge such a sheet; nullptr otherwise.
    std::shared_ptr<QVcolorList> misfitPart;
    // For a sheet that fills every place of its P2P layout: its readings
    // that match no place (nor one of the profiling target measured with
    // it), left out; "" when there are none.
    QString p2pStrays;

    // For a sheet that fills a P2P layout (at least half of its places):
    // each place whose readings disagree in colour
    // (QVcolorList::Placement::disagreements), with its readings. A sheet
    // taken has them averaged as written all the same (placementCaution
    // says so); a refusal says that nothing is (placementReason). "" when
    // there is none.
    QString p2pDisagreement;

    // What G7 Verify, Ink Test and a run taking a sheet say of its
    // placement (p2pMisfit, p2pStrays and p2pDisagreement of the sheet
    // named `listName`), in one message; "" when all are empty.
    static QString placementCaution(const QString& listName, const QString& misfit, const QString& strays,
                                    const QString& disagreement = QString());

    // Why a sheet that fills a P2P layout but leaves places empty lacks
    // what it lacks, as a refusal of it says: its misfit, and the places
    // whose readings disagree in colour (one of them may carry the empty
    // place's device values), joined by "; ", the latter followed by "the
    // sheet is not taken, so nothing is averaged"; "" when both are empty.
    static QString placementReason(const QString& misfit, const QString& disagreement);
    // The largest ∆E*ab between readings of a place that disagree in colour
    // (more than QVcolorList::kDisagreeingColours), as the messages print
    // it: with the fewest decimals, one at least, at which the text reads
    // as a number above that line, so that it never reads as the line
    // itself ("3.51", never "3.5").
    static QString spreadText(double spread);

    // The P2P layouts, in the order they are looked for: "targ_P2P25",
    // "targ_P2P23", "targ_P2P51".
    static const QStringList& p2pDefinitions();
    // "P2P25", "P2P23" or "P2P51" when the list holds every patch of that
    // layout (by device values, measured or not); "" otherwise.
    static QString matchingP2PLayout(QVcolorList& list);

    // A target definition read as a list; nullptr when it is missing or
    // unreadable. Names: "targ_IT874", "targ_P2P25", "targ_P2P23",
    // "targ_P2P51" (built in) and "targ_VL2052Fv" (built in when a build
    // carries it, else the first "targ_VL2052Fv.txt" of the user's
    // definition folders, read anew each time so that one put there while
    // the program runs counts). A user's definition that cannot serve (no
    // patches, no CMYK device values, not readable) gives nullptr and its
    // reason in *problem.
    static std::shared_ptr<QVcolorList> targetDefinition(const QString& name, QString* problem = nullptr);

    // Where definitions the program does not ship are looked for, in this
    // order: AppServices::targetDefinitionFolders when set, else the
    // "Target Definitions" folder in the user's data folder
    // (~/.local/share/Quorvex/Tonvale2) and the one beside the executable.
    static QStringList userDefinitionFolders();
};

// How the model asks the user what to do with a combined data set; the
// window that says what was extracted implements it, and offers to save
// either part as a measurement file (saveToDisk with "CMYK" and "Lab ").
// Tests use fakes.
class iSinglaneExtractChooser
{
public:
    enum class Choice { Cancel, ContinueWithP2P };

    virtual ~iSinglaneExtractChooser() = default;
    // Called only when both a P2P part and a profiling target were found.
    // Answers at once: for callers that nothing can take away meanwhile.
    virtual Choice chooseSinglane(const cSinglaneExtraction& extraction) = 0;
    // Refuses without asking, saying why, an extraction it would not offer
    // (parts of sizes no known target has): true then. None by default.
    virtual bool refusedUnasked(const cSinglaneExtraction& extraction)
    {
        (void)extraction;
        return false;
    }
    // Asks in turn, for the window of `near`: `answered` gets the choice
    // once it is made, and never when `owner` has gone (or dropped its
    // turns) before. By default it asks at once (chooseSinglane) and
    // answers before it returns.
    virtual void chooseSinglaneInTurn(const cSinglaneExtraction& extraction, QObject* owner, QObject* near,
                                      std::function<void(Choice)> answered)
    {
        (void)owner;
        (void)near;
        answered(chooseSinglane(extraction));
    }
};

// While it lives, the choice of a combined data set is not asked of the
// chooser on this thread: the file is taken with the choice given, or,
// with none given, given up as if cancelled, its extraction kept (asked()),
// unless the chooser refuses it unasked (refusedUnasked).
// For a caller that must not wait for the user: it takes a file under one
// of these, and when the choice was asked, asks it in turn
// (chooseSinglaneInTurn) and takes the same file again under one given the
// answer. Taking a file again so takes it as taking it once with that
// choice would have. Nested, the innermost counts.
class SinglaneChoiceInTurn
{
public:
    using Choice = iSinglaneExtractChooser::Choice;
    SinglaneChoiceInTurn();
    explicit SinglaneChoiceInTurn(Choice given);
    ~SinglaneChoiceInTurn();
    SinglaneChoiceInTurn(const SinglaneChoiceInTurn&) = delete;
    SinglaneChoiceInTurn& operator=(const SinglaneChoiceInTurn&) = delete;

    // The choice was asked for, with no choice given: the file was given up.
    bool asked() const { return m_asked.has_value(); }
    // What it was asked for; valid when asked().
    const cSinglaneExtraction& extraction() const { return *m_asked; }

    // The model's side: asks `chooser` unless one of these lives, which
    // then answers (see above).
    static Choice choose(iSinglaneExtractChooser& chooser, const cSinglaneExtraction& extraction);

private:
    std::optional<Choice> m_given;
    std::optional<cSinglaneExtraction> m_asked;
    SinglaneChoiceInTurn* m_previous;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QVcolorList;

// The parts of a combined data set: the P2P calibration target and a
// profiling target (IT8.7/4, or VL2052F when its definition is installed)
// measured together in one file. Made with the source list, it extracts each
// target whose definition (a built-in measurement file of device values in
// target order) it finds complete in the source, by device-value code.
//
// The P2P part is looked for as the 300-patch P2P25, then as the 275-patch
// P2P23, then as the 300-patch P2P51; the first one complete is taken. A file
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
    // "IT8.7/4" or "VL2052F": which profiling target was found.
    QString profTargName;
    // "P2P25", "P2P23" or "P2P51": which P2P layout was found.
    QString p2pName;

    // The P2P layouts, in the order they are looked for: "targ_P2P25",
    // "targ_P2P23", "targ_P2P51".
    static const QStringList& p2pDefinitions();
    // "P2P25", "P2P23" or "P2P51" when the list holds every patch of that
    // layout (by device values, measured or not); "" otherwise.
    static QString matchingP2PLayout(QVcolorList& list);

    // A target definition from the built-in resources, read as a list;
    // nullptr when it is missing or unreadable. Names: "targ_IT874",
    // "targ_P2P25", "targ_P2P23", "targ_P2P51", "targ_VL2052Fv".
    static std::shared_ptr<QVcolorList> targetDefinition(const QString& name);
};

// How the model asks the user what to do with a combined data set; the
// window that shows both extracted parts implements it (and may offer to save
// either part as a measurement file, e.g. with saveToDisk as "CMYK" and
// "Lab "). Tests use fakes.
class iSinglaneExtractChooser
{
public:
    enum class Choice { Cancel, ContinueWithP2P };

    virtual ~iSinglaneExtractChooser() = default;
    // Called only when both a P2P part and a profiling target were found.
    virtual Choice chooseSinglane(const cSinglaneExtraction& extraction) = 0;
};

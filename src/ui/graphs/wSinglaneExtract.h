// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "measurement/SinglaneExtraction.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QVcolorList;

// The window shown when a measurement file holds the P2P target together
// with a profiling target: either part can be saved as a measurement file
// (any number of times), then the user continues with the P2P part or
// cancels adding the file. Return continues; Escape does nothing.
class wSinglaneExtract : public QDialog
{
    Q_OBJECT
public:
    explicit wSinglaneExtract(const cSinglaneExtraction& extraction, QWidget* parent = nullptr);

    // The save dialog, answering the chosen path, "" when cancelled: tests
    // set it. Unset, the dialog's own save dialog asks in turn.
    std::function<QString(QWidget* parent, const QString& suggestedName)> chooseSaveFile;

    bool cancelled() const { return m_cancelled; }
    QPushButton* saveProfilingButton() const { return m_saveProf; }
    QPushButton* saveP2PButton() const { return m_saveP2P; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* continueButton() const { return m_continue; }

    // Asks for a file and writes the part to it ("CMYK" device values, "Lab "
    // measured values, spectral data when every patch has it); a failed write
    // is reported and changes nothing. The dialog stays open.
    void saveProfilingTarget();
    void saveP2P();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void savePart(const std::shared_ptr<QVcolorList>& part, const QString& suggestedName);
    void writePart(const std::shared_ptr<QVcolorList>& part, const QString& path);

    std::shared_ptr<QVcolorList> m_p2p;
    std::shared_ptr<QVcolorList> m_profiling;
    bool m_cancelled = false;
    QLabel* m_text = nullptr;
    QPushButton* m_saveProf = nullptr;
    QPushButton* m_saveP2P = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_continue = nullptr;
};

// The model's chooser for combined data sets, answered by the dialog above.
// Parts whose patch count is not the known count of their target are
// refused with a message before anything is shown, so that a broken or
// mismatched target definition can never hand the run a partial target.
//
// In turn (chooseSinglaneInTurn), the dialog is queued with its owner among
// the boxes (QtUserMessages::openInTurn), made within the window that asks:
// nothing waits for it, and it goes, unanswered, with its owner.
class SinglaneExtractChooser final : public iSinglaneExtractChooser
{
public:
    Choice chooseSinglane(const cSinglaneExtraction& extraction) override;
    void chooseSinglaneInTurn(const cSinglaneExtraction& extraction, QObject* owner, QObject* near,
                              std::function<void(Choice)> answered) override;

    // Answers the dialog at once (tests press its buttons); unset, the choice
    // is asked in turn only and chooseSinglane takes nothing.
    std::function<void(wSinglaneExtract& dialog)> runModal;
    QWidget* parentWindow = nullptr;
    // In turn: called once the dialog is shown (tests press its buttons).
    std::function<void(wSinglaneExtract& dialog)> shown;

    // Patch counts of the targets this program knows.
    static bool knownP2PCount(int patches);
    static bool knownProfilingCount(const QString& target, int patches);

    // Parts of sizes no known target has are refused with a message.
    bool refusedUnasked(const cSinglaneExtraction& extraction) override;
};

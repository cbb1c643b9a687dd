// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/graphs/wSinglaneExtract.h"

#include "foundation/Log.h"
#include "foundation/UserMessages.h"
#include "measurement/QVcolorList.h"
#include "ui/foundation/FileDialogs.h"
#include "ui/foundation/QtUserMessages.h"
#include "ui/foundation/WindowPlacement.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {
// The patch counts refusedUnasked accepts: either of the two P2P sizes, and exactly this count for
// an IT8.7/4 part.
constexpr int kP2P25Patches = 300;
constexpr int kP2P23Patches = 275;
constexpr int kIT874Patches = 1617;

} // namespace

// Both parts are shared pointers taken from the extraction; either may be null, which disables its
// save button below.
wSinglaneExtract::wSinglaneExtract(const cSinglaneExtraction& extraction, QWidget* parent)
    : QDialog(parent), m_p2p(extraction.extractedP2P), m_profiling(extraction.extractedProfTarg)
{
    setWindowTitle(QStringLiteral("Singlane Extraction"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setModal(true);
    setFixedSize(561, 241);

    m_text = new QLabel(this);
    m_text->setText(QStringLiteral("Tonvale2 has extracted an additional target from your dataset. \n\n"
                                   "You may save the target for use later or continue opening the P2P "
                                   "target into your document."));
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_text->setGeometry(34, 26, 493, 70);

    // The VL2052F's part replaces the IT8.7/4's; the button then names it.
    m_saveProf = new QPushButton(extraction.profTargVL2052 ? QStringLiteral("VL2052F")
                                                           : QStringLiteral("Save IT8 to disk..."),
                                 this);
    m_saveProf->setGeometry(69, 100, 170, 28);
    m_saveP2P = new QPushButton(QStringLiteral("Save P2P to disk..."), this);
    m_saveP2P->setGeometry(69, 134, 170, 28);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setGeometry(291, 196, 90, 28);
    m_continue = new QPushButton(QStringLiteral("Continue with P2P"), this);
    m_continue->setGeometry(391, 196, 150, 28);
    // Continue is the default, so Return continues; the other buttons lose auto-default so focus
    // on them does not take Return over.
    m_continue->setDefault(true);
    m_continue->setAutoDefault(true);
    for (QPushButton* b : {m_saveProf, m_saveP2P, m_cancel})
        b->setAutoDefault(false);
    m_saveProf->setEnabled(m_profiling != nullptr);
    m_saveP2P->setEnabled(m_p2p != nullptr);

    connect(m_saveProf, &QPushButton::clicked, this, &wSinglaneExtract::saveProfilingTarget);
    connect(m_saveP2P, &QPushButton::clicked, this, &wSinglaneExtract::saveP2P);
    // m_cancelled is set before done() so cancelled() reports it; the close box skips this lambda,
    // leaving it false.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        hide();
        done(QDialog::Rejected);
    });
    // Continue leaves m_cancelled false, which both chooser paths read as ContinueWithP2P.
    connect(m_continue, &QPushButton::clicked, this, [this] {
        hide();
        done(QDialog::Accepted);
    });
}

void wSinglaneExtract::saveProfilingTarget()
{
    // The same name for either profiling target.
    savePart(m_profiling, QStringLiteral("Untitled IT8.txt"));
}

void wSinglaneExtract::saveP2P() { savePart(m_p2p, QStringLiteral("Untitled P2P.txt")); }

void wSinglaneExtract::savePart(const std::shared_ptr<QVcolorList>& part, const QString& suggestedName)
{
    // A part that was not extracted has nothing to save.
    if (!part)
        return;
    // An installed chooser answers at once; an empty answer writes nothing, because writePart
    // returns on an empty path.
    if (chooseSaveFile) {
        writePart(part, chooseSaveFile(this, suggestedName));
        return;
    }
    // The save dialog is this dialog's own: it shows over it, and goes
    // with it unanswered.
    const QPointer<wSinglaneExtract> self(this);
    FileDialogs::saveFileInTurn(this, this, QString(), suggestedName,
                                QStringLiteral("Measurement text (*.txt);;All files (*)"),
                                [self, part](const QString& path) {
                                    if (self)
                                        self->writePart(part, path);
                                });
}

void wSinglaneExtract::writePart(const std::shared_ptr<QVcolorList>& part, const QString& path)
{
    // An empty path means no file was chosen.
    if (path.isEmpty())
        return;
    // Written from a copy: saving renames the list it writes, and the P2P
    // part keeps the name of the file it came from when it joins the run.
    const QString keptName = part->name;
    QString error;
    const bool saved = part->saveToDisk(path, true, QStringLiteral("CMYK"), true, QStringLiteral("Lab "), true, &error);
    // The name is put back whether or not the save succeeded; a failure shows its error text as a
    // stop message.
    part->name = keptName;
    if (!saved)
        UserMessages::show(error, UserMessages::Kind::Stop);
}

void wSinglaneExtract::keyPressEvent(QKeyEvent* event)
{
    // No button answers Escape: leaving the dialog must be a deliberate choice.
    if (event->key() == Qt::Key_Escape) {
        // Accepting the key keeps QDialog from rejecting the dialog on Escape.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool SinglaneExtractChooser::knownP2PCount(int patches)
{
    return patches == kP2P25Patches || patches == kP2P23Patches;
}

bool SinglaneExtractChooser::knownProfilingCount(const QString& target, int patches)
{
    // Any other target name passes with any positive count, so a missing or empty part still
    // fails.
    if (target == u"IT8.7/4")
        return patches == kIT874Patches;
    // The VL2052F's count comes from its definition alone.
    return patches > 0;
}

bool SinglaneExtractChooser::refusedUnasked(const cSinglaneExtraction& extraction)
{
    // Counts are the last index plus one, so 299 gives 300, a known P2P size; a missing part
    // counts 0, which no check accepts.
    const int p2pPatches = extraction.extractedP2P ? extraction.extractedP2P->colorCount0() + 1 : 0;
    const int profPatches = extraction.extractedProfTarg ? extraction.extractedProfTarg->colorCount0() + 1 : 0;
    if (knownP2PCount(p2pPatches) && knownProfilingCount(extraction.profTargName, profPatches))
        return false;
    // True means refused: the message is shown here, so callers only cancel.
    UserMessages::show(QStringLiteral("The targets in this measurement file could not be separated: the P2P "
                                      "part has %1 patches and the %2 part %3, which is not the size of "
                                      "either target. The file was not added.")
                           .arg(p2pPatches)
                           .arg(extraction.profTargName.isEmpty() ? QStringLiteral("profiling target")
                                                                  : extraction.profTargName)
                           .arg(profPatches),
                       UserMessages::Kind::Stop);
    return true;
}

iSinglaneExtractChooser::Choice SinglaneExtractChooser::chooseSinglane(const cSinglaneExtraction& extraction)
{
    // A refused file never reaches the dialog.
    if (refusedUnasked(extraction))
        return Choice::Cancel;
    // Nothing waits for the user here: the program's windows ask in turn
    // (chooseSinglaneInTurn). Tests answer through runModal.
    if (!runModal) {
        App::debugLog(QStringLiteral("a combined target's choice was wanted at once: the file is not taken"));
        return Choice::Cancel;
    }
    // A stack dialog run through runModal; only Cancel gives the file up, because the result reads
    // cancelled() alone.
    wSinglaneExtract dialog(extraction, parentWindow ? parentWindow : dialogParent());
    runModal(dialog);
    return dialog.cancelled() ? Choice::Cancel : Choice::ContinueWithP2P;
}

void SinglaneExtractChooser::chooseSinglaneInTurn(const cSinglaneExtraction& extraction, QObject* owner,
                                                  QObject* near, std::function<void(Choice)> answered)
{
    // A refusal answers Cancel before returning, without any dialog.
    if (refusedUnasked(extraction)) {
        answered(Choice::Cancel);
        return;
    }
    // The dialog's parent is the window holding near when near is a widget, otherwise
    // parentWindow.
    auto* widget = qobject_cast<QWidget*>(near);
    QWidget* window = widget ? widget->window() : parentWindow;
    // A heap dialog watched by a QPointer: if it is gone when the answer comes, the answer is
    // Cancel.
    auto* dialog = new wSinglaneExtract(extraction, window);
    const QPointer<wSinglaneExtract> asked(dialog);
    // Only its Cancel gives the file up; the close box continues, as
    // Return does.
    QtUserMessages::openInTurn(
        owner, dialog,
        [asked, answered = std::move(answered)](int) {
            // The result code is ignored; only the cancelled flag decides.
            answered(asked && !asked->cancelled() ? Choice::ContinueWithP2P : Choice::Cancel);
        },
        [whenShown = shown](QDialog& shownDialog) {
            // The shown hook, copied when the call was made, receives the dialog once it is on
            // screen.
            shownDialog.show();
            if (whenShown)
                whenShown(static_cast<wSinglaneExtract&>(shownDialog));
        });
}

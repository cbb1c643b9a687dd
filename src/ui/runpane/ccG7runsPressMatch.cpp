// SPDX-License-Identifier: GPL-3.0-or-later
// Press matching in the run pane: the output codes in the embedded code
// editor with their match method, and the input codes of the run's
// press-matching source in the Source Curves window.
#include "ui/runpane/ccG7runs.h"

#include "session/RunOptions.h"
#include "session/cSessionDocCurve.h"
#include "ui/controls/QVpopupMenu.h"
#include "ui/pressmatch/ccMarovel.h"
#include "ui/pressmatch/wSourceCurves.h"

#include <QLabel>
#include <QPointer>
#include <QToolButton>

void ccG7runs::ccMarovel1_Open()
{
    ccMarovel1()->setMySessDoc(mySessionDoc);
    if (!mySessionDoc)
        return;
    // Choosing the press-matching set (here or when the run is read from a
    // file) matches the codes anew: the editor shows them, marked.
    connect(mySessionDoc.get(), &cSessionDocRoot::optionsChanged, ccMarovel1(), [this] {
        if (mySessionDoc && mySessionDoc->marovelOutputActive)
            ccMarovel1()->setupPopups();
    });
    // A run read from a session file while based on its press-matching
    // curves shows their codes; so does every later change of its source.
    const auto showSource = [this] {
        if (mySessionDoc)
            refreshMarovelText(mySessionDoc->hasMarovelSource() ? mySessionDoc->marovelDoc() : nullptr);
    };
    connect(mySessionDoc.get(), &cSessionDocRoot::sourceChanged, textMarovelInput(), showSource);
    showSource();
}

void ccG7runs::ccMarovel1_codesUpdated()
{
    // The run has taken the code, marked the session changed and recomposed
    // its final curves; its change notice redraws the graphs.
}

void ccG7runs::PopupMarovelMethod_Open()
{
    if (mySessionDoc)
        PopupMarovelMethod()->setListIndex(mySessionDoc->options().marovelOutMatchMethod, false);
}

void ccG7runs::PopupMarovelMethod_Change()
{
    if (!mySessionDoc)
        return;
    const int row = PopupMarovelMethod()->currentIndex();
    if (row < 0)
        return;
    cRunOptions options = mySessionDoc->options();
    options.marovelOutMatchMethod = row;
    // The method is saved with the run: setOptions marks the session changed
    // and, in press-matching output, matches again.
    if (options == mySessionDoc->options() || !mySessionDoc->setOptions(options))
        return;
    if (!mySessionDoc->marovelOutputActive)
        calcMarovelMatch();
    else
        ccMarovel1()->setupPopups();
}

void ccG7runs::PushButtonCalcMVmatch_Action()
{
    calcMarovelMatch();
}

void ccG7runs::calcMarovelMatch()
{
    if (!mySessionDoc)
        return;
    const auto before = mySessionDoc->marovelCodes;
    mySessionDoc->calcMarovelOutMatch();
    mySessionDoc->calculateFinalCurves();
    // The run's own codes are saved with the press-matching set: new ones
    // are a change of the run.
    if (mySessionDoc->marovelCodes != before)
        mySessionDoc->setDirty(true);
    ccMarovel1()->setupPopups();
}

void ccG7runs::refreshMarovelText(const std::shared_ptr<cSessionDocCurve>& source)
{
    if (source)
        textMarovelInput()->setText(source->marovelCodesDescription());
    setShown(textMarovelInput(), source != nullptr);
    setShown(buttonEditMVinput(), source != nullptr);
}

void ccG7runs::buttonEditMVinput_Action()
{
    if (!mySessionDoc)
        return;
    const std::shared_ptr<cSessionDocCurve> run = mySessionDoc;
    const std::shared_ptr<cSessionDocCurve> source = run->marovelDoc();
    const QPointer<wSourceCurves> window = wSourceCurves::instance(this);
    const QPointer<ccG7runs> self(this);
    // In its turn, the pane's; the codes are applied once it is dismissed,
    // if the pane still shows the run.
    window->showInTurn(this, source, [self, window, run, source] {
        // Read before closing: a change left through the close box counts
        // as one left through OK.
        const bool changed = window && window->dirty();
        if (window)
            window->closeAfterUse();
        if (!changed || !self || self->mySessionDoc != run)
            return;
        self->refreshMarovelText(source);
        run->applyMarovelSourceCodes();
        self->ccMarovel1()->setupPopups();
        self->refreshPressAims();
    });
}

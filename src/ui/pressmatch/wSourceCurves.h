// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

class QVpushbutton;
class cSessionDocCurve;
class ccMarovel;

// "Source Curves": the small window in which the user edits the four
// press-matching input codes of a run (its press-matching source document).
// One window for the whole program. It remembers whether any code was
// changed while it lived (dirty).
//
// The callers: showInTurn() with the document, then, once it is dismissed,
// read dirty() and close(). OK hides the window and keeps it (and its flag)
// for the next caller; the close box closes it. Either way the caller that
// showed it can still read its flag until it next asks for the window, so a
// change left by the close box is applied like one left by OK.
class wSourceCurves : public QDialog
{
    Q_OBJECT

public:
    // The open window, or a new one (visible at once, dirty false) when none
    // is open or the last one was closed. Where the open one is taken by the
    // turn of another `owner` (waiting or up), the new one is this owner's,
    // and the one taken is let go once its turn is done.
    static wSourceCurves* instance(const QObject* owner = nullptr);
    // The open window without making one; nullptr when none is open.
    static wSourceCurves* existing();

    ccMarovel* ccMarovel1() const { return m_editor; }
    QVpushbutton* okButton() const { return m_ok; }
    bool dirty() const { return m_dirty; }

    // Shown modally in its turn among the program's boxes, editing
    // `source`'s codes, until the user presses OK or closes the window;
    // then `dismissed` runs, unless `owner` has gone or dropped its turns
    // first. Nothing waits for it. Asked again by the owner it waits or is
    // up for, it is not asked twice.
    void showInTurn(QObject* owner, std::shared_ptr<cSessionDocCurve> source, std::function<void()> dismissed);
    // Closes the window once its caller is done with it, shown or hidden
    // (OK hides it): the next caller gets a new one.
    void closeAfterUse();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    explicit wSourceCurves(QWidget* parent = nullptr);

    ccMarovel* m_editor = nullptr;
    QVpushbutton* m_ok = nullptr;
    bool m_dirty = false;
    bool m_closed = false;
    // Taken by a turn that waits or is up.
    bool takenByATurn() const;
    // Its turn went with its owner, unanswered.
    bool turnDropped() const;

    // The owner it is shown or waits for, while it does.
    QPointer<QObject> m_turnOwner;
    bool m_turnPending = false; // shown in turn, not yet answered
    QMetaObject::Connection m_ownerGone;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pressmatch/wSourceCurves.h"

#include "ui/controls/QVpushbutton.h"
#include "ui/foundation/QtUserMessages.h"
#include "ui/pressmatch/ccMarovel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>

namespace {

QPointer<wSourceCurves> g_window;

} // namespace

wSourceCurves::wSourceCurves(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("wSourceCurves"));
    setWindowTitle(QStringLiteral("Source Curves"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint);
    setFixedSize(233, 206);

    m_editor = new ccMarovel(this);
    m_editor->setObjectName(QStringLiteral("ccMarovel1"));
    m_editor->setGeometry(-7, 12, 231, 146);
    connect(m_editor, &ccMarovel::codesUpdated, this, [this] { m_dirty = true; });

    m_ok = new QVpushbutton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("QVpushbutton1"));
    m_ok->updateMe = [] { return true; };
    m_ok->setGeometry(133, 170, 80, 20);
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);
    connect(m_ok, &QPushButton::clicked, this, [this] { accept(); });
    // One window for the program: its turns hide it and keep it.
    QtUserMessages::keepAfterTurn(this);
}

wSourceCurves* wSourceCurves::instance(const QObject* owner)
{
    // The window this owner's turn already took, whether or not it is still
    // the program's one: asked again, the owner gets it, not a second turn.
    if (owner)
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* taken = qobject_cast<wSourceCurves*>(top);
                taken && !taken->m_closed && taken->takenByATurn() && taken->m_turnOwner.data() == owner)
                return taken;
    if (g_window && !g_window->m_closed && !g_window->turnDropped() && !g_window->takenByATurn())
        return g_window;
    // A window closed, or whose turn went with its owner unanswered (what
    // was changed in it is nobody's now), is let go; one taken by another
    // owner's turn is let go by that turn (closeAfterUse, or its owner's
    // end).
    if (g_window && !g_window->takenByATurn())
        g_window->deleteLater();
    g_window = new wSourceCurves();
    g_window->show();
    return g_window;
}

wSourceCurves* wSourceCurves::existing()
{
    return g_window && !g_window->m_closed ? g_window.data() : nullptr;
}

void wSourceCurves::showInTurn(QObject* owner, std::shared_ptr<cSessionDocCurve> source,
                               std::function<void()> dismissed)
{
    if (takenByATurn())
        return;
    m_turnOwner = owner;
    m_turnPending = true;
    // A window no longer the program's one goes with the owner whose turn
    // took it, whether or not the turn came (a turn dropped with its owner
    // answers nothing).
    disconnect(m_ownerGone);
    if (owner)
        m_ownerGone = connect(owner, &QObject::destroyed, this, [this] {
            if (g_window != this)
                deleteLater();
        });
    // The window is visible since it was made; it shows in its turn, and
    // modality takes effect only when it is shown again.
    if (isVisible())
        hide();
    setWindowModality(Qt::ApplicationModal);
    const QPointer<wSourceCurves> self(this);
    QtUserMessages::openInTurn(
        owner, this,
        [self, dismissed = std::move(dismissed)](int) {
            if (self) {
                self->m_turnOwner = nullptr;
                self->m_turnPending = false;
                disconnect(self->m_ownerGone);
            }
            if (dismissed)
                dismissed();
        },
        [source = std::move(source)](QDialog& window) {
            static_cast<wSourceCurves&>(window).ccMarovel1()->setMySessDoc(source);
            window.show();
        });
}

void wSourceCurves::closeAfterUse()
{
    m_closed = true;
    close();
    if (g_window != this)
        deleteLater();
}

bool wSourceCurves::takenByATurn() const
{
    return m_turnOwner && QtUserMessages::hasTurns(m_turnOwner);
}

bool wSourceCurves::turnDropped() const
{
    return m_turnPending && !takenByATurn();
}

void wSourceCurves::closeEvent(QCloseEvent* event)
{
    // The window is gone for the next caller; this one may still read dirty.
    m_closed = true;
    QDialog::closeEvent(event);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/foundation/wDialogCloseSaving.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {

QPushButton* makeButton(QWidget* parent, const char* objectName, const QString& text, const QRect& geometry)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setGeometry(geometry);
    // Only the default button answers Return and Enter, whichever has focus.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// Opens as a sheet. With a parent it is window-modal, so it blocks only the parent's window;
// without one it keeps QDialog's default modality. The size is fixed because every child below is
// placed at absolute coordinates inside 470 x 125.
wDialogCloseSaving::wDialogCloseSaving(QWidget* parent, const QString& documentName)
    : QDialog(parent, Qt::Dialog | Qt::Sheet)
{
    setObjectName(QStringLiteral("wDialogCloseSaving"));
    // With no document name the title reads "Untitled" and the question drops the quoted name.
    setWindowTitle(documentName.isEmpty() ? QStringLiteral("Untitled") : documentName);
    setFixedSize(470, 125);
    if (parent)
        setWindowModality(Qt::WindowModal);

    auto* question = new QLabel(
        documentName.isEmpty()
            ? QStringLiteral("Do you want to save changes before closing?")
            : QStringLiteral("Do you want to save the changes to \"%1\" before closing?").arg(documentName),
        this);
    question->setWordWrap(true);
    question->setObjectName(QStringLiteral("StaticText1"));
    // A name makes the question long: it wraps into the space above the warning.
    question->setGeometry(documentName.isEmpty() ? QRect(126, 14, 344, 20) : QRect(126, 4, 344, 34));
    QFont bold = question->font();
    bold.setBold(true);
    question->setFont(bold);

    auto* warning = new QLabel(QStringLiteral("If you don't save, your changes will be lost."), this);
    warning->setObjectName(QStringLiteral("StaticText2"));
    warning->setGeometry(126, 39, 344, 20);
    QFont small = warning->font();
    // The warning is set at 85 % of the label's point size: a 12 pt font becomes 10.2 pt.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    warning->setFont(small);

    // The platform's caution icon, drawn unscaled from the top-left corner.
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Canvas1"));
    icon->setGeometry(23, 14, 77, 77);
    icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    icon->setFocusPolicy(Qt::NoFocus);
    // A 64 x 64 pixmap in a 77 x 77 label aligned to the top left leaves the spare 13 pixels on
    // the right and at the bottom.
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(64, 64));

    m_dontSave = makeButton(this, "buttonDontSave", QStringLiteral("Don't Save"), QRect(118, 89, 98, 20));
    m_cancel = makeButton(this, "buttonCancel", QStringLiteral("Cancel"), QRect(273, 89, 80, 20));
    m_save = makeButton(this, "buttonSave", QStringLiteral("Save"), QRect(370, 89, 80, 20));
    // As the default button, Save is the one QDialog pushes on Return or Enter, since every button
    // here has auto-default switched off.
    m_save->setDefault(true);

    // These connections and choose are the only path that sets m_selection, so each button leaves
    // exactly one of the three words.
    connect(m_dontSave, &QPushButton::clicked, this, [this] { choose(QStringLiteral("don't save")); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { choose(QStringLiteral("cancel")); });
    connect(m_save, &QPushButton::clicked, this, [this] { choose(QStringLiteral("save")); });
}

// Every choice ends with Accepted, so the result code says nothing about which button was pushed;
// the caller has to read selection().
void wDialogCloseSaving::choose(const QString& word)
{
    m_selection = word;
    done(QDialog::Accepted);
}

void wDialogCloseSaving::keyPressEvent(QKeyEvent* event)
{
    // Passed on, Escape would reach QDialog::keyPressEvent, which rejects the dialog. Accepting it
    // here swallows the key.
    if (event->key() == Qt::Key_Escape) {
        event->accept(); // no way out but the three buttons
        return;
    }
    // The modifier is tested with a bitwise AND, so Ctrl+Shift+D also matches. click() emits
    // clicked, which runs the same connection as a mouse press and records "don't save".
    if (event->key() == Qt::Key_D && (event->modifiers() & Qt::ControlModifier)) {
        m_dontSave->click();
        event->accept();
        return;
    }
    // Every other key, Return and Enter included, goes to QDialog, which pushes the default Save
    // button.
    QDialog::keyPressEvent(event);
}

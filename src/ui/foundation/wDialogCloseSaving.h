// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

// The sheet that asks whether to save a document's changes before its window
// closes. It saves nothing itself: each button records the choice as a word
// in selection() ("save", "don't save" or "cancel") and hides the dialog;
// the caller reads the word and closes the dialog.
//
// Return and Enter push "Save" (the default button), Ctrl+D (with or without
// Shift) pushes "Don't Save", and Escape does nothing. Closing the window
// leaves selection() empty, which callers take as "cancel".
class wDialogCloseSaving final : public QDialog
{
    Q_OBJECT
public:
    // `documentName` names the document in the title and the question (none:
    // the question as it stands without a name).
    explicit wDialogCloseSaving(QWidget* parent = nullptr, const QString& documentName = QString());

    QString selection() const { return m_selection; }

    QPushButton* buttonDontSave() const { return m_dontSave; }
    QPushButton* buttonCancel() const { return m_cancel; }
    QPushButton* buttonSave() const { return m_save; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void choose(const QString& word);

    QString m_selection;
    QPushButton* m_dontSave = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
};

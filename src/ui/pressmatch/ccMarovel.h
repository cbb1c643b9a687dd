// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <array>
#include <memory>

class QLabel;
class QVpopupMenu;
class cSessionDocCurve;

// The press-matching code editor: for each of Cyan, Magenta, Yellow and
// Black a series letter ("A" ... "H") and a number ("70" down to "20"). It
// shows the codes of one run document (a run's own output codes, or the
// input codes of its press-matching source document) and hands every change
// the user makes to the run (cSessionDocCurve::setMarovelCode), then raises
// codesUpdated. It computes nothing: what a change means is the host's.
//
// Filling the pop-ups from the run writes nothing back and raises nothing,
// so attaching a run or calling setupPopups changes no document.
class ccMarovel : public QWidget
{
    Q_OBJECT

public:
    explicit ccMarovel(QWidget* parent = nullptr);
    ~ccMarovel() override;

    // The attached run (none: the pop-ups keep their selections and every
    // change is ignored). Attaching fills the pop-ups.
    const std::shared_ptr<cSessionDocCurve>& mySessDoc() const { return m_doc; }
    void setMySessDoc(const std::shared_ptr<cSessionDocCurve>& doc);

    // While true, a user's change is still written into the run but raises
    // no codesUpdated.
    bool holdUpdates = false;

    // Selects the run's codes in the pop-ups and, for a run that is not a
    // press-matching source document, marks each selected item with "*".
    void setupPopups();
    // Exactly the selected item of each pop-up ends in one "*".
    void markPopupValues();

    // Row and code mappings of the pop-ups. A letter other than "A" ... "H"
    // (any case) reads as row 0; a number outside 20 ... 70 has no row (-1).
    static QString decodeAlpha(int row);
    static int encodeAlpha(const QString& letter);
    static int decodeNumeric(int row);
    static int encodeNumeric(int number);

    // The pop-ups by channel (0 Cyan ... 3 Black).
    QVpopupMenu* alphaPopup(int channel) const { return m_alpha[static_cast<std::size_t>(channel)]; }
    QVpopupMenu* numericPopup(int channel) const { return m_numeric[static_cast<std::size_t>(channel)]; }

signals:
    // A code was changed by the user and is in the run.
    void codesUpdated();

private:
    void popupChanged(int row, int channel);

    std::shared_ptr<cSessionDocCurve> m_doc;
    std::array<QVpopupMenu*, 4> m_alpha{};
    std::array<QVpopupMenu*, 4> m_numeric{};
    std::array<QLabel*, 4> m_labels{};
    QLabel* m_title = nullptr;
};

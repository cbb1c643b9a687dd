// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>

// The prompt laid over an empty list: a faint diagonal cross from corner to
// corner and a few centred lines of light grey text. The host places it over
// the list's rows and shows it while the list is empty. Mouse events pass
// through to the list below; it takes no focus.
class ccOverLay : public QWidget
{
    Q_OBJECT

public:
    explicit ccOverLay(QWidget* parent = nullptr);

    // Lines may be broken by carriage returns. Shown at the next paint.
    void SetText(const QString& text);
    // In pixels of the system font. Shown at the next paint.
    void SetTextSize(int size);
    QString text() const { return text_; }
    int textSize() const { return textSize_; }

    // Places the overlay over a list's body: below its heading, as wide as
    // the list.
    void placeOver(const QWidget& list, int headerHeight);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    int textSize_ = 13;
};

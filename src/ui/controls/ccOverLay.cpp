// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/ccOverLay.h"

#include <QApplication>
#include <QPainter>

#include <climits>

// Mouse events fall through to the widget below, and the overlay never takes focus, so keys keep
// going to the list.
ccOverLay::ccOverLay(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    resize(300, 300);
}

void ccOverLay::SetText(const QString& text)
{
    text_ = text;
}

void ccOverLay::SetTextSize(int size)
{
    textSize_ = size;
}

void ccOverLay::placeOver(const QWidget& list, int headerHeight)
{
    // Coordinates are in the parent's system, so the overlay and the list must share a parent; a
    // list at (10,20), 400x300, with a 24-pixel header gives an overlay at (10,44), 400x276.
    setGeometry(list.x(), list.y() + headerHeight, list.width(), list.height() - headerHeight);
}

void ccOverLay::paintEvent(QPaintEvent*)
{
    QPainter g(this);
    const int w = width();
    const int h = height();
    // Hairlines, not smoothed: the cross is meant to be barely there.
    g.setPen(QPen(QColor(240, 240, 240), 0));
    g.drawLine(0, 0, w, h);
    g.drawLine(w, 0, 0, h);
    g.setRenderHint(QPainter::TextAntialiasing);
    QFont f = QApplication::font();
    // A zero or negative size is drawn at 1 pixel.
    f.setPixelSize(std::max(1, textSize_));
    g.setFont(f);
    QString shown = text_;
    // CRLF is folded first, so "a\r\nb" gives one line break, not two.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    // Wrapped height measured in an unbounded box as wide as the widget, so the whole block
    // centres: with h 276 and text 40 high, it starts at y 118.
    const int textHeight =
        g.fontMetrics().boundingRect(QRect(0, 0, std::max(1, w), INT_MAX / 4), flags, shown).height();
    g.setPen(QColor(200, 200, 200));
    g.drawText(QRect(0, (h - textHeight) / 2, w, textHeight), flags, shown);
}

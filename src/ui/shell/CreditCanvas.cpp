// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/CreditCanvas.h"

#include "ui/shell/ShellPlatform.h"

#include <QCoreApplication>
#include <QFile>
#include <QPainter>

namespace {

// The last two digits of the year the program was built ("Dec 13 2026").
QString buildYear()
{
    // __DATE__ has the form "Mmm dd yyyy", so its last two characters are the year's final digits,
    // and "20" is put back in front of them.
    const QString date = QString::fromLatin1(__DATE__);
    return QStringLiteral("20") + date.right(2);
}

} // namespace

QFont CreditCanvas::creditsFont()
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(10);
    return f;
}

CreditCanvas::CreditCanvas(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Canvas1"));
    // Every paint fills the whole widget, with white or with the full frame, so Qt does not need
    // to clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CreditCanvas::~CreditCanvas()
{
    m_ok2run = false;
}

const QString& CreditCanvas::theCredits()
{
    // The lambda runs once, on the first call; if the resource can't be opened, the cached text
    // stays empty.
    static const QString text = [] {
        QFile file(QStringLiteral(":/ui/credits.txt"));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(file.readAll());
    }();
    return text;
}

QStringList CreditCanvas::staticLines()
{
    return {QStringLiteral("Version: ") + QCoreApplication::applicationVersion(),
            QStringLiteral("Designed by the Tonvale2 developers"),
            QStringLiteral("Written by the Tonvale2 developers"),
            buildYear() + QStringLiteral(" Quorvex. Free software under the GNU GPL, version 3.")};
}

void CreditCanvas::StartScroll()
{
    // The width is at least 1, so a canvas not yet laid out still gets a valid image; the height
    // is always kPictureHeight.
    m_gworld = QImage(std::max(1, width()), kPictureHeight, QImage::Format_RGB32);
    m_gworld.fill(Qt::white);
    {
        QPainter p(&m_gworld);
        p.setFont(creditsFont());
        p.setPen(QColor(40, 40, 40));
        const QFontMetrics fm(p.font());
        int baseline = 10;
        for (const QString& line : theCredits().split(u'\n')) {
            // Lines whose top would fall below the picture are not drawn.
            if (baseline - fm.ascent() > kPictureHeight)
                break;
            p.drawText(2, baseline, QString(line).remove(u'\r'));
            baseline += fm.lineSpacing();
        }
    }
    m_frame = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    m_frame.fill(Qt::white);
    m_started = true;
    m_ok2run = true;
    m_finished = false;
    m_offset = 0;
    m_steps = 0;
    // Until the pause ends, m_showFrame stays false, so paintEvent keeps drawing the static lines.
    ShellPlatform::current().singleShot(kPauseMs, this, [this] { pauseEnded(); });
}

void CreditCanvas::pauseEnded()
{
    if (setupURLs)
        setupURLs();
    step();
}

void CreditCanvas::step()
{
    if (!m_ok2run) {
        finish();
        return;
    }
    // The picture moves up one pixel per step: after n steps its top is at y = -n.
    --m_offset;
    ++m_steps;
    m_frame.fill(Qt::white);
    {
        QPainter p(&m_frame);
        p.drawImage(0, m_offset, m_gworld);
    }
    m_showFrame = true;
    update();
    // Stops once the picture's bottom passes the top edge: with 350 rows that happens at offset
    // -351, after 351 steps.
    if (m_offset + m_gworld.height() < 0) {
        finish();
        return;
    }
    // Each step queues only the next one, so at most one step is pending.
    ShellPlatform::current().singleShot(kStepMs, this, [this] { step(); });
}

void CreditCanvas::finish()
{
    m_finished = true;
    m_showFrame = false;
    update();
}

void CreditCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_showFrame) {
        p.drawImage(0, 0, m_frame);
        return;
    }
    p.fillRect(rect(), Qt::white);
    p.setFont(creditsFont());
    p.setPen(QColor(100, 100, 100));
    const QFontMetrics fm(p.font());
    const QStringList lines = staticLines();
    // Row n's baseline is n line heights down, less the descent: with a height of 13 and a descent
    // of 3, the first row sits at y = 10.
    for (int n = 1; n <= lines.size(); ++n) {
        const QString& s = lines[n - 1];
        const int left = (width() - fm.horizontalAdvance(s)) / 2;
        p.drawText(left, n * fm.height() - fm.descent(), s);
    }
}

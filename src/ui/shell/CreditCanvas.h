// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

// The credits area of the about box and the splash. It always shows four
// static lines (version, designers, author, makers with the build year); in
// the about box it also scrolls the credits text once: a 4 s pause, then the
// text rises one pixel per step, about 30 steps a second, and the static
// lines come back. The steps run on the GUI thread, paced by the shell's
// clock, so closing the window simply stops them.
class CreditCanvas final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPictureHeight = 350;
    static constexpr int kPauseMs = 4000; // 240 ticks
    static constexpr int kStepMs = 33;    // 2 ticks

    explicit CreditCanvas(QWidget* parent = nullptr);
    ~CreditCanvas() override;

    // The text of "credits.txt" among the program's resources, read once;
    // "" when it is missing.
    static const QString& theCredits();
    // The four static lines.
    static QStringList staticLines();
    // The font of the credits and of the static lines.
    static QFont creditsFont();

    // Renders the credits and starts the pause, then the scroll.
    void StartScroll();
    // Called once, when the pause ends (the window becomes fully open).
    std::function<void()> setupURLs;

    bool ok2run() const { return m_ok2run; }
    bool ScrollerFinished() const { return m_finished; }
    bool threadRunning() const { return m_started; }
    // The current scroll offset (0 before the first step, -1, -2 ...).
    int offset() const { return m_offset; }
    int stepsDrawn() const { return m_steps; }
    const QImage& gworld() const { return m_gworld; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void pauseEnded();
    void step();
    void finish();

    QImage m_gworld;
    QImage m_frame;
    bool m_ok2run = false;
    bool m_finished = false;
    bool m_started = false;
    bool m_showFrame = false;
    int m_offset = 0;
    int m_steps = 0;
};

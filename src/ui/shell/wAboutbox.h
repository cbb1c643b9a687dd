// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class CreditCanvas;
class QLabel;
class QThread;

// The about box and, at start-up, the splash: a plain 765 x 369 box with the
// program's picture, its version and the credits.
//
// As the splash (startupFlash) it runs the set-up on a thread 100 ms after it
// opens, checks from 3,000 ms on, every 500 ms, whether the set-up is
// complete, and closes at the first check that finds it so. Clicks are
// ignored until the set-up is complete: start-up must not go on beside a
// half-built standards registry.
//
// As the about box (fullDisplay) it scrolls the credits; a click closes it
// once their 4 s pause is over.
class wAboutbox final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kFirstFiringMs = 100;
    static constexpr int kFirstCheckMs = 3000;
    static constexpr int kCheckEveryMs = 500;

    using SetupWork = std::function<void(wAboutbox&)>;

    explicit wAboutbox(QWidget* parent = nullptr);
    ~wAboutbox() override;

    // Set by the set-up as its last step (from its thread), after everything
    // it builds is complete.
    void markSetupComplete() { m_appSetupComplete.store(true, std::memory_order_release); }
    bool appSetupComplete() const { return m_appSetupComplete.load(std::memory_order_acquire); }
    // A click now closes the window.
    bool fullyOpen() const;

    // Splash: arms the first firing; `setup` runs on the thread and ends by
    // calling markSetupComplete().
    void startupFlash(SetupWork setup);
    // About box: starts the credits.
    void fullDisplay();
    // The credits' pause has ended: from now on a click closes the window.
    void setupURLs();

    bool setupStarted() const { return m_setupStarted; }
    CreditCanvas* credits() const { return m_canvas; }
    QLabel* versionLabel() const { return m_version; }

signals:
    // The window has closed (a splash: start-up may go on).
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void timerFired();

    std::atomic<bool> m_appSetupComplete{false};
    bool m_splash = false;
    bool m_fullyOpen = false;
    bool m_setupStarted = false;
    bool m_closedSent = false;
    int m_period = kFirstFiringMs;
    SetupWork m_setup;
    QThread* m_thread = nullptr;
    CreditCanvas* m_canvas;
    QLabel* m_version;
};

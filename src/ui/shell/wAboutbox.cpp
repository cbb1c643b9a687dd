// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/wAboutbox.h"

#include "ui/shell/CreditCanvas.h"
#include "ui/shell/ShellArt.h"
#include "ui/shell/ShellPlatform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QThread>

#include <exception>

// Builds the frameless splash and about window and runs its timed start-up. startupFlash arms a
// single shot through ShellPlatform. At its first firing, timerFired starts the set-up on a
// QThread; every later firing re-arms until appSetupComplete() is true and then closes the window.
// closeEvent refuses to close a splash whose set-up is unfinished and emits closed() at most once.
// The credit canvas calls setupURLs when its pause ends, and from then on a click closes the about
// box.
wAboutbox::wAboutbox(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_canvas(new CreditCanvas(this)),
      m_version(new QLabel(this))
{
    setObjectName(QStringLiteral("wAboutbox"));
    setFixedSize(ShellArt::kSplashWidth, ShellArt::kSplashHeight);
    setWindowIcon(ShellArt::appIcon());
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_canvas->setGeometry(189, 308, 387, 57);
    // This callback is the only thing that sets m_fullyOpen in about-box mode, so clicks do
    // nothing until the credits' pause has ended.
    m_canvas->setupURLs = [this] { setupURLs(); };

    m_version->setObjectName(QStringLiteral("VersionTExt"));
    m_version->setGeometry(6, 287, 184, 14);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(10);
    f.setBold(true);
    m_version->setFont(f);
    m_version->setStyleSheet(QStringLiteral("color: rgb(128, 128, 128); background: transparent;"));
    m_version->setText(QCoreApplication::applicationVersion());

    // The window is centred in the primary screen's free area; with no primary screen it stays
    // where Qt placed it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

wAboutbox::~wAboutbox()
{
    // The set-up thread uses this object and its m_setup, so it must finish before they are
    // destroyed, and a running QThread must not be deleted.
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

bool wAboutbox::fullyOpen() const
{
    // A splash sets m_fullyOpen at once, so for it only the set-up's completion decides whether a
    // click closes it.
    return m_fullyOpen && (!m_splash || appSetupComplete());
}

void wAboutbox::startupFlash(SetupWork setup)
{
    m_splash = true;
    m_fullyOpen = true;
    m_setup = std::move(setup);
    // m_period also marks the phase: timerFired treats the value kFirstFiringMs as the first
    // firing.
    m_period = kFirstFiringMs;
    ShellPlatform::current().singleShot(m_period, this, [this] { timerFired(); });
}

void wAboutbox::fullDisplay()
{
    m_canvas->StartScroll();
}

void wAboutbox::setupURLs()
{
    update();
    m_fullyOpen = true;
}

void wAboutbox::timerFired()
{
    if (m_period == kFirstFiringMs) {
        m_setupStarted = true;
        m_thread = QThread::create([this] {
            try {
                if (m_setup)
                    m_setup(*this);
            } catch (...) {
                // The set-up never completes; the program's last-chance
                // handler reports the error on the GUI thread and quits.
                QMetaObject::invokeMethod(
                    qApp, [error = std::current_exception()] { std::rethrow_exception(error); },
                    Qt::QueuedConnection);
            }
        });
        m_thread->start();
        // The next firing is 3000 - 100 = 2900 ms later, so the first check falls 3000 ms after
        // startupFlash. Leaving kFirstFiringMs here also keeps a second thread from starting.
        m_period = kFirstCheckMs - kFirstFiringMs;
        ShellPlatform::current().singleShot(m_period, this, [this] { timerFired(); });
        return;
    }
    m_period = kCheckEveryMs;
    if (appSetupComplete()) {
        // closeEvent accepts this close because the set-up is now complete.
        hide();
        close();
        return;
    }
    ShellPlatform::current().singleShot(m_period, this, [this] { timerFired(); });
}

void wAboutbox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, ShellArt::splashBackdrop());
    p.setPen(QColor(200, 204, 210));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void wAboutbox::mousePressEvent(QMouseEvent* event)
{
    event->ignore();
    if (fullyOpen())
        close();
}

void wAboutbox::closeEvent(QCloseEvent* event)
{
    // A splash whose set-up has not finished stays: start-up waits for it.
    if (m_splash && !appSetupComplete()) {
        event->ignore();
        return;
    }
    event->accept();
    // hide() and close() run here, and a later click can also close the window, so the flag keeps
    // closed() to a single emission.
    if (!m_closedSent) {
        m_closedSent = true;
        emit closed();
    }
}

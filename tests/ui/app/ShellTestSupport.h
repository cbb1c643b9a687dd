// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "session/SessionViews.h"
#include "session/cSuperSessionDoc.h"
#include "support/TestMain.h"
#include "support/TestWait.h"
#include "ui/prefs/wPreferences.h"
#include "ui/shell/MenuBarCurve.h"
#include "ui/shell/ShellPlatform.h"

#include <QDir>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

// A desktop that answers at once and a clock the test moves by hand.
class FakeShellPlatform final : public ShellPlatform
{
public:
    qint64 now = 0;
    QString fileToOpen;
    QList<QUrl> openedUrls;
    int beeps = 0;
    QList<QPointer<QWidget>> broughtToFront;

    qint64 elapsed() const override { return now; }
    void singleShot(int ms, QObject* context, std::function<void()> action) override
    {
        m_timers.push_back({now + ms, m_sequence++, context, std::move(action)});
    }
    QString chooseFileToOpen(QWidget*) override { return fileToOpen; }
    QString chooseSessionSaveFile(QWidget*, const QString&) override { return {}; }
    bool openUrl(const QUrl& url) override
    {
        openedUrls.append(url);
        return true;
    }
    void beep() override { ++beeps; }
    void bringToFront(QWidget* window) override
    {
        broughtToFront.append(window);
        if (window) {
            window->show();
            window->raise();
            window->activateWindow();
        }
    }

    // Moves the clock to `t`, firing every timer due on the way in order.
    void advanceTo(qint64 t)
    {
        for (;;) {
            auto next = std::min_element(m_timers.begin(), m_timers.end(), [](const Timer& a, const Timer& b) {
                return a.due != b.due ? a.due < b.due : a.seq < b.seq;
            });
            if (next == m_timers.end() || next->due > t)
                break;
            Timer timer = std::move(*next);
            m_timers.erase(next);
            now = timer.due;
            if (timer.context)
                timer.action();
        }
        now = t;
    }
    void advanceBy(qint64 ms) { advanceTo(now + ms); }

private:
    struct Timer
    {
        qint64 due;
        quint64 seq;
        QPointer<QObject> context;
        std::function<void()> action;
    };
    std::vector<Timer> m_timers;
    quint64 m_sequence = 0;
};

// Writes `bytes` to `path`; the test fails when it cannot.
inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Gives the test program a home of its own, once, before anything reads a
// setting: its preferences file and the socket of the running program are
// then shared with no other test program running beside it. Call it from
// initTestCase.
inline void useOwnHome()
{
    static QTemporaryDir home;
    static const bool done = [] {
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toUtf8());
        return true;
    }();
    Q_UNUSED(done);
}

// What the preferences window needs of an application that checks nothing.
class QuietPreferencesHost final : public PreferencesHost
{
public:
    bool versionCheckingDisabled() const override { return true; }
    void setVersionCheckingDisabled(bool) override {}
    void checkVersion(std::function<void()>) override {}
    void refreshDEprefs() override {}
};

// Saves an empty session as `file`, without a window; false when it could
// not be written.
inline bool writeSessionFile(const QString& file)
{
    SessionViews* installed = SessionViews::install(nullptr);
    const auto session = cSuperSessionDoc::create();
    session->display();
    session->filespec = file;
    const bool saved = session->saveSessionDocument();
    session->setDirty(false);
    session->close();
    SessionViews::install(installed);
    return saved;
}

// Chooses Open Recent's entry `index` with the mouse, as a user does: File
// clicked and closed with Escape, clicked again, Open Recent clicked and the
// entry pointed at; `meanwhile` runs while the pointer rests there, then the
// entry is clicked. The window must be active. False when a menu did not
// open or has no such entry.
inline bool chooseRecentEntryWithTheMouse(MenuBarCurve& bar, int index,
                                          const std::function<void()>& meanwhile)
{
    QMenuBar* menuBar = bar.menuBar();
    QMenu* file = bar.menu(QStringLiteral("File"));
    QMenu* recent = bar.recentMenu();
    const QPoint fileTitle = menuBar->actionGeometry(file->menuAction()).center();
    QTest::mouseClick(menuBar, Qt::LeftButton, {}, fileTitle);
    if (!QTest::qWaitFor([file] { return file->isVisible(); }, TestWait::kHungMs))
        return false;
    QTest::keyClick(file, Qt::Key_Escape);
    if (!QTest::qWaitFor([file] { return !file->isVisible(); }, TestWait::kHungMs))
        return false;
    QTest::mouseClick(menuBar, Qt::LeftButton, {}, fileTitle);
    if (!QTest::qWaitFor([file] { return file->isVisible(); }, TestWait::kHungMs))
        return false;
    const QPoint openRecent = file->actionGeometry(bar.action(QStringLiteral("FileOpenRecent"))).center();
    QTest::mouseMove(file, openRecent);
    QTest::mouseClick(file, Qt::LeftButton, {}, openRecent);
    if (!QTest::qWaitFor([recent] { return recent->isVisible(); }, TestWait::kHungMs) ||
        index >= recent->actions().size()) {
        file->hide();
        return false;
    }
    const QPoint entry = recent->actionGeometry(recent->actions().at(index)).center();
    QTest::mouseMove(recent, entry);
    if (meanwhile)
        meanwhile();
    QTest::mouseClick(recent, Qt::LeftButton, {}, entry);
    return true;
}

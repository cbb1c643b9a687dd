// SPDX-License-Identifier: GPL-3.0-or-later
// Every top-level window the program opens lies wholly on the screen that
// shows its parent, and every caption shows its whole text. The test runs
// once per screen layout of screens/ (the offscreen platform's configfile):
// the smallest screen, and a large screen beside a smaller one.
#include "ShellTestSupport.h"

#include "app/Application.h"
#include "foundation/REALEasyPrefs.h"
#include "session/cSuperSessionDoc.h"
#include "support/OpenInApp.h"
#include "support/RecordingUserMessages.h"
#include "support/TestWait.h"
#include "ui/controls/wDocOpenProgress.h"
#include "ui/foundation/QtUserMessages.h"
#include "ui/foundation/WindowPlacement.h"
#include "ui/foundation/wDialogCloseSaving.h"
#include "ui/graphs/wCurveView.h"
#include "ui/graphs/wSliceView.h"
#include "ui/prefs/wPreferences.h"
#include "ui/reports/RunReports.h"
#include "ui/session/wTonvale2.h"
#include "ui/shell/MenuBarCurve.h"
#include "ui/shell/wAboutbox.h"
#include "ui/verify/VprWindows.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

namespace {

QString describe(const QWidget* w)
{
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle());
}

// The window's frame inside the available area of its parent's screen.
QString offScreen(QWidget* w)
{
    const QScreen* screen = parentScreen(w);
    if (!screen)
        return QStringLiteral("%1: no screen").arg(describe(w));
    const QRect area = screen->availableGeometry();
    const QRect frame = w->frameGeometry();
    if (area.contains(frame))
        return {};
    return QStringLiteral("%1: frame %2,%3 %4x%5 outside %6,%7 %8x%9")
        .arg(describe(w))
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height())
        .arg(area.x())
        .arg(area.y())
        .arg(area.width())
        .arg(area.height());
}

// Runs `act` with the modal dialog of type T once it stands (and closes
// it), and gives its frame as it stood.
template <typename T> QRect whereModalStood(const std::function<void()>& act)
{
    QRect stood;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&stood] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || !stood.isNull())
            return;
        // What was posted as it opened (its fitting on the screen) first.
        QCoreApplication::processEvents();
        stood = dialog->frameGeometry();
        dialog->reject();
    });
    poll.start();
    act();
    // A dialog in turn comes once the command has returned.
    if (!QTest::qWaitFor([&stood] { return !stood.isNull(); }, TestWait::kHungMs))
        qWarning("no dialog of the kind came up");
    return stood;
}

bool plainOneLine(const QString& text)
{
    return !text.isEmpty() && !text.contains(u'\n') && !text.contains(u'\r') && !Qt::mightBeRichText(text);
}

// Captions whose text is wider than the control shows: one-line labels
// (text advance against the label's contents), check boxes and radio
// buttons (their size hint), push buttons (the text with a little room).
QStringList clippedCaptions(QWidget* window)
{
    QStringList clipped;
    for (QLabel* l : window->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(window) || l->wordWrap() || !plainOneLine(l->text()))
            continue;
        const int needed = l->fontMetrics().horizontalAdvance(l->text()) + 2 * l->margin();
        if (needed > l->contentsRect().width())
            clipped << QStringLiteral("label \"%1\" needs %2, has %3").arg(l->text()).arg(needed).arg(l->contentsRect().width());
    }
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(window) || !plainOneLine(b->text()))
            continue;
        int needed = 0;
        if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b))
            needed = b->sizeHint().width();
        else if (qobject_cast<QPushButton*>(b))
            needed = b->fontMetrics().horizontalAdvance(QString(b->text()).remove(u'&')) + 6;
        else
            continue;
        if (needed > b->width())
            clipped << QStringLiteral("button \"%1\" needs %2, has %3").arg(b->text()).arg(needed).arg(b->width());
    }
    return clipped;
}

} // namespace

class WindowPlacementTest : public QObject
{
    Q_OBJECT

    RecordingUserMessages m_messages;
    std::unique_ptr<ScopedUserMessages> m_scope;

    // Shows a window as the program does, then checks it.
    void check(QWidget* w, QStringList& problems)
    {
        QVERIFY(w);
        // Shown again from where a stored or cascaded place may put it:
        // hanging off the bottom right of its parent's screen.
        w->hide();
        const QRect area = parentScreen(w)->availableGeometry();
        w->move(area.right() - 100, area.bottom() - 60);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCoreApplication::processEvents();
        const QString where = offScreen(w);
        if (!where.isEmpty())
            problems << where;
        for (const QString& c : clippedCaptions(w))
            problems << describe(w) + QStringLiteral(": ") + c;
    }

private slots:
    void initTestCase()
    {
        useOwnHome();
        m_scope = std::make_unique<ScopedUserMessages>(m_messages);
        // The layout the test runs on, named by its ctest entry.
        const QByteArray expected = qgetenv("TONVALE_TEST_SCREENS");
        QVERIFY2(!expected.isEmpty(), "run through ctest, which names the screen layout");
        QStringList sizes;
        for (const QScreen* s : QGuiApplication::screens())
            sizes << QStringLiteral("%1x%2").arg(s->geometry().width()).arg(s->geometry().height());
        sizes.sort();
        QStringList wanted = QString::fromLatin1(expected).split(u',');
        wanted.sort();
        QCOMPARE(sizes, wanted);
    }

    void everyWindowOpensWhollyOnItsParentsScreen()
    {
        // With the expert tools, whose controls show too.
        REALEasyPrefs::SetPrefBoolean(QStringLiteral("ExpertTools"), true);
        Application app;
        QStringList problems;
        // Session windows: each new one, also once the screen holds several.
        for (int i = 0; i < 3; ++i) {
            app.newDocument();
            check(app.sessionWindows().back(), problems);
        }
        wTonvale2* session = app.sessionWindows().front();
        // The panes at the default size and at the smallest window size.
        for (const QSize size : {session->size(), session->minimumSize()}) {
            session->resize(size);
            for (int pane = 1; pane <= 5; ++pane) {
                session->selectPane(pane);
                QCoreApplication::processEvents();
                for (const QString& c : clippedCaptions(session))
                    problems << QStringLiteral("session window %1x%2, pane %3: %4")
                                    .arg(session->width())
                                    .arg(session->height())
                                    .arg(pane)
                                    .arg(c);
            }
        }

        QuietPreferencesHost host;
        wPreferences* prefs = wPreferences::instance(host);
        prefs->display();
        check(prefs, problems);
        check(wCurveView::instance(), problems);
        check(wSliceView::openOn(nullptr), problems);
        check(app.showAboutBox(), problems);

        // The progress window under every heading it shows.
        for (const QString& heading : {RunReports::heading(RunReports::Kind::RunReport),
                                       RunReports::heading(RunReports::Kind::PrintingGuide),
                                       QStringLiteral("Reading measurement files")}) {
            wDocOpenProgress* progress = wDocOpenProgress::shared();
            progress->textHeading()->setText(heading);
            check(progress, problems);
            progress->close();
        }

        // Dialogs over a session window on the last screen.
        if (QGuiApplication::screens().size() > 1) {
            const QRect far = QGuiApplication::screens().last()->availableGeometry();
            session->move(far.topLeft() + QPoint(50, 50));
            QTRY_COMPARE(session->screen(), QGuiApplication::screens().last());
        }
        auto* closing = new wDialogCloseSaving(session);
        closing->setAttribute(Qt::WA_DeleteOnClose);
        check(closing, problems);
        QCOMPARE(parentScreen(closing), session->screen());
        closing->close();
        auto* options = new wVPRoptions(session);
        check(options, problems);
        delete options;
        auto* vpr = new wVPRprogress(session);
        check(vpr, problems);
        delete vpr;

        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !offScreen(w).isEmpty() && !problems.contains(offScreen(w)))
                problems << offScreen(w);
        REALEasyPrefs::DeletePref(u"ExpertTools");
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<wCurveView*>(w) || qobject_cast<wSliceView*>(w) || qobject_cast<wAboutbox*>(w))
                w->close();
        prefs->close();
    }

    // Messages and file dialogs open over the window they belong to, also
    // when that window is small, off the middle of the screen, or on
    // another screen; never at the screen's corner.
    void dialogsOpenOverTheirWindow()
    {
        Application app;
        app.newDocument();
        wTonvale2* session = app.sessionWindows().front();
        QScreen* screen = QGuiApplication::screens().last();
        const QRect area = screen->availableGeometry();
        session->resize(session->minimumSize());
        session->move(area.right() - session->frameGeometry().width() - 5,
                      area.bottom() - session->frameGeometry().height() - 5);
        QVERIFY(QTest::qWaitForWindowExposed(session));
        session->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(session));
        QTRY_COMPARE(session->screen(), screen);
        const QRect window = session->frameGeometry();

        QtUserMessages qtMessages;
        ScopedUserMessages messages(qtMessages);
        const QRect message = whereModalStood<QMessageBox>(
            [] { UserMessages::show(QStringLiteral("A word for the user."), UserMessages::Kind::Caution); });
        const QRect question = whereModalStood<QMessageBox>([] {
            UserMessages::Question q;
            q.text = QStringLiteral("A question?");
            UserMessages::current().askInTurn(q, nullptr, {});
        });
        QAction* open = MenuBarCurve::of(session)->action(QStringLiteral("FileOpen"));
        const QRect fileDialog = whereModalStood<QFileDialog>([open] { open->trigger(); });
        for (const auto& [what, stood] : {std::pair{"message", message}, std::pair{"question", question},
                                          std::pair{"file dialog", fileDialog}}) {
            QVERIFY2(!stood.isNull(), what);
            QVERIFY2(window.contains(stood.center()),
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5, its window at %6,%7 %8x%9")
                                    .arg(QLatin1String(what))
                                    .arg(stood.x()).arg(stood.y()).arg(stood.width()).arg(stood.height())
                                    .arg(window.x()).arg(window.y()).arg(window.width()).arg(window.height())));
            QVERIFY2(area.contains(stood), what);
        }
    }

    // A message that names hundreds of files (a drop of a folder) stands
    // wholly on the screen, its button within reach, and still names every
    // one of them.
    void aLongMessageStandsWhollyOnTheScreenAndKeepsEveryLine_data()
    {
        QTest::addColumn<QString>("separator");
        QTest::newRow("a line a file") << QStringLiteral("\n");
        QTest::newRow("the files in one line") << QStringLiteral(", ");
    }
    void aLongMessageStandsWhollyOnTheScreenAndKeepsEveryLine()
    {
        QFETCH(QString, separator);
        Application app;
        app.newDocument();
        wTonvale2* session = app.sessionWindows().front();
        QVERIFY(QTest::qWaitForWindowExposed(session));
        const QRect area = parentScreen(session)->availableGeometry();
        QStringList lines;
        for (int i = 0; i < 600; ++i)
            lines.append(QStringLiteral("\"a note %1.txt\" holds no measurements.").arg(i, 3, 10, QLatin1Char('0')));
        QtUserMessages qtMessages;
        ScopedUserMessages messages(qtMessages);
        QString shown;
        QString details;
        QRect stood;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || !stood.isNull())
                return;
            QCoreApplication::processEvents();
            stood = box->frameGeometry();
            shown = box->text();
            details = box->detailedText();
            box->reject();
        });
        poll.start();
        UserMessages::show(QStringLiteral("20 of 620 measurement files were added.\n\n") + lines.join(separator),
                           UserMessages::Kind::Caution);
        // A message is queued and shows once the caller has gone on.
        QTRY_VERIFY_WITH_TIMEOUT(!stood.isNull(), TestWait::kHungMs);
        QVERIFY2(area.contains(stood), qPrintable(QStringLiteral("the message at %1,%2 %3x%4 on a screen of %5x%6")
                                                      .arg(stood.x()).arg(stood.y()).arg(stood.width())
                                                      .arg(stood.height()).arg(area.width()).arg(area.height())));
        QVERIFY(shown.startsWith(u"20 of 620 measurement files were added."));
        for (const QString& line : std::as_const(lines))
            QVERIFY2(shown.contains(line) || details.contains(line), qPrintable(line));
    }

    // Session windows opened one after the other each stand apart from the
    // one before, wholly on the screen.
    void newSessionWindowsStandApart()
    {
        Application app;
        QList<QPoint> corners;
        for (int i = 0; i < 3; ++i) {
            app.newDocument();
            wTonvale2* w = app.sessionWindows().back();
            QVERIFY(QTest::qWaitForWindowExposed(w));
            QVERIFY2(offScreen(w).isEmpty(), qPrintable(offScreen(w)));
            for (const QPoint& before : std::as_const(corners))
                QVERIFY2((w->pos() - before).manhattanLength() >= 12,
                         qPrintable(QStringLiteral("window %1 at %2,%3").arg(i + 1).arg(w->pos().x()).arg(w->pos().y())));
            corners.append(w->pos());
        }
    }

    // A session saved with its window as tall as the screen opens again
    // wholly on the screen, its bottom controls in reach.
    void aReopenedSessionLiesWhollyOnTheScreen()
    {
        useOwnHome();
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("tall.sess2"));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        {
            Application app;
            const auto session = app.newDocument();
            auto* w = qobject_cast<wTonvale2*>(session->myWindow.data());
            QVERIFY(w);
            // As the window stood on a taller screen.
            w->setGeometry(area.x() + 10, area.y() + 10, 1040, area.height() + 40);
            session->filespec = file;
            QVERIFY(session->saveSessionDocument());
            session->setDirty(false);
            w->close();
        }
        Application app;
        QVERIFY(openAndWait(app, file));
        QCOMPARE(app.sessionWindows().size(), 1);
        wTonvale2* reopened = app.sessionWindows().front();
        QVERIFY(QTest::qWaitForWindowExposed(reopened));
        QCoreApplication::processEvents();
        QVERIFY2(offScreen(reopened).isEmpty(), qPrintable(offScreen(reopened)));
        reopened->session()->setDirty(false);
        reopened->close();
    }

    void aWindowLargerThanItsScreenShrinksToIt()
    {
        QWidget big(nullptr, Qt::Window);
        big.setWindowTitle(QStringLiteral("Too large"));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        big.setMinimumSize(200, 100);
        big.setGeometry(area.x() + area.width() - 50, area.y() + area.height() - 50, area.width() + 300,
                        area.height() + 300);
        keepWindowsOnScreen();
        big.show();
        QVERIFY(QTest::qWaitForWindowExposed(&big));
        QVERIFY2(offScreen(&big).isEmpty(), qPrintable(offScreen(&big)));
    }
};

TONVALE_QTEST(WindowPlacementTest);
#include "WindowPlacement_test.moc"

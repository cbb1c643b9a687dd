// SPDX-License-Identifier: GPL-3.0-or-later
// What a user sees of the session window at the size it opens with and at
// its smallest size: every control of every page of every pane shows whole
// in the window, or is brought into view whole by its page's scroll bars.
// The pages are walked through the tab strips each pane shows, and the
// controls are found by their kind, so a new page or control is covered
// without a new row here.
#include "foundation/REALEasyPrefs.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/RecordingUserMessages.h"
#include "support/SessionWindowViews.h"
#include "support/ShownControls.h"
#include "support/TestMain.h"
#include "support/TestWait.h"
#include "ui/controls/CustomTabPanelTabs.h"
#include "ui/runpane/ccG7runs.h"
#include "ui/session/wTonvale2.h"

#include <QComboBox>
#include <QDir>
#include <QMenuBar>
#include <QScopeGuard>
#include <QSet>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <set>

namespace {

using sessionwindowtest::PaneViews;
using sessionwindowtest::sample;
using ShownControls::cutControls;

// A strip of tabs that chooses the page below it.
struct PageChooser
{
    QWidget* widget;
    std::function<int()> count;
    std::function<bool(int)> enabled;
    std::function<QString(int)> caption;
    std::function<int()> current;
    std::function<void(int)> choose;
};

QList<PageChooser> pageChoosers(QWidget* window)
{
    QList<PageChooser> out;
    for (QTabWidget* t : window->findChildren<QTabWidget*>()) {
        if (!t->isVisible())
            continue;
        out.append({t, [t] { return t->count(); }, [t](int i) { return t->isTabEnabled(i); },
                    [t](int i) { return t->tabText(i); }, [t] { return t->currentIndex(); },
                    [t](int i) { t->setCurrentIndex(i); }});
    }
    for (CustomTabPanelTabs* t : window->findChildren<CustomTabPanelTabs*>()) {
        if (!t->isVisible())
            continue;
        out.append({t, [t] { return t->tabCount(); }, [t](int i) { return t->tabEnabled(i); },
                    [t](int i) { return t->caption(i); }, [t] { return t->value(); },
                    [t](int i) { t->setValue(i); }});
    }
    return out;
}

struct PageWalk
{
    QWidget* window;
    QString shots; // the folder of the screenshots
    QString size;
    QStringList cut;
    QSet<QString> told;
    int pages = 0;

    // Checks the page shown, then every page of each strip of tabs that
    // shows here and not on the page above; a strip that comes with a page
    // is walked on that page.
    void visit(const QString& path, const std::set<QWidget*>& above)
    {
        ++pages;
        QCoreApplication::processEvents();
        // A control outside the pages is told once, with the first page.
        const qsizetype before = cut.size();
        for (const QString& c : cutControls(window))
            if (!told.contains(c)) {
                told.insert(c);
                cut.append(QStringLiteral("%1, %2: %3").arg(size, path, c));
            }
        // What the user sees: of each pane as it is chosen, and of each
        // page with a fault.
        if (above.empty() || cut.size() > before) {
            QString name = QStringLiteral("%1 %2").arg(size, path);
            name.replace(QStringLiteral(" / "), QStringLiteral("_")).replace(u' ', u'-');
            window->grab().save(QStringLiteral("%1/%2.png").arg(shots, name));
        }
        std::set<QWidget*> here = above;
        const QList<PageChooser> choosers = pageChoosers(window);
        for (const PageChooser& c : choosers)
            here.insert(c.widget);
        for (const PageChooser& c : choosers) {
            if (above.count(c.widget))
                continue;
            const int start = c.current();
            for (int i = 0; i < c.count(); ++i) {
                if (i == start || !c.enabled(i))
                    continue;
                c.choose(i);
                visit(path + QStringLiteral(" / ") + c.caption(i), here);
            }
            c.choose(start);
        }
    }
};

} // namespace

class VisibleControlsTest : public QObject
{
    Q_OBJECT

private:
    PaneViews m_views;
    std::unique_ptr<ScopedSessionViews> m_scopedViews;
    RecordingUserMessages m_messages;
    std::unique_ptr<ScopedUserMessages> m_scopedMessages;
    std::shared_ptr<cSuperSessionDoc> m_session;

private slots:
    void init()
    {
        m_scopedViews = std::make_unique<ScopedSessionViews>(m_views);
        m_scopedMessages = std::make_unique<ScopedUserMessages>(m_messages);
        m_messages.clear();
        wTonvale2::setRunPaneMaker(&ccG7runs::make);
    }
    void cleanup()
    {
        if (m_views.last)
            delete m_views.last.data();
        m_session.reset();
        m_scopedMessages.reset();
        m_scopedViews.reset();
        wTonvale2::setScreenWidthProvider({});
        wTonvale2::setRunPaneMaker({});
    }

    void everyControlShowsWholeAtTheOpeningAndTheSmallestSize_data()
    {
        QTest::addColumn<bool>("expertTools");
        QTest::addColumn<bool>("pressMatching");
        QTest::newRow("as installed") << false << false;
        // More controls: the engine's options, the virtual press run's
        // expert boxes, the press-matching controls in place of the points.
        QTest::newRow("expert tools, press matching") << true << true;
    }

    // The window as it opens and at its smallest: each pane, each page of
    // its tabs and of the tabs on those pages.
    void everyControlShowsWholeAtTheOpeningAndTheSmallestSize()
    {
        QFETCH(bool, expertTools);
        QFETCH(bool, pressMatching);
        REALEasyPrefs::SetPrefBoolean(QStringLiteral("ExpertTools"), expertTools);
        const auto plainPrefs = qScopeGuard([] { REALEasyPrefs::DeletePref(u"ExpertTools"); });
        wTonvale2::setScreenWidthProvider([](const QWidget*) { return 1920; });
        m_session = cSuperSessionDoc::create();
        m_session->display();
        wTonvale2* window = m_views.last;
        QVERIFY(window);
        QTRY_VERIFY(window->isVisible());
        const auto run = m_session->mySessRunDocs.front();
        run->addMeasurementFile(sample(1));
        if (pressMatching) {
            QTest::mouseClick(window->paneButton(3), Qt::LeftButton);
            QTRY_VERIFY(window->paneWidget(3) && window->paneWidget(3)->isVisible());
            auto* pane = qobject_cast<ccG7runs*>(window->paneWidget(3));
            QVERIFY(pane);
            QComboBox* sets = pane->PopupOutputCurves();
            sets->setCurrentIndex(sets->findText(QStringLiteral("Marovel Curves")));
            QTRY_VERIFY(run->marovelOutputActive);
        }
        const QString shots = QStringLiteral(TONVALE_BUILD_DIR "/visible_controls/%1")
                                  .arg(QString::fromLatin1(QTest::currentDataTag()));
        QDir().mkpath(shots);

        // The content under the menu bar: as the window opens on a wide
        // screen, as it opens on a screen 1100 wide or narrower, and at the
        // smallest size the window can be given.
        const int menu = window->menuBar()->height();
        QCOMPARE(window->size(), QSize(1100, 589 + menu));
        QStringList cut;
        int pages = 0;
        for (const QSize content : {QSize(1100, 589), QSize(1000, 589), QSize(1000, 480)}) {
            if (content.height() == 480)
                window->resize(1, 1);
            else
                window->resize(content.width(), content.height() + menu);
            QTRY_COMPARE(window->content()->size(), content);
            const QString size = QStringLiteral("%1x%2").arg(window->width()).arg(window->height());
            for (int pane = 1; pane <= 5; ++pane) {
                QTest::mouseClick(window->paneButton(pane), Qt::LeftButton);
                QTRY_VERIFY(window->paneWidget(pane) && window->paneWidget(pane)->isVisible());
                PageWalk walk{window, shots, size, {}, {}, 0};
                walk.visit(window->paneButton(pane)->text(), {});
                cut += walk.cut;
                pages += walk.pages;
            }
        }
        qInfo("%d pages looked at", pages);
        for (const QString& c : cut)
            qWarning("not shown whole: %s", qPrintable(c));
        QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("%1 controls not shown whole, the first: %2")
                                               .arg(cut.size())
                                               .arg(cut.value(0))));
    }
};

TONVALE_QTEST(VisibleControlsTest);
#include "VisibleControls_test.moc"

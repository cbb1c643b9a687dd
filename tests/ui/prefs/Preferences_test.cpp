// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences window: what it shows for an empty store, that each
// accepted keystroke reaches the store and the file follows, that values out
// of range are refused with a reason, and that Close re-colours the session
// windows only after a delta-E edit.
#include "foundation/REALEasyPrefs.h"
#include "support/TestMain.h"
#include "support/TestWait.h"
#include "ui/prefs/wPreferences.h"
#include "web/ServiceReply.h"
#include "web/VersionCheck.h"
#include "ui/shell/MenuBarCurve.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {

class FakeHost final : public PreferencesHost
{
public:
    bool disabled = false;
    int refreshes = 0;
    int checks = 0;
    bool versionCheckingDisabled() const override { return disabled; }
    void setVersionCheckingDisabled(bool d) override { disabled = d; }
    std::function<void()> recorded;
    void checkVersion(std::function<void()> whenRecorded) override
    {
        ++checks;
        recorded = std::move(whenRecorded);
    }
    void refreshDEprefs() override { ++refreshes; }
};

double stored(const char* key)
{
    return REALEasyPrefs::GetPrefDouble(QString::fromLatin1(key), -1);
}

} // namespace

class PreferencesWindowTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    QString fileText()
    {
        QFile f(m_dir.filePath(QStringLiteral("Tonvale 2 Prefs")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Types `text` at the end of the field one character at a time and gives
    // what the store held after each character.
    QList<double> typeInto(QLineEdit* field, const QString& text, const char* key)
    {
        QList<double> values;
        for (QChar c : text) {
            QTest::keyClicks(field, QString(c));
            values.append(stored(key));
        }
        return values;
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        QFile::remove(m_dir.filePath(QStringLiteral("Tonvale 2 Prefs")));
        QVERIFY(REALEasyPrefs::InitPrefFileIn(m_dir.path(), QStringLiteral("Tonvale 2 Prefs")));
    }

    void cleanup()
    {
        if (wPreferences* w = wPreferences::openInstance())
            w->fileClose();
        QTRY_VERIFY(!wPreferences::openInstance());
    }

    void emptyStoreShowsTheDefaultsAndOpeningChangesNothing()
    {
        FakeHost host;
        wPreferences* w = wPreferences::instance(host);
        w->display();
        // The 585 x 300 window below its menu bar.
        QCOMPARE(w->size(), QSize(585, 300 + MenuBarCurve::contentTop(w)));
        QCOMPARE(w->fieldWarning()->text(), QStringLiteral("2.5"));
        QCOMPARE(w->fieldCritical()->text(), QStringLiteral("5"));
        QCOMPARE(w->fieldGrayThreshold()->text(), QStringLiteral("50"));
        QCOMPARE(w->fieldPrecision()->text(), QStringLiteral("2"));
        QCOMPARE(w->fieldReportPreparer()->text(), QString());
        QCOMPARE(w->textVerLastChecked()->text(), QStringLiteral("Never"));
        QCOMPARE(w->textVersionStatus()->text(), QString());
        QVERIFY(w->checkDaily()->isChecked());
        QVERIFY(!w->checkExpertTools()->isChecked());
        QCOMPARE(w->tabs()->currentIndex(), 0);
        QVERIFY(w->fieldWarning()->isVisible());
        QVERIFY(w->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/preferences_prefs.png")));
        w->tabs()->setCurrentIndex(1);
        QVERIFY(w->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/preferences_updates.png")));
        w->tabs()->setCurrentIndex(0);
        QVERIFY(!w->checkNowButton()->isVisible());
        // Nothing was stored by opening, and the same window comes back.
        QCOMPARE(stored("MeasurementWarning"), -1.0);
        QCOMPARE(wPreferences::instance(host), w);
        QVERIFY(w->closeWindow());
        QCOMPARE(host.refreshes, 0);
    }

    void typedNumbersReachTheStoreAndTheFile()
    {
        FakeHost host;
        wPreferences* w = wPreferences::instance(host);
        w->display();
        w->fieldGrayThreshold()->clear();
        QCOMPARE(typeInto(w->fieldGrayThreshold(), QStringLiteral("12.5"), "defaultGrayCusp"),
                 (QList<double>{1, 12, 12, 12.5}));
        // Written shortly after typing stops, not at every keystroke.
        QTRY_VERIFY_WITH_TIMEOUT(fileText().contains(QStringLiteral("12.5")), TestWait::kHungMs);

        w->fieldReportPreparer()->clear();
        QTest::keyClicks(w->fieldReportPreparer(), QStringLiteral(" Ann <Print> "));
        QCOMPARE(REALEasyPrefs::GetPrefString(u"reportPreparer", QString()), QStringLiteral(" Ann <Print> "));
        w->checkExpertTools()->click();
        QVERIFY(REALEasyPrefs::GetPrefBoolean(u"ExpertTools", false));
        QVERIFY(w->closeWindow());
        QVERIFY(fileText().contains(QStringLiteral("Ann <Print>")));
        QVERIFY(fileText().contains(QStringLiteral("ExpertTools")));
        QCOMPARE(host.refreshes, 0); // no delta-E field was edited
    }

    void valuesOutOfRangeAreRefusedWithTheReason_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<double>("kept");
        QTest::newRow("precision -1") << "EditField4" << "-1" << "savingPrecision" << 2.0;
        QTest::newRow("precision 10^6") << "EditField4" << "1000000" << "savingPrecision" << 2.0;
        QTest::newRow("precision 3.7") << "EditField4" << "3.7" << "savingPrecision" << 2.0;
        QTest::newRow("letters") << "EditField2" << "abc" << "MeasurementCritical" << 5.0;
        QTest::newRow("gray 150") << "fieldGrayThreshold" << "150" << "defaultGrayCusp" << 50.0;
        QTest::newRow("negative warning") << "EditField1" << "-3" << "MeasurementWarning" << 2.5;
    }

    void valuesOutOfRangeAreRefusedWithTheReason()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(double, kept);
        FakeHost host;
        wPreferences* w = wPreferences::instance(host);
        w->display();
        auto* edit = w->findChild<QLineEdit*>(field);
        QVERIFY(edit);
        REALEasyPrefs::SetPrefDouble(key, kept);
        // Pasted whole: the shorter texts on the way there may be acceptable.
        edit->selectAll();
        edit->insert(text);
        QCOMPARE(edit->text(), text);
        QCOMPARE(REALEasyPrefs::GetPrefDouble(key, -1), kept);
        QVERIFY(!w->problem()->text().isEmpty());
    }

    void closeRecoloursOnlyAfterADeltaEEditAndRefusesCriticalBelowWarning()
    {
        FakeHost host;
        wPreferences* w = wPreferences::instance(host);
        w->display();
        w->fieldCritical()->selectAll();
        QTest::keyClicks(w->fieldCritical(), QStringLiteral("2"));
        // Critical below warning: nothing is stored, the window says why,
        // and Close is refused.
        QCOMPARE(stored("MeasurementCritical"), -1.0);
        QCOMPARE(stored("MeasurementWarning"), -1.0);
        QVERIFY(w->problem()->text().contains(QStringLiteral("critical")));
        QVERIFY(!w->closeWindow());
        QVERIFY(w->isVisible());
        QVERIFY(w->problem()->text().contains(QStringLiteral("critical")));
        QCOMPARE(host.refreshes, 0);
        QVERIFY(!fileText().contains(QStringLiteral("MeasurementCritical")));
        // Raising the warning first and the critical after stores the pair
        // once it is in order.
        w->fieldWarning()->selectAll();
        QTest::keyClicks(w->fieldWarning(), QStringLiteral("1"));
        QCOMPARE(stored("MeasurementWarning"), 1.0);
        QCOMPARE(stored("MeasurementCritical"), 2.0);
        w->fieldWarning()->selectAll();
        QTest::keyClicks(w->fieldWarning(), QStringLiteral("3"));
        QCOMPARE(stored("MeasurementWarning"), 1.0); // 3 above 2 waits in its field
        w->fieldCritical()->selectAll();
        QTest::keyClicks(w->fieldCritical(), QStringLiteral("6"));
        QTest::keyClick(w->fieldCritical(), Qt::Key_Escape); // Escape presses Close
        QCOMPARE(host.refreshes, 1);
        QTRY_VERIFY(!wPreferences::openInstance());
        QVERIFY(fileText().contains(QStringLiteral("6")));
    }

    void dailyCheckBoxAndCheckNow()
    {
        FakeHost host;
        wPreferences* w = wPreferences::instance(host);
        w->display();
        w->tabs()->setCurrentIndex(1);
        QVERIFY(w->checkNowButton()->isVisible());
        w->checkDaily()->click();
        QVERIFY(host.disabled);
        QVERIFY(REALEasyPrefs::GetPrefBoolean(u"VersionCheckDisabled", false));
        w->checkDaily()->click();
        QVERIFY(!host.disabled);
        QVERIFY(!REALEasyPrefs::GetPrefBoolean(u"VersionCheckDisabled", true));

        // "Check Now..." says the check runs until its outcome is recorded,
        // and never shows the moment of pressing as the last check: that is
        // the last successful one. When the outcome is recorded the page is
        // filled again.
        const QDateTime earlier(QDate(2026, 12, 10), QTime(8, 9, 10));
        REALEasyPrefs::SetPrefDate(QStringLiteral("VersionCheckLast"), earlier);
        REALEasyPrefs::SetPrefString(QStringLiteral("VersionCheckStatus"), QStringLiteral("Version Current"));
        w->display();
        QCOMPARE(w->textVersionStatus()->text(), QStringLiteral("Version Current"));
        w->checkNowButton()->click();
        QCOMPARE(host.checks, 1);
        QCOMPARE(w->textVersionStatus()->text(), QStringLiteral("Checking..."));
        QVERIFY(w->textVerLastChecked()->text().contains(QStringLiteral("8:09:10")));
        // A failed check: new status, the last check performed stays.
        REALEasyPrefs::SetPrefString(QStringLiteral("VersionCheckStatus"), QStringLiteral("No connection."));
        host.recorded();
        QCOMPARE(w->textVersionStatus()->text(), QStringLiteral("No connection."));
        QVERIFY(w->textVerLastChecked()->text().contains(QStringLiteral("8:09:10")));
        // A successful one: its time.
        w->checkNowButton()->click();
        REALEasyPrefs::SetPrefDate(QStringLiteral("VersionCheckLast"), QDateTime(QDate(2026, 12, 13), QTime(10, 20, 30)));
        host.recorded();
        QVERIFY(w->textVerLastChecked()->text().contains(QStringLiteral("10:20:30")));
        // A record after the window closed reaches nothing.
        w->checkNowButton()->click();
        w->fileClose();
        QTRY_VERIFY(!wPreferences::openInstance());
        host.recorded();
    }

    // Every status a check can leave is shown whole on the Updates page:
    // the longest wrap within the label, short of the controls below.
    void everyVersionStatusShowsWhole()
    {
        QStringList statuses;
        using VersionCheck::Outcome;
        for (const Outcome o : {Outcome::Current, Outcome::NotGiven, Outcome::NoReply, Outcome::Refused,
                                Outcome::BadDescription, Outcome::NoVersion, Outcome::NotConfigured}) {
            VersionCheck::CheckResult result;
            result.outcome = o;
            statuses << VersionCheck::statusText(result);
        }
        VersionCheck::CheckResult newer;
        newer.outcome = Outcome::NewVersion;
        newer.fields.programVersion = QStringLiteral("12.345.6789");
        statuses << VersionCheck::statusText(newer);
        using ServiceReply::Failure;
        for (int f = int(Failure::NotConfigured); f <= int(Failure::Cancelled); ++f) {
            ServiceReply::Result reply;
            reply.failure = Failure(f);
            reply.status = f == int(Failure::Redirected) ? 308 : 503;
            reply.limits = ServiceReply::kVersionCheck;
            statuses << VersionCheck::statusText(VersionCheck::failedRequest(reply));
        }

        FakeHost host;
        wPreferences* w = wPreferences::instance(host);
        w->display();
        w->tabs()->setCurrentIndex(1);
        QLabel* status = w->textVersionStatus();
        QVERIFY(status->isVisible());
        const QRect below = w->checkDaily()->geometry();
        for (const QString& text : std::as_const(statuses)) {
            QVERIFY(!text.isEmpty());
            REALEasyPrefs::SetPrefString(QStringLiteral("VersionCheckStatus"), text);
            w->display();
            QCOMPARE(status->text(), text);
            const int width = status->contentsRect().width();
            const QFontMetrics metrics(status->font());
            const int needed = status->wordWrap()
                                   ? metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, text).height()
                                   : metrics.height();
            const int across = status->wordWrap() ? width : metrics.horizontalAdvance(text);
            QVERIFY2(across <= width && needed <= status->contentsRect().height(),
                     qPrintable(QStringLiteral("\"%1\" needs %2x%3, has %4x%5")
                                    .arg(text).arg(across).arg(needed).arg(width).arg(status->contentsRect().height())));
            QVERIFY2(status->geometry().right() < w->width(), qPrintable(text));
            QVERIFY2(!status->geometry().intersects(below), qPrintable(text));
        }
        // A picture to look at, in the folder the test runs in: the longest.
        QString longest;
        for (const QString& text : std::as_const(statuses))
            if (text.size() > longest.size())
                longest = text;
        REALEasyPrefs::SetPrefString(QStringLiteral("VersionCheckStatus"), longest);
        w->display();
        w->grab().save(QStringLiteral("preferences_updates_longest_status.png"));
    }
};

TONVALE_QTEST(PreferencesWindowTest);
#include "Preferences_test.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// An exception nothing caught: the user is told its kind and the first call
// stack entries, the program quits, and the preferences file is untouched.
#include "ShellTestSupport.h"

#include "app/LastChance.h"
#include "foundation/REALEasyPrefs.h"
#include "support/RecordingUserMessages.h"

#include <QTimer>

#include <any>
#include <stdexcept>

// Checks how the program handles an exception that nothing caught. LastChance::errorKind and
// message turn the exception into a short error kind. explanation builds its report line from the
// SupportEmail preference. guard catches a throw from a signal's slot, reports it in two messages
// and leaves the preferences file unchanged. readableFrame and callStack produce the stack text
// that the second message shows. Emitter provides a signal whose connected slot throws, so the
// exception passes through Qt's signal delivery before it reaches guard.
class Emitter final : public QObject
{
    Q_OBJECT
signals:
    void fired();
};

class LastChanceTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { useOwnHome(); }

    // `which` selects the exception that the test throws. A runtime_error (row 3) and a thrown int
    // (row 4) both expect an empty kind.
    void namesTheKindOfError_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("kind");
        QTest::newRow("object gone") << 0 << "Error n01";
        QTest::newRow("index out of range") << 1 << "Out of Bounds";
        QTest::newRow("bad cast") << 2 << "Type Mismatch";
        QTest::newRow("other") << 3 << "";
        QTest::newRow("not an exception class") << 4 << "";
    }
    void namesTheKindOfError()
    {
        QFETCH(int, which);
        QFETCH(QString, kind);
        std::exception_ptr error;
        try {
            switch (which) {
            // Converting an expired weak_ptr to a shared_ptr throws std::bad_weak_ptr.
            case 0: {
                std::weak_ptr<int> gone;
                (void)std::shared_ptr<int>(gone);
                break;
            }
            // at() on an empty vector throws std::out_of_range, and any_cast of a QString to int
            // throws std::bad_any_cast.
            case 1: (void)std::vector<int>().at(3); break;
            case 2: (void)std::any_cast<int>(std::any(QString())); break;
            case 3: throw std::runtime_error("disk on fire");
            default: throw 42;
            }
        } catch (...) {
            error = std::current_exception();
        }
        QCOMPARE(LastChance::errorKind(error), kind);
        // The message is a fixed prefix plus the kind, so an empty kind leaves just the prefix and
        // its trailing space.
        QCOMPARE(LastChance::message(error), QStringLiteral("An unexpected error occured: ") + kind);
    }

    void namesTheConfiguredSupportAddressOnly()
    {
        QTemporaryDir dir;
        QVERIFY(REALEasyPrefs::InitPrefFileIn(dir.path(), QStringLiteral("Prefs")));
        const QString lead = QStringLiteral("Please report this error, including how to reproduce it, to ");
        // This build configures none: no address, and no placeholder either.
        QCOMPARE(LastChance::explanation(), lead + QStringLiteral("the maker of this program."));
        // The value is stored with spaces around it and the expected text has none, so explanation
        // trims the value first.
        REALEasyPrefs::SetPrefString(QStringLiteral("SupportEmail"), QStringLiteral(" help@tonvale.test "));
        QCOMPARE(LastChance::explanation(), lead + QStringLiteral("help@tonvale.test"));
        // None of these values may put an "@" into the explanation, so each of them must be
        // rejected rather than shown.
        for (const char* bad : {"not an address", "a@b", "x@y.test\nBcc: z@w.test", "@tonvale.test"}) {
            REALEasyPrefs::SetPrefString(QStringLiteral("SupportEmail"), QString::fromLatin1(bad));
            QVERIFY2(!LastChance::explanation().contains(u'@'), bad);
        }
    }

    void anExceptionInASlotIsReportedAndPrefsStayIntact()
    {
        QTemporaryDir dir;
        QVERIFY(REALEasyPrefs::InitPrefFileIn(dir.path(), QStringLiteral("Prefs")));
        REALEasyPrefs::SetPrefString(QStringLiteral("Tonvale 2"), QStringLiteral("2.0"));
        // Writing the file first puts bytes on disk, which the end of the test compares against.
        QVERIFY(REALEasyPrefs::WritePrefsFile());
        QFile prefs(dir.filePath(QStringLiteral("Prefs")));
        QVERIFY(prefs.open(QIODevice::ReadOnly));
        const QByteArray before = prefs.readAll();
        prefs.close();

        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        Emitter emitter;
        // vector(2).at(7) throws out_of_range inside the slot while emit is still running, so the
        // throw surfaces inside guard.
        connect(&emitter, &Emitter::fired, this, [] { (void)std::vector<int>(2).at(7); });
        // As every event of the program is delivered.
        QVERIFY(LastChance::guard([&] {
            // The lambda would return false, so guard's true here comes from the exception it
            // caught.
            emit emitter.fired();
            return false;
        }));

        // The first message holds the kind and the explanation. The second holds one stack entry
        // per line, at least three and at most kMaxStackEntries.
        QCOMPARE(messages.messages().size(), 2);
        const QStringList texts = messages.messageTexts();
        QVERIFY(texts[0].startsWith(QStringLiteral("An unexpected error occured: Out of Bounds\n\nPlease report this error, including how to reproduce it, to ")));
        const QStringList stack = texts[1].split(u'\n');
        QVERIFY(stack.size() >= 3);
        QVERIFY(stack.size() <= LastChance::kMaxStackEntries);
        // Names are demangled.
        QVERIFY2(texts[1].contains(QStringLiteral("LastChanceTest::anExceptionInASlotIsReportedAndPrefsStayIntact()")),
                 qPrintable(texts[1]));
        QVERIFY(LastChance::reportedError());

        // A further error on the way out is not shown again.
        QVERIFY(LastChance::guard([]() -> bool { throw std::runtime_error("again"); }));
        // Once reportedError is set, a second guarded throw adds no message.
        QCOMPARE(messages.messages().size(), 2);

        QVERIFY(prefs.open(QIODevice::ReadOnly));
        // The bytes are unchanged, so reporting and quitting wrote nothing to the preferences
        // file.
        QCOMPARE(prefs.readAll(), before);
    }

    // A frame names its module without the folder, and its function
    // demangled, whatever parentheses the folder's path holds.
    void framesAreReadWhateverTheirFoldersHold_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("read");
        // These folders hold balanced, unbalanced and stray parentheses, so the module name cannot
        // be found by splitting at the first "(".
        const QString mangled = QStringLiteral("_ZN9Namespace4callEv+0x1f) [0x55d0c0ffee00]");
        for (const char* folder : {"/opt/bin", "/tmp/Job (2) a", "/tmp/a(b)c", "/tmp/x)"}) {
            const QString path = QString::fromUtf8(folder) + QStringLiteral("/prog");
            QTest::addRow("%s, a function", folder) << path + u'(' + mangled << QStringLiteral("prog: Namespace::call()+0x1f");
            QTest::addRow("%s, an offset alone", folder)
                << path + QStringLiteral("(+0x2a) [0x1]") << QStringLiteral("prog: +0x2a");
        }
        // A frame with no module and no function comes back unchanged.
        QTest::newRow("an address alone") << QStringLiteral("[0x7f00]") << QStringLiteral("[0x7f00]");
    }
    void framesAreReadWhateverTheirFoldersHold()
    {
        QFETCH(QString, frame);
        QFETCH(QString, read);
        QCOMPARE(LastChance::readableFrame(frame.toLocal8Bit().constData()), read);
    }

    void theStackIsCutAt26Entries()
    {
        // A deep stack: 40 nested calls.
        std::function<QStringList(int)> deep = [&deep](int n) {
            // Forty nested calls make the real stack longer than the limit, so callStack() with no
            // argument returns exactly kMaxStackEntries entries. A count of 3 gives three entries,
            // and 0 gives none.
            return n == 0 ? LastChance::callStack() : deep(n - 1);
        };
        QCOMPARE(deep(40).size(), LastChance::kMaxStackEntries);
        QCOMPARE(LastChance::callStack(3).size(), 3);
        QVERIFY(LastChance::callStack(0).isEmpty());
    }
};

TONVALE_QTEST(LastChanceTest);
#include "LastChance_test.moc"

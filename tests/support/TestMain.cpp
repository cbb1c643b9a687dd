// SPDX-License-Identifier: GPL-3.0-or-later
// Built twice: as the GoogleTest main of the model tests (a QCoreApplication
// for threads, resources and timers) and, with TONVALE_TEST_WIDGETS, as the
// QtTest main of the window tests (a QApplication). Either way no test can
// read or write the user's own settings, depend on the user's locale or open
// a window on the user's screen.
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtGlobal>

#include <clocale>
#include <optional>
#include <vector>

#include <unistd.h>

#ifdef TONVALE_TEST_WIDGETS
#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include "support/TestWait.h"

#include <cstdio>
#else
#include <QCoreApplication>
#include <gtest/gtest.h>
#endif

namespace
{
std::vector<TestMain::ObjectFactory>& qtTests()
{
    static std::vector<TestMain::ObjectFactory> tests;
    return tests;
}

// The program's home folder: a folder of its own in the temporary folder,
// removed as the program ends (by returning from main or by exit(), as QtTest
// ends a run that lists its cases), so that nothing a test or the code under
// test writes under the home folder (Qt's test paths are under it) stays in
// the user's. A process forked from the program leaves it to the program.
class OwnHome
{
public:
    OwnHome()
    {
        // Where the test run puts temporary files, made if a run was given
        // one that is not there yet.
        QDir().mkpath(QDir::tempPath());
        m_folder.emplace(QDir::tempPath() + QStringLiteral("/tonvale-test-home-XXXXXX"));
        if (!m_folder->isValid()) {
            m_folder.reset();
            return;
        }
        m_folder->setAutoRemove(false);
        qputenv("HOME", QFile::encodeName(m_folder->path()));
        // Qt's run-time folder, where a program makes one when it has none
        // (in the temporary folder otherwise), private as Qt wants it.
        const QString runtime = m_folder->filePath(QStringLiteral("runtime"));
        if (QDir().mkdir(runtime) &&
            QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
    ~OwnHome()
    {
        if (m_folder && ::getpid() == m_owner)
            m_folder->remove();
    }
    OwnHome(const OwnHome&) = delete;
    OwnHome& operator=(const OwnHome&) = delete;

private:
    std::optional<QTemporaryDir> m_folder;
    const pid_t m_owner = ::getpid();
};

void useCLocale()
{
    // QCoreApplication sets the C library's locale from the environment, so
    // this runs again once the application object exists.
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr)
        std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());
}
#ifdef TONVALE_TEST_WIDGETS
// The shard of the program's test cases this run takes, from the variables
// GoogleTest reads (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX): the cases of all
// classes, in order, are dealt out in turn, so every case runs in exactly one
// shard. Without them (or with nonsense) the run takes all.
struct Shard
{
    int index = 0;
    int total = 1;
};

Shard shardFromEnvironment()
{
    bool totalOk = false;
    bool indexOk = false;
    const int total = qEnvironmentVariableIntValue("GTEST_TOTAL_SHARDS", &totalOk);
    const int index = qEnvironmentVariableIntValue("GTEST_SHARD_INDEX", &indexOk);
    if (!totalOk || !indexOk || total < 1 || index < 0 || index >= total)
        return {};
    return {index, total};
}

// Set in the run that lists one class's cases for a shard.
constexpr char kListedClass[] = "TONVALE_QTEST_CLASS";

// The cases of the program's class number `index`, as QtTest names them on
// its command line: a function without data, or "function:tag" for each row
// of one with data. QtTest lists them itself (-datatags) in a run of this
// program that takes that class alone (QtTest ends the process after one
// class's list). Empty, with the reason on stderr, when it cannot.
QList<QByteArray> testCases(int index, const QObject& test)
{
    QProcess lister;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    environment.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    environment.insert(QString::fromLatin1(kListedClass), QString::number(index));
    // QtTest ends the listing run (exit()) with the class alive, so the
    // temporary folders it made stay: they are made in a folder of this
    // program's, removed once the list is read.
    QTemporaryDir listing(QDir::tempPath() + QStringLiteral("/tonvale-test-list-XXXXXX"));
    if (!listing.isValid()) {
        std::fprintf(stderr, "No temporary folder to list the cases of %s in.\n", test.metaObject()->className());
        return {};
    }
    environment.insert(QStringLiteral("TMPDIR"), listing.path());
    lister.setProcessEnvironment(environment);
    lister.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    lister.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-datatags")});
    // The program's own end, however long a busy machine takes to start it.
    const bool ended = lister.waitForFinished(TestWait::kHungMs);
    const QByteArray listed = lister.readAllStandardOutput();
    const QByteArray className = test.metaObject()->className();
    if (!ended || lister.exitStatus() != QProcess::NormalExit || lister.exitCode() != 0) {
        std::fprintf(stderr, "The cases of %s could not be listed for this shard.\n", className.constData());
        return {};
    }
    QList<QByteArray> cases;
    const QByteArray prefix = className + ' ';
    for (const QByteArray& line : listed.split('\n')) {
        if (!line.startsWith(prefix))
            continue;
        QByteArray testCase = line.mid(prefix.size());
        const qsizetype space = testCase.indexOf(' ');
        if (space > 0)
            testCase[space] = ':';
        cases << testCase;
    }
    if (cases.isEmpty())
        std::fprintf(stderr, "QtTest listed no case of %s for this shard.\n", className.constData());
    return cases;
}
#endif
} // namespace

bool TestMain::registerQtTest(ObjectFactory factory)
{
    qtTests().push_back(std::move(factory));
    return true;
}

void TestMain::prepareEnvironment()
{
    QStandardPaths::setTestModeEnabled(true);
    qputenv("LC_ALL", "C.UTF-8");
    qputenv("LANG", "C.UTF-8");
    qunsetenv("LANGUAGE");
    // A developer may watch the windows on a real screen by naming its
    // platform here; nothing else can put one there.
    const QByteArray platform = qgetenv("TONVALE_TEST_PLATFORM");
    qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_SCALE_FACTOR", "1");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    qunsetenv("QT_SCALE_FACTOR_ROUNDING_POLICY");
    qputenv("QT_FONT_DPI", "96");
    useCLocale();
}

int main(int argc, char** argv)
{
    static OwnHome home;
    TestMain::prepareEnvironment();
#ifdef TONVALE_TEST_WIDGETS
    QApplication app(argc, argv);
    useCLocale();
    bool onlyOk = false;
    const int only = qEnvironmentVariableIntValue(kListedClass, &onlyOk);
    const Shard shard = shardFromEnvironment();
    int status = 0;
    int dealt = 0;
    int index = -1;
    for (const TestMain::ObjectFactory& make : qtTests()) {
        ++index;
        if (onlyOk && index != only)
            continue;
        const std::unique_ptr<QObject> test = make();
        if (shard.total == 1) {
            status |= QTest::qExec(test.get(), argc, argv);
            continue;
        }
        // The program's arguments, then this shard's cases of the class.
        const QList<QByteArray> cases = testCases(index, *test);
        if (cases.isEmpty()) {
            status |= 1;
            continue;
        }
        QList<QByteArray> mine;
        for (const QByteArray& testCase : cases) {
            if (dealt++ % shard.total == shard.index)
                mine << testCase;
        }
        if (mine.isEmpty())
            continue;
        std::vector<char*> arguments(argv, argv + argc);
        for (QByteArray& testCase : mine)
            arguments.push_back(testCase.data());
        status |= QTest::qExec(test.get(), static_cast<int>(arguments.size()), arguments.data());
    }
    return status;
#else
    QCoreApplication app(argc, argv);
    useCLocale();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
#endif
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The session file.
#include "CurveValues.h"
#include "SessionFakes.h"

#include "color/Curve.h"
#include "foundation/SessionContainer.h"
#include "foundation/SessionContainerItem.h"
#include "foundation/ZipBuilder.h"
#include "color/ColorGlobals.h"
#include "pressmatch/PressMatch.h"
#include "measurement/QVcolorList.h"
#include "session/SessionKeyReader.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/TestWait.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <sys/stat.h>

namespace {

using Target = TargetPrinter::PrintedTarget;

// Collects each run's name in the session's list order, so comparing two results checks both the
// names and their order.
QStringList runNames(const cSuperSessionDoc& session)
{
    QStringList names;
    for (const auto& r : session.mySessRunDocs)
        names.append(r->name);
    return names;
}

// Returns the first run whose name matches exactly, comparing letter case too, or a null pointer
// when no run has that name. With duplicate names the later runs are never returned.
std::shared_ptr<cSessionDocCurve> runNamed(const cSuperSessionDoc& session, const QString& name)
{
    for (const auto& r : session.mySessRunDocs)
        if (r->name == name)
            return r;
    return nullptr;
}

// Opening with WriteOnly truncates, so each call replaces whatever the path held before; the loops
// below rely on this to reuse one file name per case. A failed open ends only this helper, not the
// calling test.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// Each test here builds a session in memory or writes an archive by hand, then opens it with
// openSessionFile and checks the runs, curves, messages and questions that come back.
class SessionFile : public SessionFixture
{
protected:
    // "Run 1 - Calibration" based on its press-matching curves B45, C60, H70,
    // A20; "Run 2 -Verification1" based on run 1 with the 25 % points; "Run 3
    // -Verification2" on its own with custom points. Each has a set.
    std::shared_ptr<cSuperSessionDoc> threeRuns()
    {
        // All three runs measure the same printed sheet, so any difference between their curves
        // comes from their sources and curve sets, not from their data.
        const QString file = printedFile(QStringLiteral("p.txt"), Target::P2P25);
        // A new session already holds one run, taken as r1; newSession appends each further run
        // and returns it.
        auto session = cSuperSessionDoc::create();
        session->display();
        const auto r1 = session->mySessRunDocs[0];
        const auto r2 = session->newSession();
        const auto r3 = session->newSession();
        r2->display();
        r3->display();
        // EXPECT rather than ASSERT, so the builder still returns a session when a file is
        // refused.
        for (const auto& run : {r1, r2, r3})
            EXPECT_TRUE(run->addMeasurementFile(file));
        // The code document belongs to r1 and becomes r1's source below; its table is filled
        // before its curves are built from it.
        const std::shared_ptr<cSessionDocCurve>& codes = r1->marovelDoc();
        // Row 0 holds one letter per channel and row 1 one number, read pairwise as B45, C60, H70
        // and A20.
        codes->marovelCodes = {
            {{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("H"), QStringLiteral("A")},
             {QStringLiteral("45"), QStringLiteral("60"), QStringLiteral("70"), QStringLiteral("20")}}};
        // The curves are built from the codes before r1 takes this document as its source, so r1
        // composes on finished curves.
        codes->MV_setupMarovelCurvesOut();
        r1->selectOutputCurveSet(3);
        // This forms the chain codes to r1 to r2. A reader must rebuild r1 before r2, or r2
        // composes on curves that do not exist yet.
        r1->setSourceCurves(codes);
        r2->selectOutputCurveSet(4);
        r2->setSourceCurves(r1);
        r3->selectOutputCurveSet(6);
        // The fractional point 100.25 checks that non-whole control points survive the round trip
        // exactly.
        r3->outputCurvePoints = {0, 10, 100.25, 255};
        // The points are assigned to the field directly, so this call brings the final curves into
        // line with them.
        r3->calculateFinalCurves();
        return session;
    }
};

// The saved session and the reopened one must agree in run order and in every curve value, to
// within 1e-9.
TEST_F(SessionFile, threeRunsComeBackWithTheirCurvesAndOrder)
{
    const auto saved = threeRuns();
    // views.saveFile is the answer the faked save dialog gives; the save writes there.
    views.saveFile = path(QStringLiteral("three.sess2"));
    ASSERT_TRUE(saved->saveSessionDocument());
    EXPECT_FALSE(saved->dirty());
    // After the first save the session takes the file's name, extension included.
    EXPECT_EQ(saved->name, qs("three.sess2"));

    const auto session = cSuperSessionDoc::openSessionFile(views.saveFile);
    ASSERT_TRUE(session);
    EXPECT_EQ(runNames(*session), runNames(*saved));
    // Runs are matched by name, not by position, so a wrong order is reported once, by the name
    // check above, rather than again for every curve.
    for (const auto& before : saved->mySessRunDocs) {
        const auto after = runNamed(*session, before->name);
        ASSERT_TRUE(after);
        const std::vector<double> a = curveValues(*before);
        const std::vector<double> b = curveValues(*after);
        ASSERT_EQ(a.size(), b.size()) << before->name.toStdString();
        for (std::size_t i = 0; i < a.size(); ++i)
            ASSERT_NEAR(a[i], b[i], 1e-9) << before->name.toStdString() << " value " << i;
    }
    // The curves are not the identity: run 2 carries run 1's press-matching curves.
    EXPECT_GT(
        std::abs(runNamed(*session, QStringLiteral("Run 2 -Verification1"))->CgrayCurve->lookup(128) - 128),
        5);
    EXPECT_TRUE(messages.messages().isEmpty());
    // The window title uses the file's base name with its extension dropped: "three.sess2" gives
    // "three".
    EXPECT_EQ(views.windows.back()->title, qs("Tonvale2 Session: three"));
    EXPECT_EQ(views.windows.back()->windowBounds.top, 55);
    EXPECT_GT(views.windows.back()->runListNotices, 0);
    // Reading the file reports progress at least once.
    EXPECT_FALSE(views.progressValues.empty());
}

// Solving a run that depends on another must not solve that other run a second time.
TEST_F(SessionFile, eachRunOfAChainIsSolvedOnceWhenTheFileIsRead)
{
    // C based on B based on A, each with a set, stored in the order C, A, B.
    const QString file = printedFile(QStringLiteral("p.txt"), Target::P2P25);
    const auto saved = cSuperSessionDoc::create();
    saved->display();
    const auto a = saved->mySessRunDocs[0];
    const auto b = saved->newSession();
    const auto c = saved->newSession();
    // Run a is shown by the session's own display call; b and c are shown here.
    for (const auto& run : {b, c})
        run->display();
    for (const auto& run : {a, b, c}) {
        run->selectOutputCurveSet(3);
        ASSERT_TRUE(run->addMeasurementFile(file));
    }
    b->setSourceCurves(a);
    c->setSourceCurves(b);
    // Stored order C, A, B puts C before its source B, and B after its own source A.
    saved->mySessRunDocs = {c, a, b};
    views.saveFile = path(QStringLiteral("chain.sess2"));
    ASSERT_TRUE(saved->saveSessionDocument());

    // The counter is reset after the save, so only the solves done while reading are counted.
    views.curveViewWanted = true; // every G7 solve clears the curve view once
    views.view.clears = 0;
    const auto session = cSuperSessionDoc::openSessionFile(views.saveFile);
    ASSERT_TRUE(session);
    // Three clears for three runs: each run is solved exactly once, even though C is met first and
    // needs B and A.
    EXPECT_EQ(views.view.clears, 3);
    // Worked order: the stored names [C, A, B] give mid(1) = [A, B] plus mid(0, 1) = [C], so the
    // reopened list is A, B, C, sources first.
    ASSERT_EQ(runNames(*session), runNames(*saved).mid(1) + runNames(*saved).mid(0, 1));
    // The curve values of each run as saved and as read back must agree to within 1e-9.
    for (const auto& before : {a, b, c}) {
        const std::vector<double> x = curveValues(*before);
        const std::vector<double> y = curveValues(*runNamed(*session, before->name));
        ASSERT_EQ(x.size(), y.size());
        for (std::size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR(x[i], y[i], 1e-9) << before->name.toStdString() << " value " << i;
    }
}

TEST_F(SessionFile, runsStoredBeforeTheirSourceAreReordered)
{
    const auto saved = threeRuns();
    // After the swap the file stores run 2 before run 1, its source.
    std::swap(saved->mySessRunDocs[0], saved->mySessRunDocs[1]); // run 2 stored before run 1
    views.saveFile = path(QStringLiteral("swapped.sess2"));
    ASSERT_TRUE(saved->saveSessionDocument());
    const auto session = cSuperSessionDoc::openSessionFile(views.saveFile);
    ASSERT_TRUE(session);
    EXPECT_EQ(runNames(*session),
              qsl({"Run 1 - Calibration", "Run 2 -Verification1", "Run 3 -Verification2"}));
    // The link points to the reopened run 1 object itself, not merely to a run of the same name.
    EXPECT_EQ(session->mySessRunDocs[1]->mySourceCurveDoc, session->mySessRunDocs[0]);
}

// The archive is listed with the external unzip tool, so this test needs unzip on the PATH; the
// wait is bounded by TestWait::kHungMs.
TEST_F(SessionFile, theArchiveHoldsTheSessionTree)
{
    const auto saved = threeRuns();
    views.saveFile = path(QStringLiteral("tree.sess2"));
    ASSERT_TRUE(saved->saveSessionDocument());
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-l"), views.saveFile});
    ASSERT_TRUE(unzip.waitForFinished(TestWait::kHungMs));
    const QString listing = QString::fromUtf8(unzip.readAllStandardOutput());
    // Each expected name carries a leading space and a trailing newline, so " run0/\n" cannot
    // match inside " run0/prefsFile\n". Folders are stored as their own entries ending in "/".
    for (const char* entry : {" prefsFile\n", " run0/\n", " run0/prefsFile\n", " run0/measureSet0/\n",
                              " run0/measureSet0/p.txt\n", " run1/measureSet0/p.txt\n", " run2/prefsFile\n"})
        EXPECT_TRUE(listing.contains(QString::fromUtf8(entry))) << entry << listing.toStdString();
    // Three runs are written as run0 to run2, so no name may contain run3.
    EXPECT_FALSE(listing.contains(u"run3"));
}

TEST_F(SessionFile, whatIsNoSessionFileLeavesNoDocument)
{
    // An empty file and a plain text file that only looks like session keys must both be refused.
    writeBytes(path(QStringLiteral("empty.sess2")), QByteArray());
    writeBytes(path(QStringLiteral("text.sess2")), "preftype\nTonvale2\nrunNum0\n0\n");
    // Cut inside its first entry: no entry of it is whole.
    ZipBuilder::Layout layout;
    // The layout records where each entry's header and data begin in the built archive.
    const QByteArray whole =
        ZipBuilder::archive({{"prefsFile", entryText({{"runNum0", "0"}}), false, std::nullopt},
                             {"run0/", {}, false, std::nullopt}},
                            &layout);
    // Worked cut: the file keeps the bytes up to three past the start of the first entry's data,
    // so not even the settings entry is whole.
    writeBytes(path(QStringLiteral("cut.sess2")), whole.left(layout.entries.front().data + 3));
    // A named pipe is refused before it is opened: opening it would wait for
    // a writer that never comes.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe.sess2"))).constData(), 0600), 0);
    // A folder with the session's extension must be refused as a folder, not read as an archive.
    ASSERT_TRUE(QDir(scratch.path()).mkdir(QStringLiteral("folder.sess2")));
    // A link that points to itself: resolving it never reaches a file.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("loop.sess2")), path(QStringLiteral("loop.sess2"))));
    // The message stays; its second line says which file it is, in which
    // folder, and what was wrong with it.
    const std::pair<const char*, const char*> cases[] = {
        {"empty.sess2", "The file is empty."},
        {"text.sess2", "Not a ZIP archive (Not a zip archive)."},
        {"cut.sess2", "Not a ZIP archive (Not a zip archive)."},
        {"missing.sess2", "No such file or directory."},
        {"pipe.sess2", "It is not a regular file (a pipe, socket or device)."},
        {"folder.sess2", "It is a folder."},
        {"loop.sess2", "It is a link in a loop of links that leads to no file."},
    };
    // Each case must leave no session and exactly one message of two lines: a fixed first line,
    // then the file's name, its folder in native separators, and the reason.
    for (const auto& [name, reason] : cases) {
        messages.clear();
        EXPECT_FALSE(cSuperSessionDoc::openSessionFile(path(QString::fromUtf8(name)))) << name;
        const QStringList texts = messages.messageTexts();
        ASSERT_EQ(texts.size(), 1) << name;
        const QStringList lines = texts.front().split(u'\n');
        ASSERT_EQ(lines.size(), 2) << name;
        EXPECT_EQ(lines[0], qs("Error opening session file. File may be busy or damaged")) << name;
        EXPECT_EQ(lines[1].toStdString(),
                  QStringLiteral("\"%1\" (in %2): %3")
                      .arg(QString::fromUtf8(name), QDir::toNativeSeparators(scratch.path()),
                           QString::fromUtf8(reason))
                      .toStdString())
            << name;
    }
    // None of the refused files opened a window.
    EXPECT_TRUE(views.windows.empty());
}

namespace {

// Each run's name and its sets' names, in list order.
QStringList heldRunsAndSets(const cSuperSessionDoc& session)
{
    // The set names are joined with ", ", and a run without sets keeps the ": ", e.g. "Nine: ".
    QStringList runs;
    for (const auto& run : session.mySessRunDocs) {
        QStringList sets;
        for (const auto& set : run->measLists)
            sets.append(set->name);
        runs.append(run->name + QStringLiteral(": ") + sets.join(QStringLiteral(", ")));
    }
    return runs;
}

// Returns the position of the named record in the layout; when it is missing the test is marked
// failed and 0 is returned, so the test continues on the first entry's offsets.
qsizetype entryIndex(const ZipBuilder::Layout& layout, const char* name)
{
    for (qsizetype i = 0; i < layout.entries.size(); ++i)
        if (layout.entries[i].name == name)
            return i;
    ADD_FAILURE() << "no entry " << name;
    return 0;
}

} // namespace

// A file the program wrote, damaged in its archive: bytes after its end, a
// changed time stamp in a local header, a wrong comment length or a folder
// entry stored twice lose nothing, and the session opens whole without a
// word. A set whose entry fails its checksum is left out, named with the
// file, and the rest is read; saving over the file asks first.
TEST_F(SessionFile, aSessionFileDamagedInItsArchiveOpensWithWhatIsWhole)
{
    // Two runs: the first holds sets s00 and s01, the second holds s10.
    const QString original = path(QStringLiteral("original.sess2"));
    QStringList saved;
    {
        auto session = cSuperSessionDoc::create();
        session->display();
        const auto first = session->mySessRunDocs.front();
        const auto second = session->newSession();
        ASSERT_TRUE(first->addMeasurementFile(printedFile(QStringLiteral("s00.txt"), Target::P2P25)));
        ASSERT_TRUE(first->addMeasurementFile(printedFile(QStringLiteral("s01.txt"), Target::P2P23)));
        ASSERT_TRUE(second->addMeasurementFile(printedFile(QStringLiteral("s10.txt"), Target::P2P25)));
        // The path is set on the session directly instead of through the save dialog.
        session->filespec = original;
        ASSERT_TRUE(session->saveSessionDocument());
        // The expected list is taken from the session as saved, before it is closed.
        saved = heldRunsAndSets(*session);
        session->close();
    }
    const QByteArray bytes = fileBytes(original);
    // The offsets of the saved archive, parsed back from its bytes, locate the fields that each
    // case below damages.
    const ZipBuilder::Layout layout = ZipBuilder::layoutOf(bytes);
    ASSERT_FALSE(layout.entries.isEmpty());
    // The record is copied, so its offsets stay valid while the byte copies below are changed.
    const ZipBuilder::Layout::Record setEntry =
        layout.entries[entryIndex(layout, "run0/measureSet1/s01.txt")];

    struct Case
    {
        const char* what;
        QByteArray bytes;
        bool setLost;
    };
    // Bytes appended after the archive's end must not hide the entries.
    QByteArray trailing = bytes + "abc";
    QByteArray stamped = bytes;
    // Flips bits in a byte of run0/prefsFile's local header, the byte the case names as its time
    // stamp; the run's keys must still be read.
    stamped[layout.entries[entryIndex(layout, "run0/prefsFile")].local + 10] ^= char(0x5A);
    QByteArray commented = bytes;
    // Writes 7 into the end record's comment length, though no comment follows.
    ZipBuilder::set16(commented, layout.end + 20, 7);
    // The directory record of the folder run0/ appears twice.
    const QByteArray folderTwice = ZipBuilder::withRecordTwice(bytes, layout, entryIndex(layout, "run0/"));
    QByteArray badChecksum = bytes;
    // The same bit is flipped in the set's checksum in both the directory and the local header, so
    // both headers agree and only the data disagrees with them.
    badChecksum[setEntry.central + 16] ^= char(1);
    badChecksum[setEntry.local + 14] ^= char(1);
    const Case cases[] = {
        {"three bytes after its end", trailing, false},
        {"a changed time stamp in a local header", stamped, false},
        {"a wrong comment length", commented, false},
        {"a folder entry stored twice", folderTwice, false},
        {"a set's entry with a wrong checksum", badChecksum, true},
    };
    const QString file = path(QStringLiteral("damaged.sess2"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(file, c.bytes);
        messages.clear();
        const auto session = cSuperSessionDoc::openSessionFile(file);
        ASSERT_TRUE(session) << qPrintable(messages.messageTexts().join(u'\n'));
        QStringList expected = saved;
        // Worked case: "First: s00.txt, s01.txt" becomes "First: s00.txt"; the first run stays,
        // without its second set.
        if (c.setLost)
            expected[0].remove(QStringLiteral(", s01.txt"));
        EXPECT_EQ(heldRunsAndSets(*session), expected);
        const QStringList told = messages.messageTexts();
        // A session is marked damaged only where something was lost; harmless faults in the
        // archive do not mark it.
        EXPECT_EQ(session->isDamaged(), c.setLost);
        if (!c.setLost) {
            EXPECT_TRUE(told.isEmpty()) << qPrintable(told.join(u'\n'));
            session->close();
            continue;
        }
        // Two messages: a summary of the runs with unreadable sets, then the entries that could
        // not be read, each with its reason.
        ASSERT_EQ(told.size(), 2) << qPrintable(told.join(u'\n'));
        // The summary counts one unreadable set and names the run by the name it was read with,
        // pointing to its folder run0.
        EXPECT_EQ(told[0], cSessionLoadReport::unreadableSetsMessage(
                               file, 1,
                               {QStringLiteral("\"%1\" (the folder \"run0\"): 1 set.")
                                    .arg(session->mySessRunDocs.front()->name)}));
        EXPECT_TRUE(told[1].contains(cSessionLoadReport::fileLabel(file))) << qPrintable(told[1]);
        EXPECT_TRUE(told[1].contains(QStringLiteral("\"run0/measureSet1/s01.txt\" (its checksum is wrong)")))
            << qPrintable(told[1]);

        // Saving over the file would lose the set: asked, and refused.
        messages.queueAnswer(UserMessages::Answer::No);
        session->setDirty(true);
        EXPECT_FALSE(session->saveSessionDocument());
        ASSERT_EQ(messages.questions().size(), 1);
        EXPECT_TRUE(messages.questions().front().contains(QStringLiteral("\"run0/measureSet1/s01.txt\"")))
            << qPrintable(messages.questions().front());
        EXPECT_EQ(fileBytes(file), c.bytes);
        session->close();
    }
}

// A session file cut short (a copy interrupted, a full stick) or whose
// directory is garbled is read from its entries' own headers: a three-run
// session cut at the start of its central directory, or inside it, opens
// with every run and set, and its directory, made again from whole entries,
// is told as repaired (nothing is lost, and saving over the file asks
// whether to write a new directory); with an entry's local header lost too,
// the directory is told as lost, and so is what saving over the file loses.
TEST_F(SessionFile, aSessionFileCutShortOpensWithItsWholeEntriesAndSaveAsks)
{
    const auto saved = threeRuns();
    const QString original = path(QStringLiteral("whole.sess2"));
    views.saveFile = original;
    ASSERT_TRUE(saved->saveSessionDocument());
    // The list holds three runs and is the whole content each repaired case must show.
    const QStringList runs = heldRunsAndSets(*saved);
    ASSERT_EQ(runs.size(), 3);
    const QByteArray bytes = fileBytes(original);
    const ZipBuilder::Layout layout = ZipBuilder::layoutOf(bytes);
    ASSERT_FALSE(layout.entries.isEmpty());
    QByteArray garbled = bytes;
    // Overwrites a byte in the opening signature of run1/prefsFile's directory record, so that
    // record cannot be recognised.
    garbled[layout.entries[entryIndex(layout, "run1/prefsFile")].central + 2] = 'X';
    // Cut at the directory's start, and the local signature of run1's set spoiled too, so that
    // entry cannot be found from its own header either.
    QByteArray headerLost = bytes.left(layout.directory);
    headerLost[layout.entries[entryIndex(layout, "run1/measureSet0/p.txt")].local + 2] = 'X';
    struct Case
    {
        const char* what;
        QByteArray bytes;
        bool lost;
    };
    const Case cases[] = {
        {"cut at the start of its directory", bytes.left(layout.directory), false},
        {"cut inside its directory", bytes.left(layout.directory + 100), false},
        {"a garbled directory record", garbled, false},
        {"cut at the start of its directory, a set's local header lost", headerLost, true},
    };
    const QString file = path(QStringLiteral("cut.sess2"));
    // The opening of the text that names the archive's directory in every message and question
    // below.
    const QString directory = QStringLiteral("\"the directory of the archive\" (it is damaged or cut short");
    for (const auto& [what, damaged, lost] : cases) {
        SCOPED_TRACE(what);
        writeBytes(file, damaged);
        messages.clear();
        const auto session = cSuperSessionDoc::openSessionFile(file);
        ASSERT_TRUE(session) << qPrintable(messages.messageTexts().join(u'\n'));
        const QList<RecordingUserMessages::Entry> told = messages.messages();
        const QString all = messages.messageTexts().join(u'\n');
        // With a local header lost, the list differs from the saved one and a Stop message says
        // that the directory could not be read.
        if (lost) {
            EXPECT_NE(heldRunsAndSets(*session), runs);
            EXPECT_TRUE(std::any_of(told.begin(), told.end(), [&directory](const auto& m) {
                return m.kind == UserMessages::Kind::Stop && m.text.contains(directory) &&
                       m.text.contains(QStringLiteral("could not be read"));
            })) << qPrintable(all);
        } else {
            // Rebuilt from whole entries, everything comes back, and exactly one Caution says that
            // the directory was repaired, without "could not be read" or "loses".
            EXPECT_EQ(heldRunsAndSets(*session), runs);
            ASSERT_EQ(told.size(), 1) << qPrintable(all);
            EXPECT_EQ(told[0].kind, UserMessages::Kind::Caution) << qPrintable(all);
            EXPECT_TRUE(told[0].text.contains(directory) && told[0].text.contains(QStringLiteral("repaired")))
                << qPrintable(all);
            EXPECT_FALSE(all.contains(QStringLiteral("could not be read")) ||
                         all.contains(QStringLiteral("loses")))
                << qPrintable(all);
        }
        // Even a repaired file marks the session damaged, so a save over it must ask first.
        EXPECT_TRUE(session->isDamaged());

        // Saving over the file asks first, saying what it loses only where
        // something is lost; refused, the file stays as it was.
        messages.queueAnswer(UserMessages::Answer::No);
        session->setDirty(true);
        EXPECT_FALSE(session->saveSessionDocument());
        ASSERT_EQ(messages.questions().size(), 1);
        const QString question = messages.questions().front();
        EXPECT_TRUE(question.contains(QStringLiteral("\"the directory of the archive\"")))
            << qPrintable(question);
        // "for good" appears only where something is lost, and "new directory" only where nothing
        // is.
        EXPECT_EQ(question.contains(QStringLiteral("for good")), lost) << qPrintable(question);
        EXPECT_EQ(question.contains(QStringLiteral("new directory")), !lost) << qPrintable(question);
        EXPECT_EQ(fileBytes(file), damaged);

        // Agreed, the file is written whole and opens without a word.
        messages.clear();
        // The messages were cleared, so the single question here is the one asked by this save.
        messages.queueAnswer(UserMessages::Answer::Yes);
        ASSERT_TRUE(session->saveSessionDocument());
        EXPECT_EQ(messages.questions().size(), 1);
        // The reopened file is compared with what the session held when it was written, not with
        // the original three runs.
        const QStringList written = heldRunsAndSets(*session);
        session->close();
        messages.clear();
        const auto reopened = cSuperSessionDoc::openSessionFile(file);
        ASSERT_TRUE(reopened);
        EXPECT_EQ(heldRunsAndSets(*reopened), written);
        EXPECT_TRUE(messages.messageTexts().isEmpty()) << qPrintable(messages.messageTexts().join(u'\n'));
        EXPECT_FALSE(reopened->isDamaged());
        reopened->close();
    }
    saved->close();
}

// An entry whose name leads out of the file's folders is named and not
// read; the session around it opens, and nothing is written anywhere.
TEST_F(SessionFile, anEntryWithAHostileNameIsNamedAndTheRestIsRead)
{
    // The last entry's name climbs two folders above the archive's own.
    const QString file = path(QStringLiteral("hostile.sess2"));
    writeBytes(file,
               ZipBuilder::archive({{"prefsFile", entryText({{"runNum0", "0"}}), false, std::nullopt},
                                    {"run0/", {}, false, std::nullopt},
                                    {"run0/prefsFile", entryText({{"runName", "Kept"}}), false, std::nullopt},
                                    {"../../escaped/prefsFile", "x\ny\n", false, std::nullopt}}));
    const auto session = cSuperSessionDoc::openSessionFile(file);
    ASSERT_TRUE(session);
    // Only run0 is read; the escaping entry makes no run.
    EXPECT_EQ(runNames(*session), qsl({"Kept"}));
    const QStringList told = messages.messageTexts();
    // The single message names the entry and says that its name leaves its folder.
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral("\"../../escaped/prefsFile\" (its name leaves its folder)")))
        << qPrintable(told[0]);
    EXPECT_TRUE(session->isDamaged());
    // Nothing was created one or two folders above the scratch folder.
    EXPECT_FALSE(QDir(scratch.path()).exists(QStringLiteral("../escaped")));
    EXPECT_FALSE(QDir(scratch.path()).exists(QStringLiteral("../../escaped")));
    session->close();
}

// The run folders present are read, and no run is made for a number the
// file skips; the count's message gives the folders present and names the
// gaps. A folder named like a run that is none is named as not read, and
// counted with the folders present. Saved again, the file holds the runs
// read and nothing more.
TEST_F(SessionFile, onlyTheRunFoldersPresentAreRead)
{
    // Each case lists the folders written, the stored count, the runs expected, the count problem
    // text and the folders not read.
    const struct
    {
        const char* name;
        std::vector<const char*> folders;
        const char* count;
        std::vector<const char*> runs;
        const char* problem;
        std::vector<const char*> notRead;
    } cases[] = {
        {"a gap of one", {"run0", "run2"}, "2", {"run0", "run2"},
         "the number of runs is 3; the file holds 2, numbered with gaps: run1 is missing.", {}},
        {"a gap of 999", {"run0", "run1000"}, "1000", {"run0", "run1000"},
         "the number of runs is 1001; the file holds 2, numbered with gaps: run1 to run999 are missing.", {}},
        {"a gap the count agrees with", {"run0", "run2"}, "1", {"run0", "run2"},
         "the number of runs is 2; the file holds 2, numbered with gaps: run1 is missing.", {}},
        {"run01 beside run0", {"run0", "run01"}, "1", {"run0"},
         "the number of runs is 2; the file holds 2, 1 of them not read.", {"run01"}},
        {"a stray folder and a gap", {"run0", "run2", "run7x"}, "999", {"run0", "run2"},
         "the number of runs is 1000; the file holds 3, 1 of them not read, numbered with gaps: run1 is missing.",
         {"run7x"}},
    };
    // Worked count: runNum0 holds the last run's index, so "2" gives "the number of runs is 3",
    // "1000" gives 1001 and "999" gives 1000.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("gaps.sess2"));
        QFile::remove(file);
        std::vector<std::pair<QString, QByteArray>> items{
            {QStringLiteral("prefsFile"), entryText({{"runNum0", c.count}})}};
        for (const char* folder : c.folders)
            items.push_back({qs(folder) + QStringLiteral("/prefsFile"), entryText({{"runName", folder}})});
        ASSERT_TRUE(writeContainer(file, items));
        messages.clear();
        const auto session = cSuperSessionDoc::openSessionFile(file);
        ASSERT_TRUE(session);
        EXPECT_EQ(runNames(*session), qsl(c.runs));
        // Where a folder was not read, its message comes before the count message.
        QStringList told{cSessionLoadReport::runCountMessage(file, qs(c.problem))};
        const QStringList notRead = qsl(c.notRead);
        if (!notRead.isEmpty())
            told.prepend(cSessionLoadReport::entriesNotReadMessage(file, notRead));
        EXPECT_EQ(messages.messageTexts(), told);
        // A gap alone loses nothing; only a folder that was not read marks the session damaged.
        EXPECT_EQ(session->isDamaged(), !notRead.isEmpty());

        messages.queueAnswer(UserMessages::Answer::Yes);
        session->setDirty(true);
        ASSERT_TRUE(session->saveSessionDocument());
        // The save asks only where a folder was not read; a gap alone raises no question.
        EXPECT_EQ(messages.questions().size(), notRead.isEmpty() ? 0 : 1);
        session->close();
        messages.clear();
        const auto reopened = cSuperSessionDoc::openSessionFile(file);
        ASSERT_TRUE(reopened);
        EXPECT_EQ(runNames(*reopened), qsl(c.runs));
        // The rewritten file numbers its runs without gaps, so opening it raises no message.
        EXPECT_TRUE(messages.messageTexts().isEmpty()) << qPrintable(messages.messageTexts().join(u'\n'));
        reopened->close();
    }
}

// The runs a file holds are read whatever its stored count of runs says, so
// a save over the file keeps their sets; a count that disagrees is told with
// the file.
TEST_F(SessionFile, everyStoredRunIsReadWhateverTheStoredCountSays)
{
    // Each case pairs a stored runNum0 text with the problem expected; a null problem means no
    // message at all.
    const struct
    {
        const char* count; // nullptr: the key is missing
        const char* problem;
    } cases[] = {
        {nullptr, "the number of runs is missing"},
        {"-5", "the number of runs is negative"},
        {"abc", "the number of runs, \"abc\", is not a whole number"},
        {"0", "the number of runs is 1"},
        {"2147483647", "the number of runs is 2147483648"},
        // The edges of a 64-bit count: the largest index leaves no count
        // beyond it, and a text beyond 64 bits is too large, not "no number".
        {"9223372036854775806", "the number of runs is 9223372036854775807"},
        {"9223372036854775807", "the number of runs, \"9223372036854775807\", is too large"},
        {"9223372036854775808", "the number of runs, \"9223372036854775808\", is too large"},
        {"99999999999999999999999", "the number of runs, \"99999999999999999999999\", is too large"},
        {"1e300", "the number of runs, \"1e300\", is too large"},
        {"-9223372036854775808", "the number of runs is negative"},
        {"-99999999999999999999999", "the number of runs is negative"},
        {"1.5", "the number of runs, \"1.5\", is not a whole number"},
        {"1.0", nullptr}, // whole, and agrees
        {"1", nullptr},   // agrees
    };
    const QByteArray sheet = fileBytes(printedFile(qs("p.txt"), TargetPrinter::PrintedTarget::P2P25));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count ? c.count : "missing");
        const QString file = path(QStringLiteral("two runs.sess2"));
        QFile::remove(file);
        // Without a count the settings entry still exists and holds another key, so this is a
        // missing key and not missing settings.
        const QByteArray entry =
            c.count ? entryText({{"runNum0", c.count}}) : entryText({{"noteCompany", "Acme"}});
        ASSERT_TRUE(writeContainer(
            file,
            {{QStringLiteral("prefsFile"), entry},
             {QStringLiteral("run0/prefsFile"), entryText({{"runName", "First"}, {"measureSetNum", "0"}})},
             {QStringLiteral("run0/measureSet0/a.txt"), sheet},
             {QStringLiteral("run1/prefsFile"), entryText({{"runName", "Second"}, {"measureSetNum", "0"}})},
             {QStringLiteral("run1/measureSet0/b.txt"), sheet}}));
        messages.clear();
        const auto session = cSuperSessionDoc::openSessionFile(file);
        ASSERT_TRUE(session);
        EXPECT_EQ(runNames(*session), qsl({"First", "Second"}));
        // Every problem text is followed by "; the file holds 2." in the single message.
        if (c.problem)
            EXPECT_EQ(messages.messageTexts(),
                      QStringList{cSessionLoadReport::runCountMessage(
                          file, QString::fromUtf8(c.problem) + QStringLiteral("; the file holds 2."))});
        else
            EXPECT_TRUE(messages.messageTexts().isEmpty());

        ASSERT_FALSE(session->mySessRunDocs.empty());
        // A set is added to the first run before saving, to check that the save keeps the sets of
        // both runs.
        ASSERT_TRUE(session->mySessRunDocs.front()->addMeasurementFile(
            printedFile(qs("added.txt"), TargetPrinter::PrintedTarget::P2P25)));
        ASSERT_TRUE(session->saveSessionDocument());
        // A count problem makes the session neither damaged nor asked about on saving.
        EXPECT_TRUE(messages.questions().isEmpty());
        session->close();
        const auto reopened = cSuperSessionDoc::openSessionFile(file);
        ASSERT_TRUE(reopened);
        EXPECT_EQ(runNames(*reopened), qsl({"First", "Second"}));
        // Guarded by the size, so indexing stays in range when the name check above fails; the
        // first run now holds two sets and the second one.
        if (reopened->mySessRunDocs.size() == 2) {
            EXPECT_EQ(reopened->mySessRunDocs[0]->measLists.size(), 2u);
            EXPECT_EQ(reopened->mySessRunDocs[1]->measLists.size(), 1u);
        }
        reopened->close();
    }
}

// Where the session's settings are not in the file, or could not be read,
// the file does not tell how many runs it holds: the message says so and
// what the file holds, never that a stored number is missing.
TEST_F(SessionFile, aFileWhoseSettingsCannotBeReadDoesNotTellHowManyRunsItHolds)
{
    const QByteArray sheet = fileBytes(printedFile(qs("p.txt"), TargetPrinter::PrintedTarget::P2P25));
    // Runs only, each folder with its own entry; the session's settings entry is absent from this
    // list.
    const QList<ZipBuilder::Entry> runs = {
        {"run0/", {}, false, {}},
        {"run0/prefsFile", entryText({{"runName", "First"}, {"measureSetNum", "0"}}), true, {}},
        {"run0/measureSet0/", {}, false, {}},
        {"run0/measureSet0/a.txt", sheet, true, {}},
        {"run1/", {}, false, {}},
        {"run1/prefsFile", entryText({{"runName", "Second"}, {"measureSetNum", "0"}}), true, {}},
        {"run1/measureSet0/", {}, false, {}},
        {"run1/measureSet0/b.txt", sheet, true, {}},
    };
    const QString file = path(QStringLiteral("no settings.sess2"));
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "settings damaged" : "no settings");
        QList<ZipBuilder::Entry> entries = runs;
        if (damaged)
            entries.prepend({"prefsFile", entryText({{"runNum0", "1"}, {"noteCompany", "Acme"}}), false, {}});
        ZipBuilder::Layout layout;
        QByteArray bytes = ZipBuilder::archive(entries, &layout);
        // Changes one byte of the settings entry's data after the archive was built, so that entry
        // cannot be read.
        if (damaged)
            bytes[layout.entries[0].data + 3] = char(bytes[layout.entries[0].data + 3] ^ 0x21);
        QFile::remove(file);
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        }
        messages.clear();
        const auto session = cSuperSessionDoc::openSessionFile(file);
        ASSERT_TRUE(session);
        EXPECT_EQ(runNames(*session), qsl({"First", "Second"}));
        const QString all = messages.messageTexts().join(u'\n');
        // The count message names its source: settings absent or settings unreadable.
        EXPECT_TRUE(all.contains(cSessionLoadReport::runCountMessage(
            file, QStringLiteral("The file holds 2 runs."),
            damaged ? cSessionLoadReport::RunCountSource::SettingsUnread
                    : cSessionLoadReport::RunCountSource::NoSettings)))
            << qPrintable(all);
        EXPECT_TRUE(all.contains(QStringLiteral("does not tell how many runs it holds"))) << qPrintable(all);
        EXPECT_TRUE(all.contains(damaged ? QStringLiteral("its session settings could not be read")
                                         : QStringLiteral("it holds no session settings")))
            << qPrintable(all);
        // Neither case may claim a stored number is missing, since there is no readable number to
        // miss.
        EXPECT_FALSE(all.contains(QStringLiteral("is missing"))) << qPrintable(all);
        session->setDirty(false);
        session->close();
    }
}

TEST_F(SessionFile, loopsOfSourcesAreBrokenWholeAndEveryRunOfThemIsNamed)
{
    const QString file = path(QStringLiteral("loops.sess2"));
    // Self names itself by "RUN0", a letter case other than its save name; X and Y each name the
    // other.
    ASSERT_TRUE(writeContainer(
        file, {{QStringLiteral("prefsFile"), entryText({{"runNum0", "2"}})},
               {QStringLiteral("run0/prefsFile"), entryText({{"runName", "Self"},
                                                             {"saveName", "run0"},
                                                             {"sourceCurvesType", "previousRun"},
                                                             {"sourceCurvesName", "RUN0"}})},
               {QStringLiteral("run1/prefsFile"), entryText({{"runName", "X"},
                                                             {"saveName", "run1"},
                                                             {"sourceCurvesType", "previousRun"},
                                                             {"sourceCurvesName", "run2"}})},
               {QStringLiteral("run2/prefsFile"), entryText({{"runName", "Y"},
                                                             {"saveName", "run2"},
                                                             {"sourceCurvesType", "previousRun"},
                                                             {"sourceCurvesName", "run1"}})}}));
    const auto session = cSuperSessionDoc::openSessionFile(file);
    ASSERT_TRUE(session);
    const auto self = runNamed(*session, QStringLiteral("Self"));
    const auto x = runNamed(*session, QStringLiteral("X"));
    const auto y = runNamed(*session, QStringLiteral("Y"));
    // The bytes cannot tell which link of a loop is wrong: none is
    // followed, in whatever order the runs come, and each run is named.
    EXPECT_FALSE(self->mySourceCurveDoc);
    EXPECT_FALSE(x->mySourceCurveDoc);
    EXPECT_FALSE(y->mySourceCurveDoc);
    EXPECT_EQ(runNames(*session), qsl({"Self", "X", "Y"}));
    const QStringList told = messages.messageTexts();
    // Two messages, in no fixed order: the broken-sources notice and one naming the runs.
    ASSERT_EQ(told.size(), 2);
    EXPECT_TRUE(told.contains(cSessionLoadReport::brokenSourcesMessage(file)));
    // The naming message is whichever of the two is not the broken-sources notice.
    const QString named =
        told.front() == cSessionLoadReport::brokenSourcesMessage(file) ? told.back() : told.front();
    for (const char* name : {"\"Self\"", "\"X\"", "\"Y\""})
        EXPECT_TRUE(named.contains(qs(name))) << name << "\n" << qPrintable(named);
    messages.clear();
    messages.queueAnswer(UserMessages::Answer::No);
    session->setDirty(true);
    EXPECT_FALSE(session->saveSessionDocument());
    ASSERT_EQ(messages.questions().size(), 1);
    // The refused save's question names all three runs whose links would be dropped.
    for (const char* name : {"\"Self\"", "\"X\"", "\"Y\""})
        EXPECT_TRUE(messages.questions().front().contains(qs(name))) << name;
    // Marked unchanged, so nothing is left to save when the session is dropped.
    session->setDirty(false);
}

TEST_F(SessionFile, aRemovedSourceIsNotRelinkedByItsOldName)
{
    const auto session = cSuperSessionDoc::create();
    session->display();
    const auto a = session->mySessRunDocs[0];
    const auto b = session->newSession();
    b->display();
    // b composes on a; saved, b's keys name a by a's folder.
    b->setSourceCurves(a);
    views.saveFile = path(QStringLiteral("removed.sess2"));
    ASSERT_TRUE(session->saveSessionDocument()); // a is run0, b is run1
    // After removing a, a second save writes b as run0.
    session->removeRun(a.get());
    ASSERT_TRUE(session->saveSessionDocument()); // b is run0 now; a keeps its old "run0"
    // a still carries its old name "run0", which now belongs to b, yet the file must not link b to
    // itself or to anything.
    EXPECT_EQ(b->mySourceCurveDoc, a);           // in memory b still composes on a

    const auto reopened = cSuperSessionDoc::openSessionFile(views.saveFile);
    ASSERT_TRUE(reopened);
    ASSERT_EQ(reopened->mySessRunDocs.size(), 1u);
    // Reopened, the only run has no source, and no loop or broken link is reported.
    EXPECT_FALSE(reopened->mySessRunDocs[0]->mySourceCurveDoc);
    EXPECT_TRUE(messages.messages().isEmpty());
}

TEST_F(SessionFile, sessionSettingsComeBack)
{
    const auto session = cSuperSessionDoc::create();
    session->display();
    session->noteCompany = QStringLiteral("Printer & Sons");
    session->noteOperator = QStringLiteral("Ann");
    session->notePress = QStringLiteral("Press 4");
    session->notePaper = QStringLiteral("Gloss");
    session->noteInkset = QStringLiteral("Set B");
    // Both line break kinds are stored together, and both must come back unchanged.
    session->noteAdditionals = QStringLiteral("first\rsecond\nthird");
    session->noteRunDate = QStringLiteral("2024-05-06");
    session->notePrintSystemType = 3;
    session->averagedCurveColor = RGBColor{1, 2, 3};
    session->idealCurveColor = RGBColor{4, 5, 6};
    session->printerSetupRef = QStringLiteral("A4;portrait");
    session->setCurveCalcMethod(2);
    const auto cyan = std::make_shared<cCurve>();
    cyan->name = QStringLiteral("ISO C");
    // Six control points at 0, 51, 102, 153, 204 and 255; e.g. 51 gives 51 * 204 / 1000 = 10.404.
    for (int i = 0; i <= 255; i += 51)
        cyan->appendControlPoint(i, i * (255 - i) / 1000.0);
    cyan->curvePlotColor = RGBColor{0, 174, 239};
    session->setTVIreferenceCurve_Cyan(cyan);
    // Left, top, right and bottom; only the top edge comes back different, as 55.
    views.windows.back()->windowBounds = {100, 300, 900, 700};
    views.saveFile = path(QStringLiteral("notes.sess2"));
    ASSERT_TRUE(session->saveSessionDocument());

    const auto reopened = cSuperSessionDoc::openSessionFile(views.saveFile);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->noteCompany, session->noteCompany);
    EXPECT_EQ(reopened->noteOperator, session->noteOperator);
    EXPECT_EQ(reopened->notePress, session->notePress);
    EXPECT_EQ(reopened->notePaper, session->notePaper);
    EXPECT_EQ(reopened->noteInkset, session->noteInkset);
    EXPECT_EQ(reopened->noteAdditionals, session->noteAdditionals);
    EXPECT_EQ(reopened->noteRunDate, session->noteRunDate);
    EXPECT_EQ(reopened->notePrintSystemType, 3);
    EXPECT_EQ(reopened->averagedCurveColor, (RGBColor{1, 2, 3}));
    EXPECT_EQ(reopened->idealCurveColor, (RGBColor{4, 5, 6}));
    // Never set here, this colour comes back as blue.
    EXPECT_EQ(reopened->selectedCurveColor, (RGBColor{0, 0, 255}));
    EXPECT_EQ(reopened->printerSetupRef, session->printerSetupRef);
    EXPECT_EQ(reopened->curveCalcMethod(), 2);
    ASSERT_TRUE(reopened->TVIreferenceCurve_Cyan());
    // Only the cyan reference was set; magenta comes back empty.
    EXPECT_FALSE(reopened->TVIreferenceCurve_Magenta());
    const auto& back = *reopened->TVIreferenceCurve_Cyan();
    EXPECT_EQ(back.name, qs("ISO C"));
    EXPECT_EQ(back.curvePlotColor, cyan->curvePlotColor);
    ASSERT_EQ(back.controlCurve2DpointNum0(), cyan->controlCurve2DpointNum0());
    // The loop includes the last index, so every control point is compared.
    for (int i = 0; i <= back.controlCurve2DpointNum0(); ++i)
        EXPECT_EQ(back.controlCurveArray2D(1, i), cyan->controlCurveArray2D(1, i));
    // The run shares the session's cyan reference curve itself.
    EXPECT_EQ(reopened->mySessRunDocs.front()->TVIreferenceCurve_Cyan, reopened->TVIreferenceCurve_Cyan());
    const auto& window = *views.windows.back();
    EXPECT_EQ(window.windowBounds, (REALEasyPrefs::WindowBounds{100, 55, 900, 700}));
    // Reading a file leaves the session unchanged.
    EXPECT_FALSE(reopened->dirty());
}

TEST_F(SessionFile, savingAsksForAFileAndReportsAFailure)
{
    const auto session = cSuperSessionDoc::create();
    session->display();
    session->name = QStringLiteral("Job.txt");
    session->setDirty(true);
    // An empty answer stands for a cancelled save dialog.
    views.saveFile.clear(); // the dialog is cancelled
    EXPECT_FALSE(session->saveSessionDocument());
    // The extension is appended to a name without it, "Job.txt" giving "Job.txt.sess2"; a name
    // already ending in it in another letter case is respelt, "Job.SESS2" giving "Job.sess2".
    EXPECT_EQ(views.suggestedName, qs("Job.txt.sess2"));
    session->name = QStringLiteral("Job.SESS2");
    EXPECT_FALSE(session->saveSessionDocument());
    EXPECT_EQ(views.suggestedName, qs("Job.sess2"));
    // A cancelled dialog is not an error and raises no message.
    EXPECT_TRUE(messages.messages().isEmpty());

    // The folder does not exist, so the file cannot be created.
    views.saveFile = path(QStringLiteral("no such folder/job.sess2"));
    EXPECT_FALSE(session->saveSessionDocument());
    // The message says which file could not be written, where, and why.
    EXPECT_EQ(messages.messageTexts().last(),
              cSuperSessionDoc::notSavedMessage() + QStringLiteral("\nCannot write \"job.sess2\" (in ") +
                  QDir::toNativeSeparators(path(QStringLiteral("no such folder"))) +
                  QStringLiteral("): No such file or directory"));
    // A failed save leaves the session without a file and still marked changed.
    EXPECT_TRUE(session->filespec.isEmpty());
    EXPECT_TRUE(session->dirty());
}

TEST_F(SessionFile, handEditedPressMatchingCodesAndMethodAreSavedAndMarkTheSessionChanged)
{
    const QString file = printedFile(QStringLiteral("p.txt"), Target::P2P25);
    auto session = cSuperSessionDoc::create();
    session->display();
    const auto run = session->mySessRunDocs[0];
    ASSERT_TRUE(run->addMeasurementFile(file));
    run->calcAggregateCurve();
    run->selectOutputCurveSet(12);
    cRunOptions options = run->options();
    // Match method 0 is set through the options, which setOptions must accept.
    options.marovelOutMatchMethod = 0;
    ASSERT_TRUE(run->setOptions(options));
    views.saveFile = path(QStringLiteral("codes.sess2"));
    ASSERT_TRUE(session->saveSessionDocument());
    ASSERT_FALSE(session->dirty());

    // Codes the match would never pick on this press: the edit is the user's.
    const int sourceBefore = views.windows.back()->panes.front()->sourceNotices;
    const auto curvesBefore = run->CgrayCurvePts;
    // Row 0 takes a letter and row 1 a number; the lower-case "h" is stored as "H".
    ASSERT_TRUE(run->setMarovelCode(0, 0, QStringLiteral("h")));
    ASSERT_TRUE(run->setMarovelCode(1, 0, QStringLiteral("21")));
    ASSERT_TRUE(run->setMarovelCode(1, 3, QStringLiteral("69")));
    EXPECT_TRUE(session->dirty());
    EXPECT_EQ(views.windows.back()->panes.front()->sourceNotices, sourceBefore + 3);
    EXPECT_NE(run->CgrayCurvePts, curvesBefore); // the final curves followed at once
    // Channel 0's letter and number read together as H21.
    EXPECT_EQ(run->marovelCodes[0][0] + run->marovelCodes[1][0], qs("H21"));
    // The description and the curves are recorded after the edits; the reopened run must match
    // both.
    const QString edited = run->marovelCodesDescription();
    const std::vector<double> curves = curveValues(*run);
    ASSERT_TRUE(session->saveSessionDocument());

    const auto reopened = cSuperSessionDoc::openSessionFile(views.saveFile);
    ASSERT_TRUE(reopened);
    const auto back = reopened->mySessRunDocs[0];
    // Read back, the run keeps code-based output and match method 0.
    EXPECT_TRUE(back->marovelOutputActive);
    EXPECT_EQ(back->options().marovelOutMatchMethod, 0);
    EXPECT_EQ(back->marovelCodesDescription(), edited);
    const std::vector<double> curvesBack = curveValues(*back);
    ASSERT_EQ(curvesBack.size(), curves.size());
    for (std::size_t i = 0; i < curves.size(); ++i)
        ASSERT_NEAR(curvesBack[i], curves[i], 1e-9) << i;
    // Reading the edited codes does not mark the session changed.
    EXPECT_FALSE(reopened->dirty());
}

TEST_F(SessionFile, codesThatNameNoCurveAreRefusedAndAnUnchangedCodeChangesNothing)
{
    // This session is never displayed; the code edits need no window.
    auto session = cSuperSessionDoc::create();
    const auto run = session->newSession();
    run->marovelCodes = {{{qs("A"), qs("A"), qs("A"), qs("A")}, {qs("50"), qs("50"), qs("50"), qs("50")}}};
    struct Case
    {
        int row, channel;
        const char* text;
    };
    // Refused: letter I, an empty text, two letters, numbers 19 and 71 (21 and 69 are taken
    // above), a letter in the number row, row 2, channel 4 and row -1.
    for (const Case& c :
         {Case{0, 0, "I"}, Case{0, 1, ""}, Case{0, 1, "AB"}, Case{1, 2, "19"}, Case{1, 2, "71"},
          Case{1, 2, "x"}, Case{2, 0, "A"}, Case{0, 4, "B"}, Case{-1, 0, "B"}})
        EXPECT_FALSE(run->setMarovelCode(c.row, c.channel, qs(c.text))) << c.row << c.channel << c.text;
    // No refused edit changed any code.
    EXPECT_EQ(run->marovelCodesDescription(), qs("A50, A50, A50, A50"));
    EXPECT_FALSE(session->dirty());
    // Rewriting A50 with the same number succeeds but does not mark the session changed.
    EXPECT_TRUE(run->setMarovelCode(1, 1, qs("50")));
    EXPECT_FALSE(session->dirty());

    // The source document has no session: its edits mark nothing until the
    // run takes them.
    const auto source = run->marovelDoc();
    ASSERT_TRUE(source->setMarovelCode(0, 2, qs("C")));
    ASSERT_TRUE(source->setMarovelCode(1, 2, qs("60")));
    EXPECT_FALSE(session->dirty());
    // Taking the source's codes gives the run a code source and marks the session changed.
    run->applyMarovelSourceCodes();
    EXPECT_TRUE(run->hasMarovelSource());
    EXPECT_TRUE(session->dirty());
    // The source's device curves hold one per channel, and channel 2 now reads C60.
    ASSERT_EQ(source->finalDeviceCurves.size(), 4u);
    // The curve factory is registered and the global code curves generated before the lookup;
    // after the edits, channel 2's curve at 128 must equal the global C60 curve's.
    PressMatch::registerCurveFactory();
    ColorGlobals::generateMarovelCurves();
    EXPECT_DOUBLE_EQ(source->finalDeviceCurves[2]->lookup(128),
                     ColorGlobals::marovelCurvesGlobal()->value(qs("C60"))->lookup(128));
}

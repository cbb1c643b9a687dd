// SPDX-License-Identifier: GPL-3.0-or-later
// The names of a session file's entries are exact: a folder or entry whose
// name differs from another only in letter case is a second one, named when
// the file opens and never merged with the first; a run folder that holds
// neither the run's keys nor a set that can be read is no run.
#include "SessionFakes.h"

#include "foundation/ZipBuilder.h"
#include "measurement/QVcolorList.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"

#include <QFile>

#include <functional>

namespace {

using Target = TargetPrinter::PrintedTarget;

struct FileItem
{
    QString path; // "run0/prefsFile"; a folder entry ends in "/"
    QByteArray bytes;
};
using FileItems = std::vector<FileItem>;

// The archive of the items in their order, each entry as it is given: the
// container makes the folders that only the paths of their items name.
QByteArray archiveOfItems(const FileItems& items)
{
    QList<ZipBuilder::Entry> entries;
    for (const FileItem& item : items)
        entries.append({item.path.toUtf8(), item.bytes, false, {}});
    return ZipBuilder::archive(entries);
}

void renameFolderOf(FileItems& items, const QString& from, const QString& to)
{
    for (FileItem& item : items)
        if (item.path.startsWith(from))
            item.path = to + item.path.mid(from.size());
}

struct FileNamesCase
{
    const char* what;
    std::function<void(FileItems&)> change; // of the base file
    QStringList runs;                       // as the file opens, and after a save over it
    QStringList named;                      // told at the opening and asked about before a save over it
};

} // namespace

class SessionFileNames : public SessionFixture
{
protected:
    // Two runs of one set each, as the writer lays them out.
    FileItems baseItems()
    {
        return {
            {qs("prefsFile"), entryText({{"runNum0", "1"}})},
            {qs("run0/prefsFile"), entryText({{"runName", "One"}, {"measureSetNum", "0"}})},
            {qs("run0/measureSet0/a.txt"), sheetA},
            {qs("run1/prefsFile"), entryText({{"runName", "Two"}, {"measureSetNum", "0"}})},
            {qs("run1/measureSet0/b.txt"), sheetB},
        };
    }

    // Opens the file of each case, saves over it (asked, answered No: the
    // file stays as it was; then Yes) and opens it again.
    void expectRead(const std::vector<FileNamesCase>& cases)
    {
        const QString file = path(qs("names.sess2"));
        for (const FileNamesCase& c : cases) {
            SCOPED_TRACE(c.what);
            FileItems items = baseItems();
            c.change(items);
            QFile::remove(file);
            {
                QFile out(file);
                const QByteArray bytes = archiveOfItems(items);
                ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
            }
            const QByteArray before = fileBytes(file);
            messages.clear();
            const auto session = cSuperSessionDoc::openSessionFile(file);
            ASSERT_TRUE(session);
            EXPECT_EQ(runsAndSets(*session).join(qs(" | ")).toStdString(),
                      c.runs.join(qs(" | ")).toStdString());
            const QString told = messages.messageTexts().join(u'\n');
            for (const QString& entry : c.named)
                EXPECT_TRUE(told.contains(u'"' + entry + u'"')) << qPrintable(entry) << "\n"
                                                                << qPrintable(told);
            EXPECT_FALSE(told.contains(qs("measurement sets could not be read"))) << qPrintable(told);
            EXPECT_EQ(session->isDamaged(), !c.named.isEmpty()) << qPrintable(told);

            messages.clear();
            session->setDirty(true);
            if (!c.named.isEmpty()) {
                messages.queueAnswer(UserMessages::Answer::No);
                EXPECT_FALSE(session->saveSessionDocument());
                ASSERT_EQ(messages.questions().size(), 1);
                for (const QString& entry : c.named)
                    EXPECT_TRUE(messages.questions().front().contains(u'"' + entry + u'"'))
                        << qPrintable(entry) << "\n"
                        << qPrintable(messages.questions().front());
                EXPECT_EQ(fileBytes(file), before);
                messages.queueAnswer(UserMessages::Answer::Yes);
            }
            ASSERT_TRUE(session->saveSessionDocument());
            session->close();

            messages.clear();
            const auto reopened = cSuperSessionDoc::openSessionFile(file);
            ASSERT_TRUE(reopened);
            EXPECT_EQ(runsAndSets(*reopened).join(qs(" | ")).toStdString(),
                      c.runs.join(qs(" | ")).toStdString());
            EXPECT_TRUE(messages.messageTexts().isEmpty()) << qPrintable(messages.messageTexts().join(u'\n'));
            EXPECT_FALSE(reopened->isDamaged());
            reopened->close();
        }
    }

    void SetUp() override
    {
        sheetA = fileBytes(printedFile(qs("a.txt"), Target::P2P25));
        sheetB = fileBytes(printedFile(qs("b.txt"), Target::P2P25));
        sheetC = fileBytes(printedFile(qs("c.txt"), Target::P2P23));
    }

    QByteArray sheetA, sheetB, sheetC;
};

// At every level (the session's keys, a run's folder, a run's keys, a set's
// folder, a set's file) the entry spelt as the writer spells it is read; one
// that is spelt otherwise but for letter case beside it is named, not read
// and not merged. An entry spelt otherwise with none beside it is read, as
// before.
TEST_F(SessionFileNames, entriesWhoseNamesDifferOnlyInLetterCaseAreNeverMerged)
{
    const QStringList both = {qs("One: a.txt"), qs("Two: b.txt")};
    const QByteArray intruder = entryText({{"runName", "Intruder"}, {"measureSetNum", "0"}});
    expectRead({
        {"a second run folder in another letter case",
         [&](FileItems& items) {
             items.push_back({qs("Run1/prefsFile"), intruder});
             items.push_back({qs("Run1/measureSet0/c.txt"), sheetC});
         },
         both,
         {qs("Run1")}},
        {"a second run folder in another letter case before the first",
         [&](FileItems& items) {
             items.insert(items.begin() + 1, {qs("RUN1/measureSet0/c.txt"), sheetC});
         },
         both,
         {qs("RUN1")}},
        {"two run folders, neither spelt as the writer spells it: the first is read",
         [&](FileItems& items) {
             renameFolderOf(items, qs("run1/"), qs("Run1/"));
             items.push_back({qs("RUN1/prefsFile"), intruder});
             items.push_back({qs("RUN1/measureSet1/c.txt"), sheetC});
         },
         both,
         {qs("RUN1")}},
        {"an empty run folder in another letter case",
         [&](FileItems& items) {
             items.push_back({qs("Run0/"), {}});
         },
         both,
         {qs("Run0")}},
        {"the session's keys twice, in another letter case",
         [&](FileItems& items) {
             items.push_back({qs("PREFSFILE"), entryText({{"runNum0", "6"}})});
         },
         both,
         {qs("PREFSFILE")}},
        {"a run's keys twice, in another letter case",
         [&](FileItems& items) {
             items.insert(items.begin() + 1, {qs("run0/PrefsFile"), entryText({{"runName", "Other"}})});
         },
         both,
         {qs("run0/PrefsFile")}},
        {"a set folder twice, in another letter case",
         [&](FileItems& items) {
             items.push_back({qs("run0/MeasureSet0/c.txt"), sheetC});
         },
         both,
         {qs("run0/MeasureSet0")}},
        {"two set folders, neither spelt as the writer spells it",
         [&](FileItems& items) {
             renameFolderOf(items, qs("run0/measureSet0/"), qs("run0/MeasureSet0/"));
             items.push_back({qs("run0/MEASURESET0/c.txt"), sheetC});
         },
         both,
         {qs("run0/MEASURESET0")}},
        {"a set's file twice, in another letter case",
         [&](FileItems& items) {
             items.push_back({qs("run0/measureSet0/A.TXT"), sheetC});
         },
         both,
         {qs("run0/measureSet0/A.TXT")}},
        {"a set's file twice, in another letter case, the same bytes",
         [&](FileItems& items) {
             items.push_back({qs("run0/measureSet0/A.TXT"), sheetA});
         },
         both,
         {qs("run0/measureSet0/A.TXT")}},
        {"each name spelt once, in another letter case",
         [&](FileItems& items) {
             renameFolderOf(items, qs("prefsFile"), qs("PREFSFILE"));
             renameFolderOf(items, qs("run1/prefsFile"), qs("RUN1/PrefsFile"));
             renameFolderOf(items, qs("run1/"), qs("RUN1/"));
             renameFolderOf(items, qs("run0/measureSet0/"), qs("run0/MEASURESET0/"));
         },
         both,
         {}},
    });
}

// A run folder is a run when it holds the run's keys, or a set that can be
// read (a run whose keys are lost keeps its sets, under a new run's name).
// One that holds neither is named and is no run: a save over the file does
// not write it as an empty run.
TEST_F(SessionFileNames, aRunFolderWithoutKeysAndWithoutAReadableSetIsNoRun)
{
    const QStringList both = {qs("One: a.txt"), qs("Two: b.txt")};
    expectRead({
        {"an empty folder",
         [](FileItems& items) {
             items.push_back({qs("run9/"), {}});
         },
         both,
         {qs("run9")}},
        {"a stray file alone",
         [](FileItems& items) {
             items.push_back({qs("run9/stray.txt"), "stray\n"});
         },
         both,
         {qs("run9")}},
        {"a set that cannot be read alone",
         [](FileItems& items) {
             items.push_back({qs("run9/measureSet0/x.txt"), "no measurements\n"});
         },
         both,
         {qs("run9")}},
        {"an empty set folder alone",
         [](FileItems& items) {
             items.push_back({qs("run9/measureSet0/"), {}});
         },
         both,
         {qs("run9")}},
        {"keys that cannot be read (stored twice, unlike) alone",
         [](FileItems& items) {
             items.push_back({qs("run9/prefsFile"), entryText({{"runName", "Nine"}})});
             items.push_back({qs("run9/prefsFile"), entryText({{"runName", "Ten"}})});
         },
         both,
         {qs("run9"), qs("run9/prefsFile")}},
        {"keys that cannot be read beside a set that cannot be read",
         [](FileItems& items) {
             items.push_back({qs("run2/prefsFile"), entryText({{"runName", "Nine"}})});
             items.push_back({qs("run2/measureSet0/x.txt"), "no measurements\n"});
             items.push_back({qs("run2/prefsFile"), entryText({{"runName", "Ten"}})});
         },
         both,
         {qs("run2"), qs("run2/prefsFile")}},
        {"a folder in the place of the keys alone",
         [](FileItems& items) {
             items.push_back({qs("run9/prefsFile/"), {}});
         },
         both,
         {qs("run9")}},
        {"the run's keys alone: a run",
         [](FileItems& items) {
             items[0].bytes = entryText({{"runNum0", "2"}});
             items.push_back(
                 {qs("run2/prefsFile"), entryText({{"runName", "Nine"}, {"measureSetNum", "-1"}})});
         },
         {qs("One: a.txt"), qs("Two: b.txt"), qs("Nine: ")},
         {}},
        {"a set alone: a run named as one whose settings were not read",
         [&](FileItems& items) {
             items[0].bytes = entryText({{"runNum0", "2"}});
             items.push_back({qs("run2/measureSet0/c.txt"), sheetC});
         },
         {qs("One: a.txt"), qs("Two: b.txt"), qs("run2 (settings not read): c.txt")},
         {qs("run2")}},
    });
}

// SPDX-License-Identifier: GPL-3.0-or-later
// A run folder of a session file whose settings are lost, damaged or no
// run's, and runs based on a run the file does not hold: every run shown is
// one the file holds, under its own name or a name that says its settings
// were not read, the user is told which, and a save over the file asks.
// The files are made from a session saved by an earlier version, damaged
// byte by byte here at every run and every position of the damage.
#include "SessionFakes.h"

#include "foundation/PrefFile.h"
#include "foundation/SessionContainer.h"
#include "foundation/SessionContainerItem.h"
#include "foundation/ZipBuilder.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/TestPaths.h"

#include <QFile>

namespace {

const QString kRunSettingsNotRead = QStringLiteral("its settings could not be read");

QByteArray fourRunsBytes()
{
    return fileBytes(TestPaths::testData(QStringLiteral("session/previous/four runs.sess2")));
}

std::vector<std::pair<QString, QByteArray>> fourRunsItems()
{
    const auto container = SessionContainer::openBytes(fourRunsBytes());
    return container ? textItemsOf(container->root()) : ContainerTextItems();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(out.write(bytes), bytes.size());
}

} // namespace

class SessionRunSettings : public SessionFixture
{
protected:
    // Opens `file`, checks what every damaged file must show, and answers
    // No to the question a save over it asks: the file stays as it was.
    // `lost`: the folder number of the run whose settings the damage may
    // have lost (-1: none). Returns the session, open.
    std::shared_ptr<cSuperSessionDoc> openAndJudge(const QString& file, int lost, int runs = 4)
    {
        messages.clear();
        const auto session = cSuperSessionDoc::openSessionFile(file);
        EXPECT_TRUE(session);
        if (!session)
            return nullptr;
        const QString told = messages.messageTexts().join(u'\n');
        SCOPED_TRACE(qPrintable(told));
        EXPECT_EQ(int(session->mySessRunDocs.size()), runs);
        if (int(session->mySessRunDocs.size()) != runs)
            return session;
        // A name is shown once, and is a run's own or says that the run's
        // settings were not read. The runs are listed with each run after
        // the run it is based on.
        QStringList shown;
        for (const auto& run : session->mySessRunDocs) {
            EXPECT_FALSE(shown.contains(run->name)) << qPrintable(run->name);
            shown.append(run->name);
        }
        const auto runNamed = [&session](const QString& name) -> std::shared_ptr<cSessionDocCurve> {
            for (const auto& run : session->mySessRunDocs)
                if (run->name == name)
                    return run;
            return nullptr;
        };
        bool settingsLost = false;
        std::shared_ptr<cSessionDocCurve> lostRun;
        for (const QString& name : std::as_const(shown)) {
            if (fourRunsStoredNames().contains(name))
                continue;
            EXPECT_TRUE(lost >= 0 && name.contains(QStringLiteral("run%1").arg(lost))) << qPrintable(name);
            EXPECT_FALSE(settingsLost) << "a second run without its settings: " << qPrintable(name);
            settingsLost = true;
            lostRun = runNamed(name);
            // Told, by the name it is shown under.
            EXPECT_TRUE(told.contains(kRunSettingsNotRead)) << qPrintable(told);
            EXPECT_TRUE(told.contains(u'"' + name + u'"')) << qPrintable(name);
        }
        for (int k = 0; k < std::min(runs, 4); ++k) {
            const bool held = runNamed(fourRunsStoredNames()[k]) != nullptr;
            EXPECT_TRUE(held || (k == lost && settingsLost)) << qPrintable(fourRunsStoredNames()[k]);
        }
        // Run 4 is based on Run 1 whenever its own settings were read, also
        // when Run 1's were not; and the user learns which runs are based on
        // a run shown with default settings.
        if (const auto run3 = runNamed(fourRunsStoredNames()[3])) {
            const auto run0 = lost == 0 && settingsLost ? lostRun : runNamed(fourRunsStoredNames()[0]);
            EXPECT_TRUE(run0);
            EXPECT_EQ(run3->mySourceCurveDoc, run0);
            if (lost == 0 && settingsLost) {
                EXPECT_TRUE(told.contains(u'"' + fourRunsStoredNames()[3] + u'"')) << qPrintable(told);
            }
        }
        if (settingsLost) {
            EXPECT_TRUE(session->isDamaged());
            const QByteArray before = fileBytes(file);
            messages.clear();
            messages.queueAnswer(UserMessages::Answer::No);
            session->setDirty(true);
            EXPECT_FALSE(session->saveSessionDocument());
            EXPECT_EQ(messages.questions().size(), 1);
            if (!messages.questions().isEmpty()) {
                EXPECT_TRUE(messages.questions().front().contains(QStringLiteral("run%1").arg(lost)))
                    << qPrintable(messages.questions().front());
            }
            EXPECT_EQ(fileBytes(file), before);
            session->setDirty(false);
        }
        return session;
    }
};

// One byte of a run's settings entry garbled in the directory, at every
// place of its name and in every run; its data garbled where it is
// deflated; its checksum wrong; the entry gone, empty, or holding keys that
// are none of a run's. Whatever the container makes of it, no run is shown
// with another run's name or without a word.
TEST_F(SessionRunSettings, aRunWhoseSettingsAreLostIsNamedAsSuchAndKeepsTheRunsBasedOnIt)
{
    const QByteArray original = fourRunsBytes();
    const ZipBuilder::Layout layout = ZipBuilder::layoutOf(original);
    ASSERT_FALSE(layout.entries.isEmpty());
    const QString file = path(QStringLiteral("damaged.sess2"));
    {
        writeBytes(file, original);
        const auto session = openAndJudge(file, -1);
        ASSERT_TRUE(session);
        EXPECT_TRUE(messages.messageTexts().isEmpty());
        EXPECT_FALSE(session->isDamaged());
        session->close();
    }
    int lostSeen = 0;
    for (int k = 0; k < 4; ++k) {
        const QByteArray entry = QStringLiteral("run%1/prefsFile").arg(k).toUtf8();
        qsizetype e = 0;
        while (e < layout.entries.size() && layout.entries[e].name != entry)
            ++e;
        ASSERT_LT(e, layout.entries.size());
        const ZipBuilder::Layout::Record& r = layout.entries[e];
        std::vector<std::pair<QString, QByteArray>> damaged;
        for (qsizetype at = 0; at < entry.size(); ++at) {
            QByteArray bytes = original;
            bytes[r.central + 46 + at] = entry[at] == '(' ? ')' : '(';
            damaged.emplace_back(QStringLiteral("name byte %1").arg(at), bytes);
        }
        for (const qsizetype at : {qsizetype(0), r.storedSize / 2, r.storedSize - 1}) {
            QByteArray bytes = original;
            bytes[r.data + at] = char(bytes[r.data + at] ^ 0x5A);
            damaged.emplace_back(QStringLiteral("data byte %1").arg(at), bytes);
        }
        {
            QByteArray bytes = original;
            ZipBuilder::set32(bytes, r.central + 16, ZipBuilder::get32(bytes, r.central + 16) ^ 0x100);
            ZipBuilder::set32(bytes, r.local + 14, ZipBuilder::get32(bytes, r.local + 14) ^ 0x100);
            damaged.emplace_back(QStringLiteral("checksum"), bytes);
        }
        for (const char* contents : {"", "hello", "gone", "session"}) {
            std::vector<std::pair<QString, QByteArray>> items = fourRunsItems();
            ASSERT_FALSE(items.empty());
            const QByteArray sessionKeys = items.front().second;
            std::erase_if(items, [&](auto& item) {
                if (item.first != QString::fromUtf8(entry))
                    return false;
                if (qstrcmp(contents, "gone") == 0)
                    return true;
                item.second = qstrcmp(contents, "session") == 0 ? sessionKeys : QByteArray(contents);
                return false;
            });
            const QString made = path(QStringLiteral("made.sess2"));
            QFile::remove(made);
            ASSERT_TRUE(writeContainer(made, items));
            damaged.emplace_back(QStringLiteral("entry %1").arg(QLatin1String(contents)), fileBytes(made));
        }
        for (const auto& [what, bytes] : damaged) {
            SCOPED_TRACE(qPrintable(QStringLiteral("run%1/prefsFile, %2").arg(k).arg(what)));
            writeBytes(file, bytes);
            const auto session = openAndJudge(file, k);
            ASSERT_TRUE(session);
            const bool lost = std::none_of(session->mySessRunDocs.begin(), session->mySessRunDocs.end(),
                                           [k](const auto& run) { return run->name == fourRunsStoredNames()[k]; });
            // A name garbled in the directory alone is read by the entry's
            // own local header; an entry emptied, replaced, gone or failing
            // its checksum loses the settings. Garbled deflated data is lost
            // unless the bits changed were the stream's padding.
            if (what.startsWith(QStringLiteral("name byte"))) {
                EXPECT_FALSE(lost);
            } else if (!what.startsWith(QStringLiteral("data byte")) ||
                       what == QStringLiteral("data byte 0")) {
                EXPECT_TRUE(lost);
            }
            lostSeen += lost;
            session->setDirty(false);
            session->close();
        }
    }
    // The checksum, the entry's four states and the stream's first byte, in
    // each run, lose the settings at least.
    EXPECT_GE(lostSeen, 4 * 6);
}

// A stray run folder whose settings are empty, no run's keys or damaged,
// and that holds no set, is no run: it is named, and a save over the file
// asks. With a set it can read, it is a run that says its settings were not
// read, never a new run's name.
TEST_F(SessionRunSettings, aStrayRunFolderIsARunOnlyWithWhatARunHolds)
{
    const std::vector<std::pair<QString, QByteArray>> items = fourRunsItems();
    ASSERT_EQ(items.size(), std::size_t(10));
    const QByteArray sessionKeys = items.front().second;
    QByteArray aSet;
    for (const auto& [where, bytes] : items)
        if (where.startsWith(u"run1/measureSet0/"))
            aSet = bytes;
    ASSERT_FALSE(aSet.isEmpty());
    const QString file = path(QStringLiteral("stray.sess2"));
    for (const int folder : {4, 5, 9, 12}) {
        for (const char* contents : {"", "hello", "session", "hello\nworld\n"}) {
            for (const bool withSet : {false, true}) {
                SCOPED_TRACE(testing::Message() << "run" << folder << " \"" << contents << "\" "
                                                << (withSet ? "with a set" : "without a set"));
                std::vector<std::pair<QString, QByteArray>> stray = items;
                const QString run = QStringLiteral("run%1").arg(folder);
                stray.emplace_back(run + QStringLiteral("/prefsFile"),
                                   qstrcmp(contents, "session") == 0 ? sessionKeys : QByteArray(contents));
                if (withSet)
                    stray.emplace_back(run + QStringLiteral("/measureSet0/stray set.txt"), aSet);
                QFile::remove(file);
                ASSERT_TRUE(writeContainer(file, stray));
                const auto session = openAndJudge(file, folder, withSet ? 5 : 4);
                ASSERT_TRUE(session);
                const QString told = messages.messageTexts().join(u'\n');
                EXPECT_TRUE(session->isDamaged());
                if (withSet) {
                    ASSERT_EQ(session->mySessRunDocs.size(), std::size_t(5));
                    const auto stray =
                        std::find_if(session->mySessRunDocs.begin(), session->mySessRunDocs.end(),
                                     [](const auto& r) { return !fourRunsStoredNames().contains(r->name); });
                    ASSERT_NE(stray, session->mySessRunDocs.end());
                    // Told by openAndJudge, which asked about a save.
                    EXPECT_TRUE((*stray)->name.contains(run)) << qPrintable((*stray)->name);
                } else {
                    EXPECT_TRUE(told.contains(u'"' + run + u'"')) << qPrintable(told);
                    EXPECT_FALSE(told.contains(kRunSettingsNotRead)) << qPrintable(told);
                }
                messages.clear();
                messages.queueAnswer(UserMessages::Answer::No);
                session->setDirty(true);
                EXPECT_FALSE(session->saveSessionDocument());
                ASSERT_EQ(messages.questions().size(), 1);
                EXPECT_TRUE(messages.questions().front().contains(run))
                    << qPrintable(messages.questions().front());
                session->setDirty(false);
                session->close();
            }
        }
    }
}

// A run based on a run the file does not hold (its folder gone, renamed to
// no run's name, or a source name no folder has) is told by its name and
// its source's, and a save over the file asks.
TEST_F(SessionRunSettings, aRunWhoseSourceIsNotInTheFileIsNamedWithItsSource)
{
    const std::vector<std::pair<QString, QByteArray>> items = fourRunsItems();
    ASSERT_EQ(items.size(), std::size_t(10));
    const QString file = path(QStringLiteral("lost source.sess2"));
    struct Case
    {
        const char* what;
        QString source; // the source name run3 gives
        std::function<void(std::vector<std::pair<QString, QByteArray>>&)> change;
    };
    const auto setSource = [](std::vector<std::pair<QString, QByteArray>>& in, const QString& source) {
        for (auto& [where, bytes] : in)
            if (where == u"run3/prefsFile") {
                cPrefFile keys;
                ASSERT_TRUE(keys.readText(bytes));
                keys.setValue(QStringLiteral("sourceCurvesName"), source);
                bytes = keys.toText();
            }
    };
    const Case cases[] = {
        {"a source no folder has", QStringLiteral("run7"),
         [&](auto& in) { setSource(in, QStringLiteral("run7")); }},
        {"a source named like no run", QStringLiteral("elsewhere"),
         [&](auto& in) { setSource(in, QStringLiteral("elsewhere")); }},
        {"its source's folder renamed", QStringLiteral("run0"),
         [](auto& in) {
             for (auto& [where, bytes] : in)
                 if (where.startsWith(u"run0/"))
                     where = QStringLiteral("run00/") + where.mid(5);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<QString, QByteArray>> changed = items;
        c.change(changed);
        QFile::remove(file);
        ASSERT_TRUE(writeContainer(file, changed));
        messages.clear();
        const auto session = cSuperSessionDoc::openSessionFile(file);
        ASSERT_TRUE(session);
        const QString told = messages.messageTexts().join(u'\n');
        const auto found = std::find_if(session->mySessRunDocs.begin(), session->mySessRunDocs.end(),
                                        [](const auto& run) { return run->name == fourRunsStoredNames()[3]; });
        ASSERT_NE(found, session->mySessRunDocs.end());
        EXPECT_FALSE((*found)->mySourceCurveDoc);
        EXPECT_TRUE(told.contains(u'"' + fourRunsStoredNames()[3] + u'"')) << qPrintable(told);
        EXPECT_TRUE(told.contains(u'"' + c.source + u'"')) << qPrintable(told);
        EXPECT_TRUE(session->isDamaged());
        messages.clear();
        messages.queueAnswer(UserMessages::Answer::No);
        session->setDirty(true);
        EXPECT_FALSE(session->saveSessionDocument());
        EXPECT_EQ(messages.questions().size(), 1);
        session->setDirty(false);
        session->close();
    }
}

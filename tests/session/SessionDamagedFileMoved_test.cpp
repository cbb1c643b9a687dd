// SPDX-License-Identifier: GPL-3.0-or-later
// A session opened without some of its file, whose file then moved to
// another file system (a copy and the original removed: new numbers, the
// same bytes): a save onto the file where it now is asks, as a save over
// the original would; a file of the same size and other bytes, or another
// file, is not the damaged one.
#include "SessionFakes.h"

#include "foundation/FileChecks.h"
#include "session/cSuperSessionDoc.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

void writeMovedTestBytes(const QString& path, const QByteArray& bytes)
{
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(out.write(bytes), bytes.size());
}

} // namespace

class SessionDamagedFileMoved : public SessionFixture
{
};

TEST_F(SessionDamagedFileMoved, aSaveOntoACopyOfTheDamagedFileAsksAndOntoAnyOtherFileDoesNot)
{
    // A run folder spelt a second time in capitals: its entries are not read.
    const QByteArray original =
        fileBytes(TestPaths::testData(QStringLiteral("session/previous/four runs.sess2")));
    ASSERT_FALSE(original.isEmpty());
    const QString made = path(QStringLiteral("made.sess2"));
    {
        std::vector<std::pair<QString, QByteArray>> items;
        items.emplace_back(QStringLiteral("prefsFile"), entryText({{"runNum0", "1"}}));
        items.emplace_back(QStringLiteral("run0/prefsFile"), entryText({{"runName", "One"}}));
        items.emplace_back(QStringLiteral("run1/prefsFile"), entryText({{"runName", "Two"}}));
        items.emplace_back(QStringLiteral("Run1/prefsFile"), entryText({{"runName", "Two again"}}));
        items.emplace_back(QStringLiteral("Run1/notes.txt"), QByteArray("kept only in this file\n"));
        ASSERT_TRUE(writeContainer(made, items));
    }
    const QByteArray damaged = fileBytes(made);

    // Where the file may be moved to: another folder here, and a memory
    // file system where there is one.
    QStringList elsewhere = {path(QStringLiteral("moved"))};
    std::unique_ptr<QTemporaryDir> memory;
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable()) {
        memory = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/tonvale-test-XXXXXX"));
        if (memory->isValid())
            elsewhere.append(memory->path());
    }
    ASSERT_TRUE(QDir().mkpath(elsewhere.front()));

    enum class Target { MovedCopy, SameSizeOtherBytes, OtherFile };
    for (const QString& folder : elsewhere) {
        for (const Target target : {Target::MovedCopy, Target::SameSizeOtherBytes, Target::OtherFile}) {
            SCOPED_TRACE(qPrintable(folder + QStringLiteral(" ") + QString::number(int(target))));
            const QString file = path(QStringLiteral("damaged.sess2"));
            QFile::remove(file);
            writeMovedTestBytes(file, damaged);
            messages.clear();
            const auto session = cSuperSessionDoc::openSessionFile(file);
            ASSERT_TRUE(session);
            ASSERT_TRUE(session->isDamaged());

            const QString there = FileChecks::inFolder(folder, QStringLiteral("damaged.sess2"));
            QFile::remove(there);
            QByteArray bytes;
            switch (target) {
            case Target::MovedCopy:
                bytes = damaged;
                break;
            case Target::SameSizeOtherBytes:
                bytes = damaged;
                bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x20);
                break;
            case Target::OtherFile:
                bytes = original;
                break;
            }
            // Copied, then the original removed: the copy never takes the
            // original's numbers.
            writeMovedTestBytes(there, bytes);
            ASSERT_TRUE(QFile::remove(file));
            ASSERT_FALSE(FileChecks::identityOf(there).sameExistingFile(FileChecks::identityOf(file)));

            messages.clear();
            session->filespec = there;
            session->setDirty(true);
            if (target == Target::MovedCopy) {
                messages.queueAnswer(UserMessages::Answer::No);
                EXPECT_FALSE(session->saveSessionDocument());
                ASSERT_EQ(messages.questions().size(), 1);
                EXPECT_TRUE(messages.questions().front().contains(QStringLiteral("\"Run1\"")))
                    << qPrintable(messages.questions().front());
                EXPECT_EQ(fileBytes(there), bytes);
            } else {
                EXPECT_TRUE(session->saveSessionDocument());
                EXPECT_TRUE(messages.questions().isEmpty()) << qPrintable(messages.questions().join(u'\n'));
                EXPECT_NE(fileBytes(there), bytes);
            }
            session->setDirty(false);
            session->close();
        }
    }
}

// A damaged file with two names (hard links): a save onto one name, agreed
// to, leaves the other name holding the bytes the open read, and a save onto
// that name asks still, as does one onto a copy, for as long as the session
// is open; the name saved over holds the new file, and a save onto it, or
// onto a file of the same size and other bytes, does not ask.
TEST_F(SessionDamagedFileMoved, aSaveOverOneNameOfTheDamagedFileStillAsksForEveryFileThatHoldsItsBytes)
{
    const QString made = path(QStringLiteral("made.sess2"));
    {
        std::vector<std::pair<QString, QByteArray>> items;
        items.emplace_back(QStringLiteral("prefsFile"), entryText({{"runNum0", "0"}}));
        items.emplace_back(QStringLiteral("run0/prefsFile"), entryText({{"runName", "One"}}));
        items.emplace_back(QStringLiteral("Run0/notes.txt"), QByteArray("kept only in this file\n"));
        ASSERT_TRUE(writeContainer(made, items));
    }
    const QByteArray damaged = fileBytes(made);
    const QString first = path(QStringLiteral("first.sess2"));
    const QString second = path(QStringLiteral("second name.sess2"));
    const QString copy = path(QStringLiteral("copy.sess2"));
    const QString sameSize = path(QStringLiteral("same size.sess2"));
    writeMovedTestBytes(first, damaged);
    ASSERT_EQ(::link(QFile::encodeName(first).constData(), QFile::encodeName(second).constData()), 0);
    writeMovedTestBytes(copy, damaged);
    QByteArray other = damaged;
    other[other.size() / 2] = char(other[other.size() / 2] ^ 0x20);
    writeMovedTestBytes(sameSize, other);

    const auto session = cSuperSessionDoc::openSessionFile(first);
    ASSERT_TRUE(session);
    ASSERT_TRUE(session->isDamaged());
    const auto saveAs = [&](const QString& target, UserMessages::Answer answer) {
        messages.clear();
        messages.queueAnswer(answer);
        views.saveFile = target;
        session->setDirty(true);
        const bool saved = session->saveInBackground(true);
        session->waitForSaves();
        return saved;
    };
    // Onto the first name, agreed to: a new file there.
    EXPECT_TRUE(saveAs(first, UserMessages::Answer::Yes));
    EXPECT_EQ(messages.questions().size(), 1);
    EXPECT_NE(fileBytes(first), damaged);
    EXPECT_EQ(fileBytes(second), damaged);
    // The other name, and a copy, still hold what the open read.
    for (const QString& target : {second, copy, second}) {
        SCOPED_TRACE(qPrintable(target));
        EXPECT_FALSE(saveAs(target, UserMessages::Answer::No));
        ASSERT_EQ(messages.questions().size(), 1);
        EXPECT_TRUE(messages.questions().front().contains(QStringLiteral("\"Run0\"")))
            << qPrintable(messages.questions().front());
        EXPECT_EQ(fileBytes(target), damaged);
    }
    // The name saved over, and a file of the same size with other bytes,
    // hold none of it.
    for (const QString& target : {first, sameSize, first}) {
        SCOPED_TRACE(qPrintable(target));
        EXPECT_TRUE(saveAs(target, UserMessages::Answer::No));
        EXPECT_TRUE(messages.questions().isEmpty()) << qPrintable(messages.questions().join(u'\n'));
    }
    // Still, after those saves.
    EXPECT_FALSE(saveAs(second, UserMessages::Answer::No));
    EXPECT_EQ(messages.questions().size(), 1);
    EXPECT_EQ(fileBytes(second), damaged);
    session->setDirty(false);
    session->close();
}

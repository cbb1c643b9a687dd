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

// SPDX-License-Identifier: GPL-3.0-or-later
// The run pane's exports through an answered save dialog: each form asks
// for its kind with its proposed name, the file written is byte for byte
// what the run's writer makes, the user is told the file, and a folder that
// cannot be written gives the writer's message and leaves no file.
#include "export/ApogeeWriter.h"
#include "export/CgatsCurvesWriter.h"
#include "export/ChannelTablesWriter.h"
#include "export/DeviceLinkWriter.h"
#include "export/KonicaMinoltaWriter.h"
#include "export/PhotoshopCurvesWriter.h"
#include "export/TEDWriter.h"
#include "measurement/QVcolorList.h"
#include "session/RunCurveExport.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/RecordingUserMessages.h"
#include "support/TestMain.h"
#include "ui/curveexport/CurveExportActions.h"
#include "ui/foundation/SaveDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

#include <sys/stat.h>

namespace {

// The outcome of an export, answered at once by the test's save dialog.
CurveExportActions::Outcome exported(const cSessionDocRoot& run, RunCurveExport::Format format,
                                     bool optionKey = false)
{
    // The optional stays empty unless the callback fires before exportCurves returns, so an export
    // that never answers is reported as Failed.
    std::optional<CurveExportActions::Outcome> outcome;
    // No parent widget is given; the test's save dialog answers at once, so the callback runs
    // within this call.
    CurveExportActions::exportCurves(nullptr, run, format, optionKey,
                                     [&outcome](CurveExportActions::Outcome o) { outcome = o; });
    return outcome.value_or(CurveExportActions::Outcome::Failed);
}

// Same pattern as exported, but for the selected measurement set; it takes the run non-const
// because the test changes its selection first.
CurveExportActions::Outcome exportedSet(cSessionDocRoot& run)
{
    std::optional<CurveExportActions::Outcome> outcome;
    CurveExportActions::exportSelectedMeasurementSet(nullptr, run,
                                                     [&outcome](CurveExportActions::Outcome o) { outcome = o; });
    return outcome.value_or(CurveExportActions::Outcome::Failed);
}

using RunCurveExport::Format;

QString qs(const char* text)
{
    return QString::fromUtf8(text);
}

// Answers the save dialog with the proposed name in a folder; an empty
// folder cancels.
class AnsweringSaveDialogs final : public SaveDialogs
{
public:
    // Each test sets this folder. It stays empty after init, so any dialog a test does not expect
    // is cancelled.
    QString folder;
    // Every call is recorded, so a test can check the kind and the proposed name of the latest
    // dialog, or see that none was asked.
    QList<Kind> kinds;
    QStringList proposed;
    QString chooseSaveFile(QWidget*, const Kind& kind, const QString& suggestedName) override
    {
        kinds.append(kind);
        proposed.append(suggestedName);
        // The answer is the suggested name joined to the folder, so a written file lands at
        // folder/suggestedName; an empty folder gives an empty path, which means cancel.
        return folder.isEmpty() ? QString() : QDir(folder).filePath(suggestedName);
    }
};

// A file that cannot be opened reads as empty bytes, so a missing file fails any check for
// non-empty content.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::shared_ptr<cSessionDocCurve> sampleRun()
{
    // Every session made here is held until the program ends, so it outlives this function's
    // return.
    static std::vector<std::shared_ptr<cSuperSessionDoc>> sessions;
    auto session = cSuperSessionDoc::create();
    sessions.push_back(session);
    auto run = session->newSession();
    // A sample that cannot be loaded gives nullptr, which initTestCase then rejects.
    if (!run->addMeasurementFile(QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray.txt")))
        return nullptr;
    // The aggregate curve is computed first, then the output curve set is chosen from the run's
    // own options, so outputCurvePoints is filled before any export reads it.
    run->calcAggregateCurve();
    run->selectOutputCurveSet(run->options().outputCurveSet);
    return run;
}

// What the run's writer makes for the file at `path` (the device link
// names itself after its file; the Konica Minolta table carries the time
// it was written, read back from the file).
QByteArray writerBytes(const cSessionDocCurve& run, Format format, const QString& path)
{
    // This is a copy, so the Konica Minolta case can set exportTime without touching the run.
    cCurveExportInput input = run.curveExportInput();
    QString error;
    switch (format) {
    case Format::CGATS:
        return CgatsCurvesWriter::build(input, &error);
    case Format::TED:
        return TEDWriter::build(input, &error);
    case Format::Apogee:
        return ApogeeWriter::build(input, &error);
    case Format::KonicaMinolta: {
        // The pattern matches a stamp of the form yyyy-MM-dd HH:mm:ss; the writer is then rebuilt
        // with that same time, so both byte streams carry it.
        const QRegularExpression stamp(QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d"));
        const auto match = stamp.match(QString::fromUtf8(bytesOf(path)));
        // With no stamp the expected bytes are empty, and they cannot equal the non-empty file.
        if (!match.hasMatch())
            return {};
        input.exportTime = QDateTime::fromString(match.captured(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return KonicaMinoltaWriter::build(input, &error);
    }
    case Format::Photoshop:
        return PhotoshopCurvesWriter::build(input, &error);
    case Format::DeviceLink:
        // Only the file name is passed, not the folder, because the link names itself after its
        // file.
        return DeviceLinkWriter::build(input, QFileInfo(path).fileName(), &error);
    // The single-channel set is a folder of files, so there is no one byte stream to compare; it
    // falls through to empty.
    case Format::SingleChannel:
        break;
    }
    return {};
}

// A profile's header carries the second it was made (bytes 24 to 35) and an
// ID summed over the whole profile (bytes 84 to 99): a profile made a second
// later differs there alone, so those bytes are not compared.
QByteArray withoutCreationTime(QByteArray bytes, Format format)
{
    // Only profiles at least 128 bytes long are masked, so both replaced ranges (24..35 and
    // 84..99) lie inside the header.
    if (format == Format::DeviceLink && bytes.size() >= 128) {
        // Each range is replaced by zeros of the same length, so the size and the other bytes stay
        // comparable.
        bytes.replace(24, 12, QByteArray(12, '\0'));
        bytes.replace(84, 16, QByteArray(16, '\0'));
    }
    return bytes;
}

} // namespace

class CurveExportTest : public QObject
{
    Q_OBJECT

private:
    RecordingUserMessages messages;
    AnsweringSaveDialogs dialogs;
    std::unique_ptr<ScopedUserMessages> messagesScope;
    std::unique_ptr<ScopedSaveDialogs> dialogsScope;
    std::shared_ptr<cSessionDocCurve> run;

private slots:
    void initTestCase()
    {
        // One run is built for the whole class and shared by every test; tests that change its
        // selection put it back.
        run = sampleRun();
        QVERIFY(run && run->agListAvailable);
        QVERIFY(!run->outputCurvePoints.empty());
    }
    void init()
    {
        messages.clear();
        // A fresh dialog drops the kinds, names and folder left by the previous test, so each test
        // starts with cancel as the answer.
        dialogs = AnsweringSaveDialogs();
        // The scopes route user messages and save dialogs to the recorders until cleanup resets
        // them.
        messagesScope = std::make_unique<ScopedUserMessages>(messages);
        dialogsScope = std::make_unique<ScopedSaveDialogs>(dialogs);
    }
    void cleanup()
    {
        // The scopes are released in the reverse of the order init made them.
        dialogsScope.reset();
        messagesScope.reset();
    }

    void thePopUpListsItsFormsByRow()
    {
        QCOMPARE(RunCurveExport::popupItems(),
                 (QStringList{qs("<select format>"), qs("CGATS"), qs("TED"), qs("Single channel file set"),
                              qs("-"), qs("AGFA apogee RIP"), qs("Konica Minolta XML")}));
        // Row 0 (the placeholder), the separator row and row 7 (one past the last) give no format.
        QVERIFY(!RunCurveExport::formatForPopupIndex(0));
        QVERIFY(!RunCurveExport::formatForPopupIndex(RunCurveExport::kSeparatorRow));
        QVERIFY(!RunCurveExport::formatForPopupIndex(7));
        // Every selectable row maps to a format whose popupText is that row's own text.
        for (int row : {1, 2, 3, 5, 6})
            QCOMPARE(RunCurveExport::formatForPopupIndex(row)->popupText, RunCurveExport::popupItems()[row]);
    }

    void eachFormWritesTheWritersBytesUnderItsProposedName_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("CGATS") << int(Format::CGATS) << qs("TEXT") << qs("untitled curves.txt");
        QTest::newRow("TED") << int(Format::TED) << qs("TED") << qs("untitled curves.TED");
        QTest::newRow("Apogee") << int(Format::Apogee) << qs("XML") << qs("untitled curves.xml");
        QTest::newRow("Konica Minolta")
            << int(Format::KonicaMinolta) << qs("XML") << qs("untitled curves.xml");
        QTest::newRow("Photoshop") << int(Format::Photoshop) << qs("acv") << qs("untitled curves.acv");
        QTest::newRow("device link") << int(Format::DeviceLink) << qs("profile") << qs("untitled link.icc");
    }
    void eachFormWritesTheWritersBytesUnderItsProposedName()
    {
        QFETCH(int, format);
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QTemporaryDir folder;
        dialogs.folder = folder.path();
        const auto f = static_cast<Format>(format);
        // The export runs with the option key both up and down. Both name the same file, so the
        // second write replaces the first, and only one file is left at the end.
        for (bool optionKey : {false, true}) {
            QCOMPARE(exported(*run, f, optionKey),
                     CurveExportActions::Outcome::Written);
            QCOMPARE(dialogs.kinds.last().name, kind);
            QCOMPARE(dialogs.proposed.last(), name);
            const QString path = QDir(folder.path()).filePath(name);
            const QByteArray written = bytesOf(path);
            QVERIFY(!written.isEmpty());
            // The device link's creation time and ID are masked on both sides, so a profile made a
            // second later still compares equal.
            QCOMPARE(withoutCreationTime(written, f), withoutCreationTime(writerBytes(*run, f, path), f));
            QCOMPARE(messages.messages().last().kind, UserMessages::Kind::Note);
            QVERIFY2(messages.messageTexts().last().contains(QDir::toNativeSeparators(path)),
                     qPrintable(messages.messageTexts().last()));
        }
        // Only the one proposed file exists: no temporary or side file is left in the folder.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{name});
    }

    void theChannelTablesGoIntoANewFolder()
    {
        QTemporaryDir folder;
        dialogs.folder = folder.path();
        QCOMPARE(exported(*run, Format::SingleChannel),
                 CurveExportActions::Outcome::Written);
        QCOMPARE(dialogs.kinds.last().name, qs("folder"));
        QCOMPARE(dialogs.proposed.last(), qs("untitled curve set"));
        const QDir set(QDir(folder.path()).filePath(qs("untitled curve set")));
        QVERIFY(set.exists());
        // The working set is the same rows the CGATS writer uses; each channel's expected table is
        // built from it at the run's saving precision.
        const auto rows = CgatsCurvesWriter::workingSet(run->curveExportInput(), nullptr);
        QVERIFY(rows);
        const char* const inks[4] = {"Cyan", "Magenta", "Yellow", "Black"};
        // Channel 0 is expected as "untitled curve set Cyan.txt", channel 3 as "untitled curve set
        // Black.txt".
        for (int ch = 0; ch < 4; ++ch)
            QCOMPARE(bytesOf(set.filePath(qs("untitled curve set ") + qs(inks[ch]) + qs(".txt"))),
                     ChannelTablesWriter::tableText(*rows, ch, run->curveExportInput().savingPrecision));
        QVERIFY(messages.messageTexts().last().contains(qs("untitled curve set")));
    }

    void aCancelledDialogWritesAndSaysNothing()
    {
        dialogs.folder.clear();
        // Every listed format, including the single-channel set, ends as Cancelled when the dialog
        // answers with an empty path.
        for (const auto& info : RunCurveExport::formats())
            QCOMPARE(exported(*run, info.format),
                     CurveExportActions::Outcome::Cancelled);
        QVERIFY(messages.messages().isEmpty());
    }

    void anUnwritableFolderGivesTheWritersMessageAndNoFile_data()
    {
        QTest::addColumn<bool>("readOnly");
        // A folder without write permission stops everyone but the
        // super-user; a "folder" that is a file stops the super-user too.
        QTest::newRow("read-only folder") << true;
        QTest::newRow("folder that is a file") << false;
    }
    void anUnwritableFolderGivesTheWritersMessageAndNoFile()
    {
        QFETCH(bool, readOnly);
        // A process running as root ignores the missing write bit, so the read-only row is skipped
        // there.
        if (readOnly && ::geteuid() == 0)
            QSKIP("a folder without write permission does not stop the super-user");
        QTemporaryDir scratch;
        QString folder = scratch.path();
        if (readOnly) {
            // The owner keeps read and search rights but loses write, so no file can be made
            // inside.
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        } else {
            // A regular file is given as the folder, so any path beneath it cannot be created.
            folder = scratch.filePath(qs("not a folder"));
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        dialogs.folder = folder;
        // For each format, the export through the action must fail with exactly the message that
        // calling the writer directly gives for the same path.
        for (const auto& info : RunCurveExport::formats()) {
            messages.clear();
            QCOMPARE(exported(*run, info.format),
                     CurveExportActions::Outcome::Failed);
            // The path uses the format's default name, the same name the dialog would propose.
            const QString path = QDir(folder).filePath(info.defaultName);
            const ExportResult direct = RunCurveExport::write(*run, info.format, path);
            QVERIFY(!direct);
            QVERIFY(!direct.message.isEmpty());
            QCOMPARE(messages.messageTexts(), QStringList{direct.message});
            // The one message is shown as a stop, not a note.
            QCOMPARE(messages.messages().front().kind, UserMessages::Kind::Stop);
        }
        // Write permission is restored, so the folder can be listed and QTemporaryDir can remove
        // it.
        QVERIFY(
            QFile::setPermissions(scratch.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QStringList left =
            QDir(scratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        // The read-only folder is left empty, and the file posing as a folder is left alone.
        QCOMPARE(left, readOnly ? QStringList() : QStringList{qs("not a folder")});
        if (!readOnly)
            QCOMPARE(QFileInfo(folder).size(), 0);
    }

    void theSelectedSetIsExportedUnderItsName()
    {
        QTemporaryDir folder;
        dialogs.folder = folder.path();
        // With nothing selected, the export cancels without asking, so no name is proposed.
        run->selectedMeas.reset();
        QCOMPARE(exportedSet(*run),
                 CurveExportActions::Outcome::Cancelled);
        QVERIFY(dialogs.proposed.isEmpty());

        // The first measurement list becomes the selection, and its name becomes the proposed file
        // name.
        run->selectedMeas = run->measLists.front();
        const QString name = run->selectedMeas->name;
        QCOMPARE(exportedSet(*run),
                 CurveExportActions::Outcome::Written);
        QCOMPARE(dialogs.kinds.last().name, qs("TEXT"));
        QCOMPARE(dialogs.proposed.last(), name);
        QVERIFY(QFileInfo::exists(QDir(folder.path()).filePath(name)));
        QVERIFY(messages.messageTexts().last().contains(name));
        // The selection is cleared again so the shared run is as initTestCase left it.
        run->selectedMeas.reset();
    }
};

TONVALE_QTEST(CurveExportTest);

#include "CurveExport_test.moc"

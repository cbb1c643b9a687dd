// SPDX-License-Identifier: GPL-3.0-or-later
// What the Ink Test and verification panes of the session window take and
// refuse when measurement lists of every kind of device values are dragged
// onto them: an RGB print is taken as the inks it stands for, each refusal
// names the file, what it holds and what is missing (one message for a drag),
// and a list whose device fields are incomplete is refused, never read with
// the missing values as 0.
#include "support/PlatformDrag.h"
#include "support/RecordingUserMessages.h"
#include "support/TargetPrinter.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include "color/QVcolor.h"
#include "measurement/QVcolorList.h"
#include "session/cSuperSessionDoc.h"
#include "ui/controls/QVlistBox.h"
#include "ui/session/ccPreQual.h"
#include "ui/session/wTonvale2.h"
#include "ui/verify/ccPostQual.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>

namespace {

// One device field of the written list: its name and how its value is made
// from the printed patch's C, M, Y, K.
struct DeviceField
{
    const char* name;
    std::function<double(const QVcolor&)> value;
};

double cyanOf(const QVcolor& p)
{
    return p.c(0, 1);
}
double magentaOf(const QVcolor& p)
{
    return p.c(0, 2);
}
double yellowOf(const QVcolor& p)
{
    return p.c(0, 3);
}
double blackOf(const QVcolor& p)
{
    return p.c(0, 4);
}

// A measurement file of the printed P2P target with the given device fields
// and, when `measured`, its L*a*b*, written here field by field.
bool writeSampleList(const QString& path, const std::vector<DeviceField>& fields, bool measured = true)
{
    static const std::shared_ptr<QVcolorList> print =
        TargetPrinter::print(TargetPrinter::PrintedTarget::P2P25);
    QString text = QStringLiteral("CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_ID");
    for (const DeviceField& f : fields)
        text += u'\t' + QString::fromLatin1(f.name);
    if (measured)
        text += QStringLiteral("\tLAB_L\tLAB_A\tLAB_B");
    text +=
        QStringLiteral("\nEND_DATA_FORMAT\nNUMBER_OF_SETS\t%1\nBEGIN_DATA\n").arg(print->colorCount0() + 1);
    for (int i = 0; i <= print->colorCount0(); ++i) {
        QVcolor& p = *print->colorN(i);
        text += QString::number(i + 1);
        for (const DeviceField& f : fields)
            text += u'\t' + QString::number(f.value(p), 'f', 2);
        if (measured)
            text += QStringLiteral("\t%1\t%2\t%3")
                        .arg(QString::number(p.L(), 'f', 2), QString::number(p.a(), 'f', 2),
                             QString::number(p.b(), 'f', 2));
        text += u'\n';
    }
    text += QStringLiteral("END_DATA\n");
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
}

QString incomplete(const char* fileName, const char* fields)
{
    const QString file = QString::fromLatin1(fileName), what = QString::fromLatin1(fields);
    return QStringLiteral(
               "Error in Color Data File. The file \"%1\" %2: its device values are incomplete, and a "
               "missing one is not taken as 0. Add the missing fields, or leave out the device value "
               "fields.")
        .arg(file, what);
}

} // namespace

class SampleRefusalsTest : public QObject
{
    Q_OBJECT

private slots:
    // Each kind of list dragged alone onto each pane: taken, or refused with
    // one message that names the file and what it holds and lacks; then all
    // the refused ones in one drag, one message each.
    void eachPaneSaysWhatAListHoldsAndLacks()
    {
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        wTonvale2::setScreenWidthProvider([](const QWidget*) { return 1000; });
        const auto session = cSuperSessionDoc::create();
        session->newSession();
        wTonvale2 w(session);
        w.show();
        QTemporaryDir dir;

        const DeviceField C{"CMYK_C", cyanOf}, M{"CMYK_M", magentaOf}, Y{"CMYK_Y", yellowOf},
            K{"CMYK_K", blackOf};
        // An RGB-driven printer prints an ink amount p % for the value
        // 255 - 2.55 p.
        const auto rgb = [](double (*ink)(const QVcolor&)) {
            return [ink](const QVcolor& p) { return 255.0 - ink(p) * 2.55; };
        };
        const DeviceField R{"RGB_R", rgb(cyanOf)}, G{"RGB_G", rgb(magentaOf)}, B{"RGB_B", rgb(yellowOf)};
        const auto noBlack = [](const char* file, const char* devices) {
            return QStringLiteral(
                       "Error determining reference from \"%1\". Measurement list must contain paper "
                       "white, 100% K and 300% CMY patches minimum: it has no 100% K patch (%2).")
                .arg(QString::fromLatin1(file), QString::fromLatin1(devices));
        };
        const QString twoColours = QStringLiteral(
            "\"two_colours.txt\" has the device values of 2 colours (2CLR), not of cyan, magenta and yellow: "
            "Ink Test and verification need those at least (CMY or CMYK), or red, green and blue (RGB), "
            "which stand for them.");
        const QString labOnly = QStringLiteral(
            "Error: \"lab.txt\" holds color measurements but no device values (no CMYK, CMY or "
            "RGB fields). Evaluation files must contain device values in addition to color "
            "measurements.");
        const QString layoutOnly = QStringLiteral(
            "\"layout.txt\" has no colour values (no L*a*b*, XYZ or spectral data), only device values "
            "\u2014 a "
            "P2P target layout without measurements: there is nothing measured to compare. Add the "
            "measurement file of the printed target.");
        struct Kind
        {
            const char* file;
            std::vector<DeviceField> fields;
            // What each pane says: nothing when it takes the list. A file
            // the reader refuses is said once, in the reader's words, on
            // both panes.
            QString inkTest, verification;
            bool measured;
        };
        // Refused by the reader, which says what the file names and lacks.
        const auto refusedByReader = [](const char* file, std::vector<DeviceField> fields, const char* what) {
            const QString said = incomplete(file, what);
            return Kind{file, std::move(fields), said, said, true};
        };
        const Kind kinds[] = {
            {"cmyk.txt", {C, M, Y, K}, {}, {}, true},
            {"cmy.txt",
             {{"CMY_C", cyanOf}, {"CMY_M", magentaOf}, {"CMY_Y", yellowOf}},
             {},
             noBlack("cmy.txt", "its device values are CMY, without black"),
             true},
            {"cmyk_spot.txt",
             {{"5CLR_1", cyanOf},
              {"5CLR_2", magentaOf},
              {"5CLR_3", yellowOf},
              {"5CLR_4", blackOf},
              {"5CLR_5", [](const QVcolor&) { return 0.0; }}},
             {},
             {},
             true},
            // The device values of an RGB print stand for the inks it
            // printed: taken as cyan, magenta and yellow without black.
            {"rgb.txt",
             {R, G, B},
             {},
             noBlack("rgb.txt",
                     "its device values are RGB, which stand for cyan, magenta and yellow without black"),
             true},
            refusedByReader("k.txt", {K},
                            "names the device value field CMYK_K but not CMYK_C, CMYK_M and CMYK_Y"),
            {"two_colours.txt", {{"2CLR_1", cyanOf}, {"2CLR_2", blackOf}}, twoColours, twoColours, true},
            refusedByReader("c.txt", {C}, "names the device value field CMYK_C but not CMYK_M and CMYK_Y"),
            refusedByReader("cm.txt", {C, M},
                            "names the device value fields CMYK_C and CMYK_M but not CMYK_Y"),
            refusedByReader("cmk.txt", {C, M, K},
                            "names the device value fields CMYK_C, CMYK_M and CMYK_K but not CMYK_Y"),
            refusedByReader("rg.txt", {R, G}, "names the device value fields RGB_R and RGB_G but not RGB_B"),
            refusedByReader("gb.txt", {G, B}, "names the device value fields RGB_G and RGB_B but not RGB_R"),
            {"lab.txt", {}, labOnly, labOnly, true},
            {"layout.txt", {C, M, Y, K}, layoutOnly, layoutOnly, false},
        };

        const auto dropOnto = [&](int pane, const QStringList& paths, const QString& what) {
            w.selectPane(pane);
            QVlistBox* list = pane == 2 ? w.preQualPane()->listSamples() : w.postQualPane()->listSamples();
            const DragOutcome drag = dragOnto(list, localFileUrls(paths));
            QVERIFY2(drag.enterAccepted && drag.movesAccepted && drag.dropAccepted, qPrintable(what));
            QTRY_VERIFY2_WITH_TIMEOUT(
                !(pane == 2 ? w.preQualPane()->isReading() : w.postQualPane()->isReading()), qPrintable(what),
                TestWait::kHungMs);
        };
        QStringList refused[2];
        QStringList said[2];
        for (const Kind& kind : kinds) {
            const QString path = dir.filePath(QString::fromLatin1(kind.file));
            QVERIFY(writeSampleList(path, kind.fields, kind.measured));
            for (const int pane : {2, 4}) {
                const QString what =
                    QStringLiteral("%1 on pane %2").arg(QString::fromLatin1(kind.file)).arg(pane);
                QVlistBox* list =
                    pane == 2 ? w.preQualPane()->listSamples() : w.postQualPane()->listSamples();
                const int rowsBefore = list->rowCount();
                messages.clear();
                dropOnto(pane, {path}, what);
                // A list the reader refuses: the same words on both panes.
                const QString expected = pane == 2 ? kind.inkTest : kind.verification;
                const QStringList expectedTexts = expected.isNull() ? QStringList() : QStringList{expected};
                QVERIFY2(messages.messageTexts() == expectedTexts,
                         qPrintable(what + QStringLiteral(":\n") + messages.messageTexts().join(u'\n')));
                QVERIFY2(list->rowCount() == rowsBefore + (expected.isNull() ? 1 : 0), qPrintable(what));
                if (expected.isNull()) {
                    QCOMPARE(list->item(list->rowCount() - 1, 0)->text(), QString::fromLatin1(kind.file));
                } else {
                    refused[pane == 2 ? 0 : 1] << path;
                    said[pane == 2 ? 0 : 1] << expected;
                }
            }
        }
        // A file that is no measurement text at all: the reader's reason,
        // naming the file, once.
        const QString notAList = dir.filePath(QStringLiteral("not_a_list.txt"));
        {
            QFile file(notAList);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("no measurements here\n");
        }
        for (const int pane : {2, 4}) {
            messages.clear();
            dropOnto(pane, {notAList}, QStringLiteral("not_a_list.txt on pane %1").arg(pane));
            const QStringList texts = messages.messageTexts();
            QVERIFY2(texts.size() == 1 && texts.front().contains(QStringLiteral("not_a_list.txt")),
                     qPrintable(texts.join(u'\n')));
            refused[pane == 2 ? 0 : 1] << notAList;
            said[pane == 2 ? 0 : 1] << texts.front();
        }
        // All the refused files in one drag: one message for the drag,
        // naming each in drag order with what it said alone.
        for (const int pane : {2, 4}) {
            QVlistBox* list = pane == 2 ? w.preQualPane()->listSamples() : w.postQualPane()->listSamples();
            const int rowsBefore = list->rowCount();
            messages.clear();
            const QStringList& files = refused[pane == 2 ? 0 : 1];
            dropOnto(pane, files, QStringLiteral("all refused on pane %1").arg(pane));
            QCOMPARE(messages.messageTexts(),
                     QStringList{QStringLiteral("0 of %1 measurement files were added.\n\n").arg(files.size()) +
                                 said[pane == 2 ? 0 : 1].join(u'\n')});
            QCOMPARE(messages.messages().front().kind, UserMessages::Kind::Stop);
            QCOMPARE(list->rowCount(), rowsBefore);
        }
        w.grab().save(QStringLiteral(TONVALE_TEST_OUTPUT_DIR "/sample_refusals.png"));
    }

    // A P2P25 sheet with one device value mistyped (K 50 written 50.60),
    // its rows reversed and renumbered, dragged onto Ink Test and onto G7
    // Verify: each takes it and says, once, which reading lands on no place
    // of the layout and which place it leaves empty.
    void eachPaneNamesAReadingThatLandsOnNoPlace()
    {
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        wTonvale2::setScreenWidthProvider([](const QWidget*) { return 1000; });
        const auto session = cSuperSessionDoc::create();
        session->newSession();
        wTonvale2 w(session);
        w.show();
        QTemporaryDir dir;
        QFile sample(QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray_sheet2.txt"));
        QVERIFY(sample.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = sample.readAll().split('\n');
        const qsizetype first = lines.indexOf("BEGIN_DATA") + 1;
        const qsizetype end = lines.indexOf("END_DATA");
        QVERIFY(lines[first + 88].startsWith("89\t\"D14\"\t.00\t.00\t.00\t50.00\t"));
        lines[first + 88].replace("\t50.00\t", "\t50.60\t");
        std::reverse(lines.begin() + first, lines.begin() + end);
        for (qsizetype i = first; i < end; ++i)
            lines[i] = QByteArray::number(i - first + 1) + lines[i].mid(lines[i].indexOf('\t'));
        const QString path = dir.filePath(QStringLiteral("typo.txt"));
        {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(lines.join('\n')) > 0);
        }
        // Row 300 - 88 = 212 of the reversed sheet, renumbered 212.
        const QString named = QStringLiteral(
            "\"typo.txt\": K 50.6 (ID 212, row 212; likely the K 50 place) matches no patch of the P2P25 "
            "layout; its K 50 place is empty. Its readings are judged at the places they fill; the empty "
            "places are left out.");
        for (const int pane : {2, 4}) {
            w.selectPane(pane);
            QVlistBox* list = pane == 2 ? w.preQualPane()->listSamples() : w.postQualPane()->listSamples();
            const int rowsBefore = list->rowCount();
            messages.clear();
            const DragOutcome drag = dragOnto(list, localFileUrls({path}));
            QVERIFY(drag.enterAccepted && drag.movesAccepted && drag.dropAccepted);
            QTRY_VERIFY_WITH_TIMEOUT(
                !(pane == 2 ? w.preQualPane()->isReading() : w.postQualPane()->isReading()),
                TestWait::kHungMs);
            QTRY_COMPARE_WITH_TIMEOUT(list->rowCount(), rowsBefore + 1, TestWait::kHungMs);
            QCOMPARE(messages.messageTexts(), QStringList{named});
            QCOMPARE(messages.messages().front().kind, UserMessages::Kind::Caution);
        }
    }
};

TONVALE_QTEST(SampleRefusalsTest);

#include "SampleRefusals_test.moc"

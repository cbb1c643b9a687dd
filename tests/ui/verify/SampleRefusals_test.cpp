// SPDX-License-Identifier: GPL-3.0-or-later
// What the Ink Test and verification panes of the session window take and
// refuse when measurement lists of every kind of device values are dragged
// onto them: each refusal names the file, what it holds and what is missing,
// and a list whose device fields are incomplete is refused, never read with
// the missing values as 0.
#include "support/PlatformDrag.h"
#include "support/RecordingUserMessages.h"
#include "support/TargetPrinter.h"
#include "support/TestMain.h"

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
// and its L*a*b*, written here field by field.
bool writeSampleList(const QString& path, const std::vector<DeviceField>& fields)
{
    static const std::shared_ptr<QVcolorList> print =
        TargetPrinter::print(TargetPrinter::PrintedTarget::P2P25);
    QString text = QStringLiteral("CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_ID");
    for (const DeviceField& f : fields)
        text += u'\t' + QString::fromLatin1(f.name);
    text += QStringLiteral("\tLAB_L\tLAB_A\tLAB_B\nEND_DATA_FORMAT\nNUMBER_OF_SETS\t%1\nBEGIN_DATA\n")
                .arg(print->colorCount0() + 1);
    for (int i = 0; i <= print->colorCount0(); ++i) {
        QVcolor& p = *print->colorN(i);
        text += QString::number(i + 1);
        for (const DeviceField& f : fields)
            text += u'\t' + QString::number(f.value(p), 'f', 2);
        text += QStringLiteral("\t%1\t%2\t%3\n")
                    .arg(QString::number(p.L(), 'f', 2), QString::number(p.a(), 'f', 2),
                         QString::number(p.b(), 'f', 2));
    }
    text += QStringLiteral("END_DATA\n");
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
}

const QString kNeedCMYK = QStringLiteral(
    "Error: Evaluation files must contain CMYK device values in addition to color measurements.");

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
        const auto rgb = [](double (*ink)(const QVcolor&)) {
            return [ink](const QVcolor& p) { return 255.0 - ink(p) * 2.55; };
        };
        const QString rgbRefusal = QStringLiteral(
            "\"rgb.txt\" is an RGB chart \u2014 its RGB device values cannot calibrate a press, and Ink "
            "Test and verification need the device values of cyan, magenta and yellow (CMY or CMYK).");
        const QString noBlack = QStringLiteral(
            "Error determining reference from \"cmy.txt\". Measurement list must contain paper white, 100% K "
            "and "
            "300% CMY patches minimum: it has no 100% K patch (its device values are CMY, without black).");
        const auto unread = [](const char* file) {
            return kNeedCMYK +
                   QStringLiteral("\n\"%1\" could not be read, so no device values were taken from it.")
                       .arg(QString::fromLatin1(file));
        };
        struct Kind
        {
            const char* file;
            std::vector<DeviceField> fields;
            // What each pane says: nothing when it takes the list.
            QStringList inkTest, verification;
        };
        const Kind kinds[] = {
            {"cmyk.txt", {C, M, Y, K}, {}, {}},
            {"cmy.txt", {{"CMY_C", cyanOf}, {"CMY_M", magentaOf}, {"CMY_Y", yellowOf}}, {}, {noBlack}},
            {"cmyk_spot.txt",
             {{"5CLR_1", cyanOf},
              {"5CLR_2", magentaOf},
              {"5CLR_3", yellowOf},
              {"5CLR_4", blackOf},
              {"5CLR_5", [](const QVcolor&) { return 0.0; }}},
             {},
             {}},
            {"rgb.txt",
             {{"RGB_R", rgb(cyanOf)}, {"RGB_G", rgb(magentaOf)}, {"RGB_B", rgb(yellowOf)}},
             {rgbRefusal},
             {rgbRefusal}},
            {"k.txt",
             {K},
             {incomplete("k.txt", "names the device value field CMYK_K but not CMYK_C, CMYK_M and CMYK_Y"),
              unread("k.txt")},
             {incomplete("k.txt", "names the device value field CMYK_K but not CMYK_C, CMYK_M and CMYK_Y")}},
            {"two_colours.txt",
             {{"2CLR_1", cyanOf}, {"2CLR_2", blackOf}},
             {QStringLiteral(
                 "\"two_colours.txt\" has the device values of 2 colours (2CLR), not of cyan, magenta "
                 "and yellow: Ink Test and verification need those at least (CMY or CMYK).")},
             {QStringLiteral(
                 "\"two_colours.txt\" has the device values of 2 colours (2CLR), not of cyan, magenta "
                 "and yellow: Ink Test and verification need those at least (CMY or CMYK).")}},
            {"c.txt",
             {C},
             {incomplete("c.txt", "names the device value field CMYK_C but not CMYK_M and CMYK_Y"),
              unread("c.txt")},
             {incomplete("c.txt", "names the device value field CMYK_C but not CMYK_M and CMYK_Y")}},
            {"cm.txt",
             {C, M},
             {incomplete("cm.txt", "names the device value fields CMYK_C and CMYK_M but not CMYK_Y"),
              unread("cm.txt")},
             {incomplete("cm.txt", "names the device value fields CMYK_C and CMYK_M but not CMYK_Y")}},
            {"cmk.txt",
             {C, M, K},
             {incomplete("cmk.txt", "names the device value fields CMYK_C, CMYK_M and CMYK_K but not CMYK_Y"),
              unread("cmk.txt")},
             {incomplete("cmk.txt",
                         "names the device value fields CMYK_C, CMYK_M and CMYK_K but not CMYK_Y")}},
            {"lab.txt",
             {},
             {kNeedCMYK + QStringLiteral("\n\"lab.txt\" holds no device values.")},
             {kNeedCMYK + QStringLiteral("\n\"lab.txt\" holds no device values.")}},
        };

        for (const Kind& kind : kinds) {
            const QString path = dir.filePath(QString::fromLatin1(kind.file));
            QVERIFY(writeSampleList(path, kind.fields));
            for (const int pane : {2, 4}) {
                const QString what =
                    QStringLiteral("%1 on pane %2").arg(QString::fromLatin1(kind.file)).arg(pane);
                w.selectPane(pane);
                QVlistBox* list =
                    pane == 2 ? w.preQualPane()->listSamples() : w.postQualPane()->listSamples();
                const auto reading = [&] {
                    return pane == 2 ? w.preQualPane()->isReading() : w.postQualPane()->isReading();
                };
                const int rowsBefore = list->rowCount();
                messages.clear();
                const DragOutcome drag = dragOnto(list, localFileUrls({path}));
                QVERIFY2(drag.enterAccepted && drag.movesAccepted && drag.dropAccepted, qPrintable(what));
                QTRY_VERIFY2_WITH_TIMEOUT(!reading(), qPrintable(what), 60000);
                const QStringList expected = pane == 2 ? kind.inkTest : kind.verification;
                QVERIFY2(messages.messageTexts() == expected,
                         qPrintable(what + QStringLiteral(":\n") + messages.messageTexts().join(u'\n')));
                QVERIFY2(list->rowCount() == rowsBefore + (expected.isEmpty() ? 1 : 0), qPrintable(what));
                if (expected.isEmpty())
                    QCOMPARE(list->item(list->rowCount() - 1, 0)->text(), QString::fromLatin1(kind.file));
            }
        }
        w.grab().save(QStringLiteral(TONVALE_TEST_OUTPUT_DIR "/sample_refusals.png"));
    }
};

TONVALE_QTEST(SampleRefusalsTest);

#include "SampleRefusals_test.moc"

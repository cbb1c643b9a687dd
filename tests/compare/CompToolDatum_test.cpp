// SPDX-License-Identifier: GPL-3.0-or-later
// The comparison datum: its slots, its change counter, and a held file read
// once.
#include "CompareFixtures.h"
#include "measurement/ColorListReader.h"
#include "color/Curve.h"
#include "compare/CompToolDatum.h"
#include "measurement/AggregateList.h"
#include "session/cSessionDocCurve.h"
#include "support/RecordingUserMessages.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace CompareFixtures;

namespace {

// Counts the files it is asked to read; names containing "bad" fail.
class CountingReader final : public iColorListReader
{
public:
    int reads = 0;

    std::shared_ptr<QVcolorList> readMeasurementText(const QByteArray&, const QString&, QString*) override
    {
        return nullptr;
    }
    std::shared_ptr<QVcolorList> readMeasurementFile(const QString& path, QString* error) override
    {
        ++reads;
        if (path.contains(u"bad")) {
            *error = QStringLiteral("\"%1\" is not a measurement file").arg(path);
            return nullptr;
        }
        auto list = inkList();
        list->name = path;
        return list;
    }
    std::shared_ptr<QVcolorList> readJSON(const QByteArray&, QString*) override { return nullptr; }
};

class Datum : public ::testing::Test
{
protected:
    Datum() : m_previous(iColorListReader::install(&reader)) {}
    ~Datum() override { iColorListReader::install(m_previous); }

    CountingReader reader;
    RecordingUserMessages messages;
    ScopedUserMessages scope{messages};

private:
    iColorListReader* m_previous;
};

} // namespace

TEST_F(Datum, everyAddedItemAndEveryClearingRaisesTheVersionByOne)
{
    cCompToolDatum fresh;
    EXPECT_EQ(fresh.version, 1);
    EXPECT_FALSE(fresh.sampleAvailable());
    EXPECT_EQ(fresh.asColorList(), nullptr);
    EXPECT_TRUE(fresh.name.isEmpty());

    cCompToolDatum none{cCompToolDatum::Item()};
    EXPECT_EQ(none.version, 2);
    EXPECT_EQ(none.name, QStringLiteral(" < none >"));
    EXPECT_FALSE(none.sampleAvailable());

    const auto list = inkList();
    none.addItem(list);
    none.addItem(list); // the same list again still counts
    EXPECT_EQ(none.version, 4);
    none.addItem(std::make_shared<cCurve>());
    EXPECT_EQ(none.version, 5);
    none.clearSample();
    EXPECT_EQ(none.version, 6);
    EXPECT_FALSE(none.sampleAvailable());
    EXPECT_EQ(none.name, QStringLiteral(" < none >")); // the name stays

    // Anything else is refused with a message, and still counts.
    none.addItem(QVariant(42));
    EXPECT_EQ(none.version, 7);
    EXPECT_FALSE(none.sampleAvailable());
    EXPECT_EQ(messages.messageTexts(),
              QStringList{QStringLiteral("Comparison Tool data type not recognized")});
}

TEST_F(Datum, slotsAnswerEachQuestionInTheirOwnOrder)
{
    const auto aggregate = labAggregate();
    addInkPatches(*aggregate);
    const auto run = runWith(aggregate);
    const auto list = inkList();

    // A run, then a list: both held, the list answers.
    cCompToolDatum runFirst{run};
    EXPECT_EQ(runFirst.version, 2);
    EXPECT_TRUE(runFirst.hasAsessDoc());
    EXPECT_FALSE(runFirst.hasAcolorList()); // a run is not a held list
    EXPECT_EQ(runFirst.asColorList(), aggregate);
    runFirst.addItem(list);
    EXPECT_EQ(runFirst.asColorList(), list);
    EXPECT_TRUE(runFirst.hasAsessDoc());

    // A list, then a run: the list is dropped.
    cCompToolDatum listFirst{list};
    listFirst.addItem(run);
    EXPECT_EQ(listFirst.asColorList(), aggregate);

    // A run whose sets are all gone compares nothing.
    run->agListAvailable = false;
    EXPECT_EQ(listFirst.asColorList(), nullptr);
    EXPECT_TRUE(listFirst.sampleAvailable());

    // A curve alone is a sample but no list.
    cCompToolDatum curveOnly{std::make_shared<cCurve>()};
    EXPECT_TRUE(curveOnly.sampleAvailable());
    EXPECT_TRUE(curveOnly.hasAcurve());
    EXPECT_EQ(curveOnly.asColorList(), nullptr);
    EXPECT_FALSE(curveOnly.hasAcolorList());
}

TEST_F(Datum, aHeldFileIsReadOnceAndAFailedReadGivesNoListAndOneMessage)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("press sheet.txt"));
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    cCompToolDatum datum;
    datum.name = QStringLiteral("before");
    datum.addItem(cCompFileRef{good});
    EXPECT_EQ(datum.name, QStringLiteral("press sheet.txt")); // named after the existing file
    const auto first = datum.asColorList();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(datum.asColorList(), first);
    EXPECT_TRUE(datum.hasAcolorList());
    EXPECT_EQ(datum.colorList, first);
    EXPECT_EQ(reader.reads, 1);

    // A file that cannot be read: no list, however often asked, and the
    // reason is told once.
    const QString bad = dir.filePath(QStringLiteral("bad sheet.txt"));
    datum.addItem(cCompFileRef{bad});
    EXPECT_EQ(datum.name, QStringLiteral("press sheet.txt")); // a missing file does not rename
    EXPECT_EQ(datum.colorList, nullptr);
    QString error;
    EXPECT_EQ(datum.asColorList(&error), nullptr);
    EXPECT_EQ(datum.asColorList(), nullptr);
    EXPECT_FALSE(datum.hasAcolorList());
    EXPECT_EQ(reader.reads, 2);
    EXPECT_TRUE(error.contains(u"not a measurement file"));
    EXPECT_EQ(datum.readError(), error);
    EXPECT_EQ(messages.messageTexts().size(), 1);

    // The registry sets the file directly; a new path is read anew.
    cCompToolDatum standard;
    standard.fileSpec = good;
    EXPECT_NE(standard.asColorList(), nullptr);
    standard.asColorList();
    EXPECT_EQ(reader.reads, 3);
    EXPECT_EQ(standard.version, 1);
}

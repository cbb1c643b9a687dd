// SPDX-License-Identifier: GPL-3.0-or-later
// Every curve export of a run computed from a printed P2P25 set, read back
// by a reader that is not the writer (lcms2 for the device link, the
// measurement reader for CGATS, QXmlStreamReader for XML, the byte layout
// for Photoshop curves), agrees with the run's final curves.
#include "color/Curve.h"
#include "color/QVcolor.h"
#include "measurement/QVcolorList.h"
#include "session/RunCurveExport.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/CalibratedPrint.h"
#include "support/FullDisk.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

const char* const kInks[4] = {"Cyan", "Magenta", "Yellow", "Black"};

// Each test gets a fresh temporary folder and a session whose one run has been calculated from a
// printed P2P25 sheet. Every test compares an export against the run's per-ink control-point
// curves through finalValue.
class RunExports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CalibratedPrint::Press press;
        press.condition.tvi = {8, 6, 10, 4};
        press.condition.castB = 3;
        const QString path = m_dir.filePath(QStringLiteral("print.txt"));
        QString error;
        // The sheet goes through a file on disk and addMeasurementFile, so the run takes it in the
        // way it takes a file the user opens; the error text is shown if the write fails.
        ASSERT_TRUE(CalibratedPrint::printP2P25(press)->saveToDisk(path, true, QStringLiteral("CMYK"), true,
                                                                    QStringLiteral("Lab "), false, &error))
            << error.toStdString();
        m_session = cSuperSessionDoc::create();
        m_run = m_session->newSession();
        m_session->addMeasurementFile(path);
        m_run->selectOutputCurveSet(m_run->options().outputCurveSet); // the pane does this when it opens
        m_run->calcAggregateCurve();
        ASSERT_EQ(m_run->finalDeviceCurves.size(), 4u);
        // Several tests index or count outputCurvePoints, so an empty set here would make their
        // checks pass or fail vacuously.
        ASSERT_FALSE(m_run->outputCurvePoints.empty());
        // Order C, M, Y, K, matching kInks; these are the control-point curves, not
        // finalDeviceCurves.
        m_curves = {m_run->CgrayCurvePts, m_run->MgrayCurvePts, m_run->YgrayCurvePts, m_run->KgrayCurvePts};
    }

    // The run's final output value of an ink at an input level, 0..255.
    double finalValue(int ink, double level) const
    {
        // Exports hold only 0..255, so a lookup beyond the range is compared at its bound, e.g.
        // 257.3 becomes 255.
        return std::clamp(m_curves[static_cast<std::size_t>(ink)]->lookup(level), 0.0, 255.0);
    }

    QByteArray bytesOf(const QString& path) const
    {
        QFile f(path);
        // An unreadable file gives an empty array, so the callers' size and content checks fail
        // instead of reading nothing.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    std::shared_ptr<cSuperSessionDoc> m_session;
    std::shared_ptr<cSessionDocCurve> m_run;
    std::array<std::shared_ptr<cCurve>, 4> m_curves;
};

// The value of an attribute on the n-th element of a name.
QString attributeOf(const QByteArray& xml, const QString& element, int occurrence, const QString& attribute)
{
    // Counts start elements of that name at any depth in document order, with occurrence 0-based;
    // the post-increment compares before counting, so occurrence 0 is the first match.
    QXmlStreamReader r(xml);
    int seen = 0;
    // readNextStartElement returns false on an end element; the readNext below steps past it, so
    // the loop goes on until the end of the document.
    while (r.readNextStartElement() || !r.atEnd()) {
        if (r.isStartElement() && r.name() == element && seen++ == occurrence)
            return r.attributes().value(attribute).toString();
        if (!r.isStartElement())
            r.readNext();
    }
    // Not found gives an empty string, which splits into a list that fails the callers' size
    // checks.
    return {};
}

} // namespace

TEST_F(RunExports, PhotoshopCurvesHoldTheFinalCurvesAtSixteenLevels)
{
    const QString path = m_dir.filePath(QStringLiteral("run.acv"));
    ASSERT_TRUE(m_run->exportOutputCurvesAsPScurves(path).ok);
    const QByteArray acv = bytesOf(path);
    // 139 big-endian words: version and count (2), a composite curve of count plus two points (5),
    // then per ink a count and 16 points (4 × 33 = 132).
    ASSERT_EQ(acv.size(), 278);
    // Reads the 16-bit big-endian word at a word index, high byte first.
    auto word = [&](int index) {
        return (static_cast<unsigned char>(acv[2 * index]) << 8) | static_cast<unsigned char>(acv[2 * index + 1]);
    };
    EXPECT_EQ(word(0), 1);
    // Five curves: the composite and one per ink.
    EXPECT_EQ(word(1), 5);
    // Words 2..6 are the composite's count and its two points.
    int at = 7; // after the version, the count and the two-point composite curve
    for (int ink = 0; ink < 4; ++ink) {
        ASSERT_EQ(word(at++), 16);
        for (int j = 0; j < 16; ++j) {
            const int stored = word(at++);
            // Each point is stored output first, then input. A point (40, 64) is checked as 215
            // against finalValue(ink, 191).
            const int input = word(at++);
            // Photoshop's CMYK curves run from ink to paper: both axes inverted.
            EXPECT_NEAR(255 - stored, finalValue(ink, 255 - input), 1.0) << kInks[ink] << " " << input;
        }
    }
}

TEST_F(RunExports, CgatsCurveTextReadsBackThroughTheMeasurementReader)
{
    const QString path = m_dir.filePath(QStringLiteral("run.txt"));
    ASSERT_TRUE(m_run->exportOutputCurvesCGATS(path).ok);
    QVcolorList list;
    QString error;
    ASSERT_TRUE(list.readFile(path, &error)) << error.toStdString();
    // colorCount0 is the last index, so +1 gives the row count: one row per control point.
    ASSERT_EQ(list.colorCount0() + 1, static_cast<int>(m_run->outputCurvePoints.size()));
    // Channels 1..4 of the device side hold the inks in percent; the tolerance admits rounding to
    // two decimals, e.g. 127.5 / 2.55 = 50.00.
    for (std::size_t i = 0; i < m_run->outputCurvePoints.size(); ++i)
        for (int ink = 0; ink < 4; ++ink)
            EXPECT_NEAR(list.colorN(static_cast<int>(i))->c(0, ink + 1),
                        finalValue(ink, m_run->outputCurvePoints[i]) / 2.55, 0.0051)
                << kInks[ink] << " " << i;
}

TEST_F(RunExports, PerChannelTablesAreWrittenForEveryInk)
{
    const QString folder = m_dir.filePath(QStringLiteral("tables"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(m_run->exportOutputCurvesSingleRaw(folder).ok);
    // Only the number of files is checked, not their names or contents.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 4);
}

TEST_F(RunExports, XmlFormatsCarryTheFinalCurves)
{
    // TED: "input output" percent pairs at the output control points.
    const QString ted = m_dir.filePath(QStringLiteral("run.TED"));
    ASSERT_TRUE(m_run->exportOutputCurvesTED(ted).ok);
    const QByteArray tedXml = bytesOf(ted);
    for (int ink = 0; ink < 4; ++ink) {
        // The ink-th TransferCurve's Curve attribute. "50 53.2" checks 53.2 against
        // finalValue(ink, 127.5) / 2.55, the input scaled back to 0..255.
        const QStringList values = attributeOf(tedXml, QStringLiteral("TransferCurve"), ink, QStringLiteral("Curve"))
                                       .split(u' ', Qt::SkipEmptyParts);
        ASSERT_EQ(values.size(), 2 * static_cast<int>(m_run->outputCurvePoints.size())) << kInks[ink];
        for (int k = 0; k + 1 < values.size(); k += 2)
            EXPECT_NEAR(values[k + 1].toDouble(), finalValue(ink, values[k].toDouble() * 2.55) / 2.55, 1e-4)
                << kInks[ink] << " " << values[k].toStdString();
    }

    // Apogee: a transfer value in percent at every input level.
    const QString apogee = m_dir.filePath(QStringLiteral("apogee.xml"));
    ASSERT_TRUE(m_run->exportOutputCurvesApogee(apogee).ok);
    const QByteArray apogeeXml = bytesOf(apogee);
    for (int ink = 0; ink < 4; ++ink) {
        // Without SkipEmptyParts, a stray separator would add an empty part and break the count of
        // 256, one value per input level.
        const QStringList transfer =
            attributeOf(apogeeXml, QStringLiteral("Curve"), ink, QStringLiteral("TransferCurve")).split(u' ');
        ASSERT_EQ(transfer.size(), 256) << kInks[ink];
        for (int i = 0; i < 256; ++i)
            EXPECT_NEAR(transfer[i].toDouble(), finalValue(ink, i) / 2.55, 1e-4) << kInks[ink] << " " << i;
    }

    // Konica Minolta: "input,output" on 0..255 at the control points.
    const QString km = m_dir.filePath(QStringLiteral("km.xml"));
    ASSERT_TRUE(m_run->exportOutputCurvesKonicaMinolta(km).ok);
    const QByteArray kmXml = bytesOf(km);
    const int points = static_cast<int>(m_run->outputCurvePoints.size());
    for (int ink = 0; ink < 4; ++ink)
        for (int k = 0; k < points; ++k) {
            const QStringList pair =
                attributeOf(kmXml, QStringLiteral("Point"), ink * points + k, QStringLiteral("point")).split(u',');
            ASSERT_EQ(pair.size(), 2);
            // The bound of half a level admits output rounded to whole numbers.
            EXPECT_NEAR(pair[1].toDouble(), finalValue(ink, m_run->outputCurvePoints[static_cast<std::size_t>(k)]),
                        0.5 + 1e-9)
                << kInks[ink] << " " << k;
        }
}

TEST_F(RunExports, DeviceLinkAppliesTheFinalCurvesInLcms)
{
    const QString path = m_dir.filePath(QStringLiteral("run.icc"));
    ASSERT_TRUE(m_run->exportOutputCurvesAsDevLink(path).ok);
    const QByteArray icc = bytesOf(path);
    cmsHPROFILE link = cmsOpenProfileFromMem(icc.constData(), static_cast<cmsUInt32Number>(icc.size()));
    ASSERT_TRUE(link);
    // The link alone, with no output profile. NOOPTIMIZE and NOCACHE make lcms2 evaluate the
    // link's own pipeline for every pixel, not an optimised or cached form.
    cmsHTRANSFORM t = cmsCreateTransform(link, TYPE_CMYK_16, nullptr, TYPE_CMYK_16, INTENT_PERCEPTUAL,
                                         cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
    ASSERT_TRUE(t);
    for (int i = 0; i < 256; ++i) {
        cmsUInt16Number src[4], dst[4];
        // 257 × i maps 0..255 onto 0..65535 exactly (255 × 257 = 65535). All four channels share
        // the level, so each ink's curve is read at i.
        std::fill(src, src + 4, static_cast<cmsUInt16Number>(257 * i));
        cmsDoTransform(t, src, dst, 1);
        for (int ink = 0; ink < 4; ++ink)
            EXPECT_NEAR(dst[ink], finalValue(ink, i) * 257.0, 1.0) << kInks[ink] << " " << i;
    }
    cmsDeleteTransform(t);
    cmsCloseProfile(link);
}

TEST_F(RunExports, TheSelectedSetReadsBackWhole)
{
    // The export writes selectedMeas, so the run's first set is chosen.
    m_run->selectedMeas = m_run->measLists.front();
    const QString path = m_dir.filePath(QStringLiteral("set.txt"));
    ASSERT_TRUE(m_run->exportSelectedMeasFile(path).ok);
    QVcolorList back;
    QString error;
    ASSERT_TRUE(back.readFile(path, &error)) << error.toStdString();
    EXPECT_EQ(back.colorCount0(), m_run->measLists.front()->colorCount0());
    // Patch 150 stands for the data; the tolerance admits rounding in the written file.
    EXPECT_NEAR(back.colorN(150)->L(), m_run->measLists.front()->colorN(150)->L(), 0.005);
}

// The exported set takes the name of its new file: the session holds the
// change and the views are told.
TEST_F(RunExports, TheExportedSetIsNamedAfterItsFileAndTheViewsAreTold)
{
    m_run->selectedMeas = m_run->measLists.front();
    // Cleared so that the dirty state checked later comes from the export alone.
    m_session->setDirty(false);
    int told = 0;
    // Counts the notices the export sends to the views.
    QObject::connect(m_run.get(), &cSessionDocRoot::setsChanged, [&told] { ++told; });
    ASSERT_TRUE(m_run->exportSelectedMeasFile(m_dir.filePath(QStringLiteral("renamed.txt"))).ok);
    EXPECT_EQ(m_run->selectedMeas->name, QStringLiteral("renamed.txt"));
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(m_session->dirty());

    // Written again under the same name: nothing changes.
    m_session->setDirty(false);
    ASSERT_TRUE(m_run->exportSelectedMeasFile(m_dir.filePath(QStringLiteral("renamed.txt"))).ok);
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(m_session->dirty());
}

// On a full disk every form keeps what an earlier export wrote, leaves
// nothing beside it and says which file failed and why; none succeeds.
// Through the write seam, and on a real full tmpfs where the test may mount
// one.
TEST_F(RunExports, onAFullDiskEveryFormKeepsTheOldFileAndSaysWhy)
{
    m_run->selectedMeas = m_run->measLists.front();
    bool realDiskTried = false;
    // First pass through the write seam, second on a real tmpfs where one can be mounted.
    for (const bool tmpfs : {false, true}) {
        for (const RunCurveExport::FormatInfo& form : RunCurveExport::formats()) {
            SCOPED_TRACE(form.kindName.toStdString() + (tmpfs ? " on tmpfs" : " through the seam"));
            std::optional<FullTmpfs> disk;
            QTemporaryDir local;
            QString folder = local.path();
            if (tmpfs) {
                disk.emplace();
                // Without a tmpfs, the pass over the formats ends; realDiskTried stays false and
                // the test is reported as skipped at the end.
                if (!disk->ok())
                    break;
                folder = disk->path();
                realDiskTried = true;
            }
            const QString path = folder + QStringLiteral("/export") + form.extension;
            // Formats that write a folder need it to exist beforehand.
            if (form.folder) {
                ASSERT_TRUE(QDir().mkpath(path));
            }
            // This first write gives the earlier export that the failing write must keep.
            ASSERT_TRUE(RunCurveExport::write(*m_run, form.format, path).ok);
            // Lists every file under the folder, hidden and nested ones too, except those named
            // .filler, as path=hash sorted. A new, removed or changed file alters the list.
            const auto snapshot = [&] {
                QStringList state;
                QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
                while (it.hasNext()) {
                    const QString file = it.next();
                    if (!file.endsWith(QStringLiteral("/.filler")))
                        state.append(file + u'=' + QString::number(qHash(bytesOf(file))));
                }
                state.sort();
                return state;
            };
            const QStringList before = snapshot();
            // Held in an optional so the seam lasts only until the end of this format's iteration.
            std::optional<ScopedFullDisk> seam;
            if (tmpfs) {
                ASSERT_TRUE(disk->fill());
            } else {
                seam.emplace(10);
            }
            const ExportResult result = RunCurveExport::write(*m_run, form.format, path);
            EXPECT_FALSE(result.ok);
            EXPECT_TRUE(result.message.contains(QStringLiteral("No space left on device"))) << result.message.toStdString();
            // The message must name where the write failed, not only why.
            EXPECT_TRUE(result.message.contains(folder)) << result.message.toStdString();
            // Unchanged and with nothing added: the old file is kept and no partial or temporary
            // file is left.
            EXPECT_EQ(snapshot(), before);
        }
    }
    // The selected measurement set, saved over its earlier copy.
    QTemporaryDir local;
    const QString set = local.filePath(QStringLiteral("set.txt"));
    ASSERT_TRUE(m_run->exportSelectedMeasFile(set).ok);
    const QByteArray before = bytesOf(set);
    ScopedFullDisk full(100);
    const ExportResult result = m_run->exportSelectedMeasFile(set);
    EXPECT_FALSE(result.ok);
    // The failing file is named in quotes.
    EXPECT_TRUE(result.message.contains(QStringLiteral("\"set.txt\""))) << result.message.toStdString();
    EXPECT_TRUE(result.message.contains(QStringLiteral("No space left on device"))) << result.message.toStdString();
    EXPECT_EQ(bytesOf(set), before);
    // Hidden files are listed too, so a leftover temporary file would show here.
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("set.txt")});
    // The skip is reported only after every check has run through the seam.
    if (!realDiskTried)
        GTEST_SKIP() << "mounting a tmpfs needs root: the exports were tried through the write seam only";
}

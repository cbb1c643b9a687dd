// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/session/ccPreQual.h"

#include "color/ColorDefRecord.h"
#include "compare/EvaluationSets.h"
#include "foundation/FileChecks.h"
#include "foundation/UserMessages.h"
#include "measurement/ChartRecognition.h"
#include "measurement/QVcolorList.h"
#include "measurement/SampleFileReader.h"
#include "ui/compare/ccCurveCompTool.h"
#include "ui/controls/EdgeLayout.h"
#include "ui/controls/ProgressWheel.h"
#include "ui/controls/QVlistBox.h"
#include "ui/controls/UtilityButton.h"
#include "ui/foundation/QtUserMessages.h"
#include "ui/session/SessionDrops.h"
#include "ui/shell/ShellPlatform.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QShortcut>
#include <QSignalBlocker>

#include <algorithm>
#include <utility>

namespace {
using L = EdgeLayout;
} // namespace

ccPreQual::ccPreQual(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ccPreQual1"));
    resize(kDesignSize);
    auto* layout = new EdgeLayout(this, kDesignSize);

    auto* heading = new QLabel(QStringLiteral("Ink Test"), this);
    heading->setObjectName(QStringLiteral("StaticText1"));
    // The size of every pane's title in the session window (Setup, G7 / TVI
    // Verify), so that the titles match from pane to pane.
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSize(14);
    heading->setFont(bold);
    layout->add(heading, QRect(4, 1, 195, 20), L::LockNone);

    m_tool = new ccCurveCompTool(this);
    m_tool->setObjectName(QStringLiteral("ccCurveCompTool1"));
    connect(m_tool, &ccCurveCompTool::ISOgraphRefreshCurves, this, &ccPreQual::isoGraphRefreshCurves);
    layout->add(m_tool, QRect(202, 36, 776, 511), L::LockAll);
    m_tool->setup(QStringLiteral("preQual"));

    m_list = new QVlistBox(this);
    m_list->setObjectName(QStringLiteral("listSamples"));
    m_list->setColumnCount(1);
    m_list->setHorizontalHeaderLabels({QStringLiteral("Samples")});
    m_list->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_list->horizontalHeader()->setSectionsClickable(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->add(m_list, QRect(10, 42, 180, 257), L::LockLeft | L::LockTop | L::LockBottom);

    m_minus = new UtilityButton(UtilityButton::Remove, this);
    m_minus->setObjectName(QStringLiteral("buttonMeasMinus"));
    m_minus->setEnabled(false);
    layout->add(m_minus, QRect(33, 298, 24, 22), L::LockLeft | L::LockBottom);
    m_plus = new UtilityButton(UtilityButton::Add, this);
    m_plus->setObjectName(QStringLiteral("buttonMeasPlus"));
    layout->add(m_plus, QRect(10, 298, 24, 22), L::LockLeft | L::LockBottom);

    auto* hint = new QLabel(QStringLiteral("P2P target format not required"), this);
    hint->setObjectName(QStringLiteral("StaticText2"));
    QFont small = hint->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    small.setItalic(true);
    hint->setFont(small);
    layout->add(hint, QRect(10, 519, 195, 20), L::LockLeft | L::LockBottom);

    m_wheel = new ProgressWheel(this);
    m_wheel->setObjectName(QStringLiteral("ProgressWheel1"));
    m_wheel->hide();
    layout->add(m_wheel, QRect(172, 24, 16, 16), L::LockLeft | L::LockTop);

    // What the read says is this pane's: it goes with it.
    m_dropResult.speakFor(this);
    m_reader = std::make_unique<SampleFileReader>(
        [this](SampleFileReader::File file) {
            m_dropResult.take([&] { return takeSampleFile(file.path, std::move(file.set), file.error); });
        },
        [this] {
            // Listed once for all the files handed on together.
            if (const std::shared_ptr<QVcolorList> last = std::exchange(m_lastUnlisted, nullptr))
                updateSampleList(last);
            // Each drop's message once its last file is listed.
            m_dropResult.listed();
        },
        this);
    // Taken as its inks: made so where it is read.
    m_reader->setPreparation(&EvaluationSets::prepareColourSpreads);
    // Escape stops a read of many files; what is listed stays.
    m_stopReading = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_stopReading->setContext(Qt::WindowShortcut);
    m_stopReading->setEnabled(false);
    connect(m_stopReading, &QShortcut::activated, this, [this] { m_reader->cancel(); });
    connect(m_reader.get(), &SampleFileReader::readingChanged, this, [this](bool reading) {
        // The wheel turns until the last file of the read is listed.
        m_wheel->setVisible(reading);
        m_stopReading->setEnabled(reading);
        // Tells whoever waits for the window to settle (automation).
        setProperty("busy", reading);
        // The message of each drop not told yet, once the read has ended.
        if (!reading)
            m_dropResult.tell();
    });

    connect(m_plus, &UtilityButton::action, this, [this] { chooseFile(); });
    connect(m_minus, &UtilityButton::action, this, [this] { removeSampleFile(); });
    connect(m_list, &QTableWidget::itemSelectionChanged, this, [this] { selectionChanged(); });
}

ccPreQual::~ccPreQual()
{
    // A read under way stops after the file in hand; what it read goes
    // with it.
    m_reader.reset();
    // The container's graph handler reads the samples: it goes first.
    delete m_tool;
    m_tool = nullptr;
}

bool ccPreQual::handlePaneChange(int code)
{
    return m_tool->handlePaneChange(code);
}

void ccPreQual::chooseFile()
{
    // In its turn, within this pane's window and going with it; the pane
    // goes on from the answer, speaking for itself.
    ShellPlatform::current().chooseMeasurementFileToOpenInTurn(this, nullptr, [this](const QString& chosen) {
        const QtUserMessages::SpeakingFor speaking(this);
        // A name is one of the file system, whatever its first character.
        const QString path = FileChecks::fileSystemPath(chosen);
        if (path.isEmpty() || !QFileInfo(path).isFile())
            return;
        addSampleFiles({path});
    });
}

void ccPreQual::addSampleFiles(const QStringList& paths)
{
    // Only files: folders are not searched. Any file is read but a picture,
    // a PDF file or a profile, which are named as such; the reader says what
    // else is no measurement file.
    const SessionDrops::Drop drop = SessionDrops::sortSampleDrop(paths);
    m_dropResult.given(drop);
    if (!drop.files.isEmpty()) {
        m_wheel->show();
        m_reader->add(drop.files);
    } else {
        // Its own message, also while an earlier drop is read.
        m_dropResult.tellAfterTheDrop(this);
    }
}

bool ccPreQual::isReading() const
{
    return m_reader->isReading();
}

QString ccPreQual::stopReadingForClose()
{
    if (!m_reader->isReading())
        return {};
    // Taken first: the read's end, told as the reader stops, then finds
    // nothing left to say.
    const QString said = m_dropResult.stopped(QStringLiteral("Ink Test"));
    m_reader->stop();
    return said;
}

bool ccPreQual::takeSampleFile(const QString& path, std::shared_ptr<QVcolorList> set, const QString& error)
{
    if (!set) {
        // The reader's reason, naming the file, is all there is to say; the
        // wheel turns on until the last file of the read is listed.
        UserMessages::show(EvaluationSets::unreadFileMessage(path, error), UserMessages::Kind::Stop);
        return false;
    }
    const std::shared_ptr<QVcolorList> taken = takeSample(set);
    if (taken)
        m_lastUnlisted = taken;
    return taken != nullptr;
}

bool ccPreQual::addSampleFile(const std::shared_ptr<QVcolorList>& sample)
{
    const std::shared_ptr<QVcolorList> taken = takeSample(sample);
    if (taken)
        updateSampleList(taken);
    return taken != nullptr;
}

std::shared_ptr<QVcolorList> ccPreQual::takeSample(const std::shared_ptr<QVcolorList>& sample)
{
    if (!sample)
        return nullptr;
    // An RGB print as the inks its values stand for.
    QString caution;
    const std::shared_ptr<QVcolorList> list = EvaluationSets::laidOutPrint(sample, &caution);
    if (!list->myCDR || list->myCDR->sourceSpace.isEmpty()) {
        UserMessages::show(EvaluationSets::noDeviceValuesMessage(QFileInfo(list->name).fileName(),
                                                                 ChartRecognition::hasColourValues(*list)),
                           UserMessages::Kind::Stop);
        return nullptr;
    }
    // Fewer than three colours, or a layout without measurements, is no
    // print of inks.
    if (const QString problem = EvaluationSets::sampleProblem(*list, QFileInfo(list->name).fileName());
        !problem.isEmpty()) {
        UserMessages::show(problem, UserMessages::Kind::Stop);
        return nullptr;
    }
    // Readings that land on no place of the print's layout are not compared:
    // said, never dropped without a word.
    if (!caution.isEmpty())
        UserMessages::show(caution, UserMessages::Kind::Caution);
    m_samples.push_back(list);
    return list;
}

void ccPreQual::updateSampleList(const std::shared_ptr<QVcolorList>& list)
{
    {
        const QSignalBlocker block(m_list);
        // A row for each sample, in order: samples are added at the end and
        // removed with their row, so only the new ones need rows.
        if (m_list->rowCount() > static_cast<int>(m_samples.size()))
            m_list->setRowCount(0);
        for (auto i = static_cast<std::size_t>(m_list->rowCount()); i < m_samples.size(); ++i)
            m_list->addRow(m_samples[i]->name);
    }
    if (const auto found = std::find(m_samples.cbegin(), m_samples.cend(), list); found != m_samples.cend())
        m_list->selectRow(static_cast<int>(found - m_samples.cbegin()));
    // Selecting a row that already was selected tells nobody; the pane
    // evaluates what is selected now either way.
    selectionChanged();
}

void ccPreQual::removeSampleFile()
{
    const int row = m_list->currentRow();
    if (row < 0 || !m_list->selectionModel()->hasSelection() || static_cast<std::size_t>(row) >= m_samples.size())
        return;
    m_samples.erase(m_samples.begin() + row);
    {
        const QSignalBlocker block(m_list);
        m_list->removeRow(row);
        m_list->clearSelection();
        m_list->setCurrentItem(nullptr);
    }
    selectionChanged();
}

void ccPreQual::selectionChanged()
{
    m_tool->dirtyTests();
    const QList<QTableWidgetItem*> chosen = m_list->selectedItems();
    const int row = chosen.isEmpty() ? -1 : chosen.front()->row();
    if (row < 0 || static_cast<std::size_t>(row) >= m_samples.size()) {
        m_selected.reset();
        m_tool->clearSample();
    } else {
        m_selected = m_samples[static_cast<std::size_t>(row)];
        m_tool->addSampleFile(m_selected);
    }
    m_tool->refreshCurves();
    m_minus->setEnabled(row >= 0);
}

void ccPreQual::isoGraphRefreshCurves()
{
    if (m_selected)
        m_tool->addInkSeries(*m_selected);
}

void ccPreQual::refreshDEprefs()
{
    m_tool->refreshCurves();
}

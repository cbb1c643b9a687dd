// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/verify/ccPostQual.h"

#include "color/Curve.h"
#include "compare/CompTestG7.h"
#include "compare/CompToolDatum.h"
#include "compare/EvaluationSets.h"
#include "foundation/FileChecks.h"
#include "measurement/QVcolorList.h"
#include "measurement/SampleFileReader.h"
#include "measurement/SinglaneExtraction.h"
#include "plot/PlotItems.h"
#include "session/SessionViews.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "ui/compare/ccCurveCompTool.h"
#include "ui/controls/EdgeLayout.h"
#include "ui/controls/ProgressWheel.h"
#include "ui/controls/QVlistBox.h"
#include "ui/controls/QVpopupMenu.h"
#include "ui/controls/UtilityButton.h"
#include "ui/controls/ccOverLay.h"
#include "ui/foundation/FileDialogs.h"
#include "ui/foundation/QtUserMessages.h"
#include "ui/session/SessionDrops.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QShortcut>
#include <QSignalBlocker>

namespace {

using L = EdgeLayout;

bool isMeasurementText(const QString& path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0;
}

// The local files and folders a drag carries; each one dropped is read or
// named with the reason it is left out.
QStringList droppedItems(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (const QString path = FileChecks::localFile(url); !path.isEmpty())
            paths << path;
    return paths;
}

} // namespace

QString ccPostQual::promptText()
{
    return QStringLiteral("click to\rload\rmeasurement\rfiles");
}

ccPostQual::ccPostQual(std::shared_ptr<cSuperSessionDoc> session, QWidget* parent)
    : QWidget(parent), m_samples(std::move(session))
{
    // What the read says is this pane's: it goes with it.
    m_dropResult.speakFor(this);
    m_reader = std::make_unique<SampleFileReader>(
        [this](SampleFileReader::File file) { takeReadFile(std::move(file)); },
        [this] {
            listTakenSamples();
            // Each drop's message once its last file is listed.
            m_dropResult.listed();
        },
        this);
    // Taken as its inks (an RGB print): made so where it is read.
    m_reader->setPreparation(&EvaluationSets::prepareColourSpreads);
    setObjectName(QStringLiteral("ccPostQual1"));
    resize(kDesignSize);
    buildControls();
    populateBasedOnPopup();
    if (const auto s = m_samples.mySuperDoc.lock()) {
        // A TVI session has no G7 tab.
        connect(s.get(), &cSuperSessionDoc::methodChanged, this, [this] { m_tool->updateTestTabs(); });
        connect(s.get(), &cSuperSessionDoc::targetChanged, this, [this] { m_tool->followTarget(); });
    }
    updateSampleList();
}

ccPostQual::~ccPostQual()
{
    // A read under way stops after the file in hand; what it read goes
    // with it.
    m_reader.reset();
    // The container's lookups read the samples: it goes first.
    delete m_tool;
    m_tool = nullptr;
}

void ccPostQual::buildControls()
{
    m_layout = new EdgeLayout(this, kDesignSize);

    auto* title = new QLabel(QStringLiteral("G7 / TVI Verify"), this);
    title->setObjectName(QStringLiteral("StaticText1"));
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSize(14);
    title->setFont(bold);
    m_layout->add(title, QRect(4, 1, 288, 24), L::LockNone);

    m_tool = new ccCurveCompTool(this);
    m_tool->setObjectName(QStringLiteral("ccCurveCompTool1"));
    m_tool->sessDocLookup = [this] { return m_samples.mySourceSess; };
    m_tool->paneSessionLookup = [this] { return m_samples.mySuperDoc.lock(); };
    connect(m_tool, &ccCurveCompTool::ISOgraphRefreshCurves, this, &ccPostQual::isoGraphRefreshCurves);
    connect(m_tool, &ccCurveCompTool::abGraphRefreshCurves, this, &ccPostQual::abGraphRefreshCurves);
    m_layout->add(m_tool, QRect(202, 36, 776, 511), L::LockAll);
    m_tool->setup(QStringLiteral("postQual"));

    // Kept as state only: nothing shows the Based On choice.
    m_basedOn = new QVpopupMenu(this);
    m_basedOn->setObjectName(QStringLiteral("popupBasedOn"));
    m_basedOn->addItem(QStringLiteral("n/a"));
    m_basedOn->setEnabled(false);
    m_basedOn->hide();
    m_layout->add(m_basedOn, QRect(20, 53, 170, 20), L::LockNone);
    m_basedOnLabel = new QLabel(QStringLiteral("Based On:"), this);
    m_basedOnLabel->setObjectName(QStringLiteral("StaticText5"));
    m_basedOnLabel->setEnabled(false);
    m_basedOnLabel->hide();
    m_layout->add(m_basedOnLabel, QRect(10, 33, 63, 20), L::LockLeft);

    m_plus = new UtilityButton(UtilityButton::Add, this);
    m_plus->setObjectName(QStringLiteral("buttonMeasPlus"));
    m_plus->setToolTip(QStringLiteral("Add verification measurement files"));
    m_layout->add(m_plus, QRect(10, 338, 24, 22), L::LockLeft | L::LockBottom);

    m_list = new QVlistBox(this);
    m_list->setObjectName(QStringLiteral("listSamples"));
    m_list->setColumnCount(1);
    m_list->setHorizontalHeaderLabels({QStringLiteral("Samples")});
    m_list->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_list->horizontalHeader()->setSectionsClickable(false);
    m_list->setSortingEnabled(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setShowGrid(false);
    m_list->setFocusPolicy(Qt::NoFocus);
    // Prints of one job differ at the end of their names.
    m_list->setTextElideMode(Qt::ElideMiddle);
    m_list->printBackColor = Qt::black;
    m_list->printLineColor = Qt::black;
    m_list->printTextColor = Qt::black;
    m_list->setAcceptDrops(true);
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    m_layout->add(m_list, QRect(10, 85, 180, 254), L::LockLeft | L::LockTop | L::LockBottom);
    // The buttons sit on the list's bottom edge and above it.
    m_plus->raise();

    m_minus = new UtilityButton(UtilityButton::Remove, this);
    m_minus->setObjectName(QStringLiteral("buttonMeasMinus"));
    m_minus->setToolTip(QStringLiteral("Remove the selected sample"));
    m_minus->setEnabled(false);
    m_layout->add(m_minus, QRect(33, 338, 24, 22), L::LockLeft | L::LockBottom);

    m_wheel = new ProgressWheel(this);
    m_wheel->setObjectName(QStringLiteral("ProgressWheel1"));
    m_wheel->hide();
    m_layout->add(m_wheel, QRect(172, 24, 16, 16), L::LockLeft | L::LockTop);

    auto* note = new QLabel(QStringLiteral("P2P target format not required"), this);
    note->setObjectName(QStringLiteral("StaticText2"));
    QFont italic = note->font();
    italic.setPointSizeF(italic.pointSizeF() * 0.85);
    italic.setItalic(true);
    note->setFont(italic);
    m_layout->add(note, QRect(10, 519, 195, 20), L::LockLeft | L::LockBottom);

    // Over the list's body, below its heading; it follows the list.
    m_overlay = new ccOverLay(this);
    m_overlay->setObjectName(QStringLiteral("ccOverLay1"));
    m_overlay->SetTextSize(17);
    m_overlay->SetText(promptText());
    m_overlay->placeOver(*m_list, m_list->horizontalHeader()->sizeHint().height());

    // Escape stops a read of many files; what is listed stays.
    m_stopReading = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_stopReading->setContext(Qt::WindowShortcut);
    m_stopReading->setEnabled(false);
    connect(m_stopReading, &QShortcut::activated, this, [this] { m_reader->cancel(); });
    connect(m_reader.get(), &SampleFileReader::readingChanged, this, &ccPostQual::setLoading);
    connect(m_plus, &UtilityButton::action, this, &ccPostQual::openSampleFile);
    connect(m_minus, &UtilityButton::action, this, &ccPostQual::removeSampleFile);
    connect(m_list, &QTableWidget::itemSelectionChanged, this, &ccPostQual::selectionChanged);
}

// --- samples -------------------------------------------------------------------------------

void ccPostQual::setLoading(bool loading)
{
    m_wheel->setVisible(loading);
    m_stopReading->setEnabled(loading);
    // Tells whoever waits for the window to settle (automation).
    setProperty("busy", loading);
    // The message of each drop not told yet, once the read has ended.
    if (!loading)
        m_dropResult.tell();
}

bool ccPostQual::isReading() const
{
    return m_reader->isReading();
}

QString ccPostQual::stopReadingForClose()
{
    if (!m_reader->isReading())
        return {};
    // Taken first: the read's end, told as the reader stops, then finds
    // nothing left to say.
    const QString said = m_dropResult.stopped(QStringLiteral("G7 Verify"));
    m_reader->stop();
    return said;
}

void ccPostQual::openSampleFile()
{
    if (m_chooser) {
        addChosenFile(m_chooser(this));
        return;
    }
    // In its turn, within this pane's window and going with it.
    FileDialogs::openFileInTurn(this, nullptr, QStringLiteral("Add Verification Files"),
                                QStringLiteral("Measurement text (*.txt);;All files (*)"),
                                [this](const QString& path) { addChosenFile(path); });
}

void ccPostQual::addChosenFile(const QString& path)
{
    const QtUserMessages::SpeakingFor speaking(this);
    // A name is one of the file system, whatever its first character.
    const QString file = FileChecks::fileSystemPath(path);
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    // A file chosen is read whatever its name ends in.
    SessionDrops::Drop chosen;
    chosen.files.append(file);
    m_dropResult.given(chosen);
    m_reader->add({file});
}

void ccPostQual::addSampleFiles(const QStringList& paths)
{
    const SessionDrops::Drop drop = SessionDrops::sortSampleDrop(
        paths, &isMeasurementText, QStringLiteral("is not a measurement text file (.txt)"));
    m_dropResult.given(drop);
    if (!drop.files.isEmpty()) {
        m_reader->add(drop.files);
    } else {
        // Its own message, also while an earlier drop is read.
        m_dropResult.tellAfterTheDrop(this);
    }
}

void ccPostQual::takeReadFile(SampleFileReader::File file)
{
    // A combined data set's choice is asked in turn, the read paused
    // meanwhile; the file is taken from the answer, then the read goes on.
    // It goes, unanswered, with the read (Escape, the window's close) and
    // with the pane.
    std::optional<cSinglaneExtraction> asked;
    m_dropResult.take([&]() -> std::optional<bool> {
        const SinglaneChoiceInTurn choice;
        const bool took = takeSampleFile(file.path, file.set, file.error);
        if (!choice.asked())
            return took;
        asked = choice.extraction();
        return std::nullopt;
    });
    iSinglaneExtractChooser* chooser = SessionViews::current().singlaneChooser();
    if (!asked || !chooser)
        return;
    m_reader->pause();
    chooser->chooseSinglaneInTurn(*asked, m_reader->turnOwner(), this,
                                  [this, file](iSinglaneExtractChooser::Choice choice) {
                                      m_dropResult.take([&] {
                                          const SinglaneChoiceInTurn given(choice);
                                          return takeSampleFile(file.path, file.set, file.error);
                                      });
                                      m_reader->resume();
                                  });
}

bool ccPostQual::takeSampleFile(const QString& path, std::shared_ptr<QVcolorList> set, const QString& error)
{
    // Listed once for all the files handed on together.
    if (!m_samples.addSampleSet(std::move(set), path, error))
        return false;
    m_samplesUnlisted = true;
    return true;
}

void ccPostQual::listTakenSamples()
{
    if (!m_samplesUnlisted)
        return;
    m_samplesUnlisted = false;
    updateSampleList();
}

void ccPostQual::removeSampleFile()
{
    if (m_samples.selectedRow() < 0)
        return;
    m_samples.removeSampleFile();
    updateSampleList();
}

void ccPostQual::updateSampleList()
{
    const int selected = m_samples.selectedRow();
    {
        const QSignalBlocker block(m_list);
        // Rows already showing the first samples stay: many files dropped
        // at once are listed a group at a time.
        const QStringList names = m_samples.rowNames();
        int kept = 0;
        while (kept < m_list->rowCount() && kept < names.size() && m_list->item(kept, 0)->text() == names[kept])
            ++kept;
        m_list->setRowCount(kept);
        for (int i = kept; i < names.size(); ++i) {
            const int row = m_list->addRow(names[i]);
            m_list->item(row, 0)->setToolTip(names[i]);
        }
        if (selected >= 0)
            m_list->selectRow(selected);
        else
            m_list->clearSelection();
    }
    // The comparison follows the list's selection, whether or not it moved.
    selectionChanged();
}

void ccPostQual::selectionChanged()
{
    const QList<QTableWidgetItem*> chosen = m_list->selectedItems();
    const int row = chosen.isEmpty() ? -1 : chosen.front()->row();
    m_samples.select(row);
    m_tool->dirtyTests();
    if (!m_samples.selectedList) {
        m_tool->clearSample();
    } else {
        // The G7 aims come from the selected print's own run.
        m_tool->setG7Reference();
        m_tool->addSampleFile(m_samples.selectedList);
    }
    m_tool->refreshCurves();
    m_minus->setEnabled(row >= 0);
    showOverlay();
}

void ccPostQual::showOverlay()
{
    m_overlay->placeOver(*m_list, m_list->horizontalHeader()->height() > 0 ? m_list->horizontalHeader()->height()
                                                                          : m_list->horizontalHeader()->sizeHint().height());
    m_overlay->setVisible(m_list->rowCount() == 0);
    m_overlay->raise();
}

void ccPostQual::populateBasedOnPopup()
{
    const QSignalBlocker block(m_basedOn);
    m_basedOn->clear();
    m_basedOn->addItem(QStringLiteral("<none>"));
    int selected = -1;
    int runs = 0;
    if (const auto session = m_samples.mySuperDoc.lock()) {
        for (const auto& run : session->getSessionDocs(nullptr)) {
            m_basedOn->addItem(run->name);
            ++runs;
            if (run == m_samples.mySourceSess)
                selected = runs;
        }
    }
    m_basedOn->setListIndex(selected, false);
    m_basedOn->setEnabled(runs > 0);
}

bool ccPostQual::handlePaneChange(int key)
{
    return m_tool->handlePaneChange(key);
}

// --- graphs ----------------------------------------------------------------------------------

void ccPostQual::isoGraphRefreshCurves()
{
    if (const std::shared_ptr<QVcolorList> list = m_samples.selectedList)
        m_tool->addInkSeries(*list);
}

void ccPostQual::abGraphRefreshCurves()
{
    const std::shared_ptr<QVcolorList> list = m_samples.selectedList;
    if (!list)
        return;
    // A gray or two (an IT8.7/4 has one) is no ramp: nothing is drawn as if
    // one had been measured; the results say why.
    if (cCompTest_G7::rampSteps(list->grayBalcurves(6).get(), 1) < cCompTest_G7::kMinimumRampSteps)
        return;
    struct Ramp
    {
        int index;
        RGBColor colour;
    };
    static constexpr Ramp kRamps[] = {{8, {242, 8, 132}}, {9, {0, 0, 212}}};
    for (const Ramp& ramp : kRamps) {
        const std::shared_ptr<cCurve> curve = list->grayBalcurves(ramp.index);
        if (!curve)
            continue;
        curve->curvePlotColor = ramp.colour;
        m_tool->addPlotItem(QStringLiteral("canvasGrayBalance"), std::make_shared<cPlotItem_grayRamp>(curve));
    }
    m_tool->update();
}

// --- events ----------------------------------------------------------------------------------

bool ccPostQual::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        showOverlay();
    } else if (watched == m_list->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            auto* press = static_cast<QMouseEvent*>(event);
            // The prompt says so: a press on the empty list asks for files.
            if (m_list->rowCount() == 0 && press->button() == Qt::LeftButton &&
                event->type() == QEvent::MouseButtonPress)
                QMetaObject::invokeMethod(this, &ccPostQual::openSampleFile, Qt::QueuedConnection);
            // A sample stays selected: a press below the rows is not a choice.
            if (!m_list->indexAt(press->position().toPoint()).isValid())
                return true;
            break;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (droppedItems(drag->mimeData()).isEmpty()) {
                drag->ignore();
            } else {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QStringList paths = droppedItems(drop->mimeData());
            if (paths.isEmpty())
                return true;
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            if (QWidget* w = window())
                w->activateWindow();
            const QtUserMessages::SpeakingFor speaking(this);
            addSampleFiles(paths);
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

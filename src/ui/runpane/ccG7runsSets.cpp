// SPDX-License-Identifier: GPL-3.0-or-later
// The run pane's measurement sets: adding them (dialog, a press on the empty
// list, dropped files and folders), including and excluding, removing, the
// list's rows and colours, the selection label and the busy indicator.
#include "ui/runpane/ccG7runs.h"

#include "foundation/FileChecks.h"
#include "foundation/HeldUserMessages.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/REALEasyPrefs.h"
#include "foundation/UserMessages.h"
#include "foundation/WorkerThreads.h"
#include "measurement/QVcolorList.h"
#include "measurement/SinglaneExtraction.h"
#include "session/SessionViews.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "ui/compare/ccCurveCompTool.h"
#include "ui/controls/EdgeLayout.h"
#include "ui/controls/QVlistBox.h"
#include "ui/controls/UtilityButton.h"
#include "ui/controls/ccOverLay.h"
#include "ui/controls/wDocOpenProgress.h"
#include "ui/foundation/FileDialogs.h"
#include "ui/foundation/QtUserMessages.h"
#include "ui/foundation/KeyboardFocus.h"
#include "ui/foundation/QtUserMessages.h"
#include "ui/session/SessionDrops.h"
#include "ui/session/wTonvale2.h"
#include "ui/shell/MenuBarCurve.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <numeric>
#include <optional>

namespace {

// Column 0's cell data: the row's set.
constexpr int kSetRole = Qt::UserRole + 1;
// Column 1's cell data: the row's background colour.
constexpr int kColourRole = Qt::UserRole + 2;

// Files bigger than this are read with the progress window showing.
constexpr qint64 kLargeFile = 2 * 1024 * 1024;
// The sets read are taken a few at a time, one group in each pass of the
// event loop, so that the window keeps answering (and its Cancel with it)
// while hundreds of dropped files are checked and placed.
constexpr int kSetsPerPass = 16;
constexpr int kMillisecondsPerPass = 15;

std::atomic<int> g_runPaneReaders{0};

// What the run makes of a set read: the set it takes (null: refused), what
// it says of it, and, when it would ask which part of a combined data set
// to take and no choice is given, what it asks (nothing taken, nothing
// said then: the set is taken again with the answer).
struct SetTaken
{
    std::shared_ptr<QVcolorList> accepted;
    QStringList said;
    std::optional<cSinglaneExtraction> asked;
};

SetTaken takeSet(const cSessionDocRoot& run, const std::shared_ptr<QVcolorList>& set,
                 std::optional<iSinglaneExtractChooser::Choice> given)
{
    SetTaken taken;
    const HeldUserMessages held;
    std::optional<SinglaneChoiceInTurn> choice;
    if (given)
        choice.emplace(*given);
    else
        choice.emplace();
    taken.accepted = run.acceptableMeasurementSet(set);
    taken.said = held.texts();
    if (choice->asked()) {
        taken.asked = choice->extraction();
        taken.said.clear();
    }
    return taken;
}

std::shared_ptr<QVcolorList> setOfRow(const QVlistBox* list, int row)
{
    const QTableWidgetItem* item = row >= 0 && row < list->rowCount() ? list->item(row, 0) : nullptr;
    if (!item)
        return nullptr;
    return item->data(kSetRole).value<std::shared_ptr<QVcolorList>>();
}

} // namespace

Q_DECLARE_METATYPE(std::shared_ptr<QVcolorList>)

// What a drop or the open dialog hands to the reader thread, and what it
// gives back. The thread touches nothing else.
struct ccG7runs::PendingFiles
{
    struct Read
    {
        QString path;
        std::shared_ptr<QVcolorList> set;
        QString error;
    };
    QStringList paths;
    std::vector<Read> results;
    std::atomic<int> done{0};
    std::atomic<bool> cancelled{false};
    QStringList skipped;    // folder items that are no measurement files
    QStringList refused;    // dropped items that gave nothing, each named with the reason
    // The items handed over, counted as SessionDrops::Drop::items counts them.
    int items = 0;
    bool summarise = false; // a drop: one message for every file
    // The run is full: the files after are not read, only named.
    std::atomic<bool> full{false};

    // The GUI thread's side: the files read are taken in order, a few in
    // each pass of the event loop, and each taken set is checked and placed
    // as the run would take it; the run gets them all at once at the end.
    std::size_t taken = 0;
    std::vector<std::shared_ptr<QVcolorList>> accepted;
    QStringList report;  // what was said, each line naming its file
    QStringList leftOut; // files the full run did not take
    bool readEnded = false;
    bool taking = false; // a file is being taken (its checks may ask the user)
    // A file's choice (a combined data set) is asked in turn: the files
    // after it wait for the answer.
    bool choosing = false;
    // What the read asks in turn is queued with this object, a child of
    // the pane: it goes with the read (its Cancel, its end, the window's
    // close) and with the pane.
    QPointer<QObject> turns;
};

// --- the busy indicator ------------------------------------------------------------------------

void ccG7runs::busy(bool on)
{
    if (on) {
        if (busyCount == 0) {
            ProgressWheel1()->show();
            textCalcCurves()->show();
            ProgressWheel1()->repaint();
            textCalcCurves()->repaint();
            // Out of the user's reach, without taking the focus from the
            // field the user is typing in, nor from the list itself.
            KeyboardFocus::setEnabledKeepingFocus(listMeasurements(), false);
        }
        ++busyCount;
        updateMeasButtons();
        setProperty("busy", true);
        return;
    }
    if (busyCount <= 0)
        return;
    if (busyCount == 1) {
        ProgressWheel1()->hide();
        textCalcCurves()->hide();
        // The focus stays where the user put it: the next key the user
        // types goes where the last one went.
        KeyboardFocus::setEnabledKeepingFocus(listMeasurements(), true);
    }
    --busyCount;
    setProperty("busy", busyCount > 0);
    updateMeasButtons();
}

void ccG7runs::updateMeasButtons()
{
    // The one place that decides the list's "+" and "-": held, and drawn
    // so, while the list is; "-" unavailable while no set is chosen.
    QVlistBox* list = listMeasurements();
    const bool hasRow = list && list->selectionModel()->hasSelection() && list->currentRow() >= 0;
    const bool held = busyCount > 0 || m_loading || windowReadsFiles();
    KeyboardFocus::setAvailable(buttonMeasPlus(), true, held);
    KeyboardFocus::setAvailable(buttonMeasMinus(), hasRow, held);
}

// --- the central refresh ------------------------------------------------------------------------

void ccG7runs::refreshMeasLists()
{
    measListsBusy = true;
    busy(true);
    // The run recalculates; its notices come back here, and are drawn at
    // once rather than at the next turn of the event loop.
    if (mySessionDoc && m_opened)
        mySessionDoc->calcAggregateCurve();
    m_redrawPending = true;
    m_setsPending = true;
    measListsBusy = false;
    flushPendingRedraw();
    busy(false);
}

void ccG7runs::rebuildMeasList()
{
    QVlistBox* list = listMeasurements();
    measListsBusy = true;
    const int selected = list->selectionModel()->hasSelection() ? list->currentRow() : -1;
    const int scrolled = list->verticalScrollBar()->value();
    {
        const QSignalBlocker block(list);
        list->setRowCount(0);
        if (mySessionDoc) {
            for (const auto& set : mySessionDoc->measLists) {
                const int row = list->addRow(QString(), {set->name});
                QTableWidgetItem* check = list->item(row, 0);
                check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
                check->setCheckState(set->selected ? Qt::Checked : Qt::Unchecked);
                check->setData(kSetRole, QVariant::fromValue(set));
                list->item(row, 1)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                list->item(row, 1)->setToolTip(set->name);
            }
        }
    }
    refreshMeasLists_colorize();
    // The rows are in the run's order again.
    m_setsSorted = false;
    measListsBusy = false;
    // The run's selected set stays selected wherever its row is; after a
    // removal, the row that took the removed row's place is selected.
    int keep = -1;
    const std::shared_ptr<QVcolorList> chosen = mySessionDoc ? mySessionDoc->selectedMeas : nullptr;
    for (int row = 0; chosen && row < list->rowCount(); ++row)
        if (setOfRow(list, row) == chosen)
            keep = row;
    if (keep < 0)
        keep = selected >= 0 && selected < list->rowCount() ? selected : -1;
    {
        const QSignalBlocker block(list);
        list->clearSelection();
        if (keep >= 0)
            list->selectRow(keep);
        else
            list->setCurrentItem(nullptr);
    }
    list->verticalScrollBar()->setValue(scrolled);
    listMeasurements_Change();
    if (keep < 0)
        textMeasSelect()->clear();
}

void ccG7runs::refreshMeasLists_colorize()
{
    const double warning = REALEasyPrefs::GetPrefDouble(u"MeasurementWarning", 2.5);
    const double critical = REALEasyPrefs::GetPrefDouble(u"MeasurementCritical", 5);
    QVlistBox* list = listMeasurements();
    const QSignalBlocker block(list);
    for (int row = 0; row < list->rowCount(); ++row) {
        const std::shared_ptr<QVcolorList> set = setOfRow(list, row);
        QTableWidgetItem* cell = list->item(row, 1);
        if (!set || !cell)
            continue;
        const double avg = set->comp2Avg_avgDE;
        QColor colour(255, 200, 200);
        if (avg < warning)
            colour = QColor(255, 255, 255);
        else if (avg < critical)
            colour = QColor(255, 255, 200);
        cell->setData(kColourRole, colour);
    }
    list->viewport()->update();
}

bool ccG7runs::listMeasurements_CellBackgroundPaint(QPainter& g, const QRect& cell, int row, int column)
{
    Q_UNUSED(column);
    QVlistBox* list = listMeasurements();
    if (row < 0 || row >= list->rowCount())
        return false;
    const QTableWidgetItem* colourCell = list->item(row, 1);
    const QVariant colour = colourCell ? colourCell->data(kColourRole) : QVariant();
    if (colour.isValid())
        g.fillRect(cell, colour.value<QColor>());
    return false;
}

bool ccG7runs::listMeasurements_CompareRows(int row1, int row2, int column, int& result)
{
    if (column != 0)
        return false;
    QVlistBox* list = listMeasurements();
    const bool a = list->item(row1, 0) && list->item(row1, 0)->checkState() == Qt::Checked;
    const bool b = list->item(row2, 0) && list->item(row2, 0)->checkState() == Qt::Checked;
    result = a == b ? 0 : (a ? 1 : -1);
    return true;
}

void ccG7runs::sortMeasList(int column)
{
    QVlistBox* list = listMeasurements();
    if (measListsBusy || list->rowCount() < 2)
        return;
    m_sortDescending = column == m_sortColumn ? !m_sortDescending : false;
    m_sortColumn = column;
    applySetsOrder();
}

void ccG7runs::applySetsOrder()
{
    QVlistBox* list = listMeasurements();
    const int column = m_sortColumn;
    if (column < 0 || column >= list->columnCount())
        return;
    m_setsSorted = true;
    if (list->rowCount() < 2)
        return;
    const bool wasBusy = measListsBusy;
    std::vector<int> order(static_cast<std::size_t>(list->rowCount()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        int result = 0;
        if (!listMeasurements_CompareRows(a, b, column, result))
            result =
                QString::localeAwareCompare(list->item(a, column)->text(), list->item(b, column)->text());
        return m_sortDescending ? result > 0 : result < 0;
    });
    // The rows move whole, with their sets, check boxes and colours.
    const std::shared_ptr<QVcolorList> selected =
        list->selectionModel()->hasSelection() ? setOfRow(list, list->currentRow()) : nullptr;
    std::vector<QList<QTableWidgetItem*>> rows;
    for (int row : order) {
        QList<QTableWidgetItem*> cells;
        for (int c = 0; c < list->columnCount(); ++c)
            cells.append(list->item(row, c)->clone());
        rows.push_back(cells);
    }
    const QSignalBlocker block(list);
    measListsBusy = true;
    for (int row = 0; row < int(rows.size()); ++row)
        for (int c = 0; c < list->columnCount(); ++c)
            list->setItem(row, c, rows[std::size_t(row)][c]);
    list->clearSelection();
    for (int row = 0; row < list->rowCount(); ++row)
        if (selected && setOfRow(list, row) == selected)
            list->selectRow(row);
    measListsBusy = wasBusy;
}

// --- opening -------------------------------------------------------------------------------------

void ccG7runs::listMeasurements_Open()
{
    QVlistBox* list = listMeasurements();
    // Column 0 holds the check boxes; files and folders may be dropped.
    list->viewport()->setAcceptDrops(true);
    // The prompt lies over the list's body; a press or a drop there reaches
    // the list below it.
    const int header = list->horizontalHeader()->height();
    const QRect designList = designRect(list);
    const QRect body(designList.x(), designList.y() + header, designList.width(),
                     designList.height() - header);
    m_paneRects.insert(ccOverLay1(), body);
    m_layout->add(ccOverLay1(), body, EdgeLayout::LockLeft | EdgeLayout::LockTop | EdgeLayout::LockBottom);
    updateMeasButtons();
}

void ccG7runs::textMeasSelect_Open()
{
    textMeasSelect()->clear();
}

void ccG7runs::ccOverLay1_Open()
{
    ccOverLay1()->SetTextSize(20);
    ccOverLay1()->SetText(QStringLiteral("click to\rload\rmeasurement\rfiles"));
}

// --- selection -----------------------------------------------------------------------------------

void ccG7runs::listMeasurements_Change()
{
    QVlistBox* list = listMeasurements();
    const bool hasRow = list->selectionModel()->hasSelection() && list->currentRow() >= 0;
    if (!measListsBusy && mySessionDoc) {
        if (!hasRow) {
            if (mySessionDoc->selectedMeas) {
                mySessionDoc->selectedMeas.reset();
                refreshGraphs(true);
            }
        } else {
            const std::shared_ptr<QVcolorList> set = setOfRow(list, list->currentRow());
            if (set && set != mySessionDoc->selectedMeas) {
                mySessionDoc->selectedMeas = set;
                refreshGraphs(true);
            }
        }
        showSelectedSetLabel();
    }
    updateMeasButtons();
    ccOverLay1()->setVisible(list->rowCount() == 0);
}

void ccG7runs::showSelectedSetLabel()
{
    // The selected set's spread changes with the other sets of the run.
    const std::shared_ptr<QVcolorList> set = mySessionDoc ? mySessionDoc->selectedMeas : nullptr;
    if (!set) {
        textMeasSelect()->clear();
        return;
    }
    textMeasSelect()->setText(QStringLiteral("Average dE:") + NumberText::format(set->comp2Avg_avgDE, u"##.0#") +
                              QStringLiteral("/ Max dE:") + NumberText::format(set->comp2Avg_maxDE, u"##.0#"));
}

// --- including and excluding -----------------------------------------------------------------

void ccG7runs::listMeasurements_CellAction(int row, int column)
{
    if (column != 0 || !mySessionDoc)
        return;
    QVlistBox* list = listMeasurements();
    const std::shared_ptr<QVcolorList> set = setOfRow(list, row);
    if (!set)
        return;
    const bool included = list->item(row, 0)->checkState() == Qt::Checked;
    busy(true);
    // The run recalculates and marks the session changed; the rows keep
    // their order and the selection its label, only the colours change.
    ccAnalyzeColorTool()->dirtyTests();
    m_keepRows = true;
    mySessionDoc->setMeasurementIncluded(set, included);
    flushPendingRedraw();
    m_keepRows = false;
    ccAnalyzeColorTool()->refreshCurrentTest();
    busy(false);
}

// --- keys and presses ------------------------------------------------------------------------------

bool ccG7runs::listMeasurements_KeyDown(int key)
{
    QVlistBox* list = listMeasurements();
    const int selected = list->selectionModel()->hasSelection() ? list->currentRow() : -1;
    switch (key) {
    case 8:
        ccAnalyzeColorTool()->dirtyTests();
        removeMeasFile();
        return true;
    case 30:
        if (selected == 0) {
            if (wTonvale2* window = myCurveWindow())
                window->handlePanelChange(30);
            return true;
        }
        return false;
    case 31:
        if (selected == list->rowCount() - 1) {
            if (wTonvale2* window = myCurveWindow())
                window->handlePanelChange(31);
            return true;
        }
        return false;
    case 28:
    case 29:
    case -28:
    case -29:
        // The list has no columns to step through: left and right change
        // the pane's tabs, as everywhere in the window.
        if (wTonvale2* window = myCurveWindow())
            window->handlePanelChange(key);
        else
            handlePaneChange(key);
        return true;
    default:
        return false;
    }
}

bool ccG7runs::listMeasurements_MouseDown(int x, int y)
{
    Q_UNUSED(x);
    Q_UNUSED(y);
    if (listMeasurements()->rowCount() == 0)
        openMeasurementFile();
    return false;
}

void ccG7runs::buttonMeasPlus_Action()
{
    openMeasurementFile();
}

void ccG7runs::buttonMeasMinus_Action()
{
    removeMeasFile();
}

bool ccG7runs::_EditClear_Action()
{
    removeMeasFile();
    return true;
}

// --- adding --------------------------------------------------------------------------------------

bool ccG7runs::windowReadsFiles() const
{
    const wTonvale2* w = myCurveWindow();
    return m_loading || (w && w->readingFiles());
}

void ccG7runs::openMeasurementFile()
{
    if (windowReadsFiles() || busyCount > 0)
        return;
    if (const FileChooser chooser = currentFileChooser()) {
        addChosenMeasurementFile(chooser(this));
        return;
    }
    // In its turn, within this pane's window and going with it.
    FileDialogs::openFileInTurn(this, nullptr, QStringLiteral("Open Measurement File"),
                                QStringLiteral("Measurement files (*.txt *.TXT *.cgats *.it8);;All files (*)"),
                                [this](const QString& chosen) {
                                    const QtUserMessages::SpeakingFor speaking(this);
                                    // A read begun meanwhile keeps the run.
                                    if (!windowReadsFiles() && busyCount == 0)
                                        addChosenMeasurementFile(chosen);
                                });
}

void ccG7runs::addChosenMeasurementFile(const QString& chosen)
{
    // A name is one of the file system, whatever its first character.
    const QString path = FileChecks::fileSystemPath(chosen);
    if (!path.isEmpty()) {
        ccAnalyzeColorTool()->dirtyTests();
        auto files = std::make_shared<PendingFiles>();
        files->paths = {path};
        files->items = 1;
        startLoading(files);
    }
    ccOverLay1()->setVisible(listMeasurements()->rowCount() == 0);
}

void ccG7runs::listMeasurements_DropObject(const QMimeData& item, int action)
{
    Q_UNUSED(action);
    QStringList paths;
    for (const QUrl& url : item.urls())
        if (const QString path = FileChecks::localFile(url); !path.isEmpty())
            paths.append(path);
    if (paths.isEmpty())
        return;
    if (QWidget* w = window()) {
        w->raise();
        w->activateWindow();
    }
    // What the drop says is this pane's, and goes with it.
    const QtUserMessages::SpeakingFor speaking(this);
    addMeasurementFiles(paths);
}

void ccG7runs::addMeasurementFiles(const QStringList& paths)
{
    if (!mySessionDoc || paths.isEmpty())
        return;
    if (windowReadsFiles()) {
        // One drop at a time in a window: its Cancel gives up that drop as
        // a whole, and a second one queued behind it, or read into another
        // run beside it, would be given up or kept without the user seeing
        // which. Said once the platform's drag has ended.
        const wTonvale2* w = myCurveWindow();
        const std::shared_ptr<cSessionDocCurve> reading = m_loading || !w ? nullptr : w->readingRun();
        QStringList names;
        for (const QString& path : paths)
            names.append(QFileInfo(path).fileName());
        const QString who =
            reading ? QStringLiteral("The run \"%1\"").arg(reading->name) : QStringLiteral("The run");
        const QString text = who +
                             QStringLiteral(" is still adding the measurement files dropped before. Drop these "
                                            "again once it has finished; they were not added: ") +
                             names.join(QStringLiteral(", "));
        QMetaObject::invokeMethod(
            this,
            [this, text] {
                const QtUserMessages::SpeakingFor speaking(this);
                UserMessages::show(text, UserMessages::Kind::Caution);
            },
            Qt::QueuedConnection);
        return;
    }
    addSortedDrop(SessionDrops::sortRunDrop(paths));
}

void ccG7runs::addSortedDrop(const SessionDrops::Drop& drop)
{
    if (!mySessionDoc)
        return;
    if (drop.files.isEmpty()) {
        const QtUserMessages::SpeakingFor speaking(this);
        UserMessages::show(SessionDrops::nothingToReadMessage(drop), UserMessages::Kind::Caution);
        return;
    }
    auto files = std::make_shared<PendingFiles>();
    files->summarise = true;
    files->paths = drop.files;
    files->skipped = drop.leftAlone;
    files->refused = drop.refused;
    files->items = drop.items();
    ccAnalyzeColorTool()->dirtyTests();
    startLoading(files);
}

void ccG7runs::startLoading(const std::shared_ptr<PendingFiles>& files)
{
    m_loading = true;
    busy(true);
    // The window's commands wait for the files (isReadingFiles), also
    // those given by their keys, which find the menus as they stand now.
    MenuBarCurve::refreshAll();
    if (wTonvale2* w = myCurveWindow())
        w->runFilesReadingChanged();
    files->results.resize(static_cast<std::size_t>(files->paths.size()));
    qint64 bytes = 0;
    for (const QString& p : files->paths)
        bytes += QFileInfo(p).size();
    // Many files or a big one: the progress window tells the user what is
    // happening while the reader works off the GUI thread, and its Cancel
    // gives up on them.
    QPointer<wDocOpenProgress> progress;
    if (files->paths.size() > 1 || bytes > kLargeFile) {
        progress = new wDocOpenProgress(window());
        progress->setAttribute(Qt::WA_DeleteOnClose);
        // It only shows how far the read is: the files are read off this
        // thread and the window's commands wait for them. A modal window
        // would block the session window, whose close box Qt then ignores
        // without a word; a close ends the read instead (stopReading).
        progress->setWindowModality(Qt::NonModal);
        progress->setWindowTitle(QStringLiteral("Opening File..."));
        progress->textHeading()->setText(QStringLiteral("Reading measurement files"));
        progress->setMax(int(files->paths.size()));
        progress->textProgress()->setText(QFileInfo(files->paths.front()).fileName());
        connect(progress->addCancelButton(), &QPushButton::clicked, this, [this] { cancelLoading(); });
        progress->show();
    }
    m_readingProgress = progress.data();
    m_reading = files;
    g_runPaneReaders.fetch_add(1);
    m_reader.reset(QThread::create([files, before = beforeReadingFile] {
        for (std::size_t i = 0; i < files->results.size() && !files->cancelled.load(); ++i) {
            if (before)
                before(int(i));
            PendingFiles::Read& r = files->results[i];
            r.path = files->paths[qsizetype(i)];
            if (files->full.load()) {
                files->done.fetch_add(1);
                continue;
            }
            auto set = std::make_shared<QVcolorList>();
            QString error;
            if (set->readFile(r.path, &error)) {
                // What taking it costs by its readings is done here, not on
                // the window's thread.
                set->prepareColourSpreads();
                r.set = std::move(set);
            }
            else
                r.error = error.isEmpty() ? QStringLiteral("The file could not be read.") : error;
            files->done.fetch_add(1);
        }
        g_runPaneReaders.fetch_sub(1);
    }));
    // The files read are taken while the others are read.
    auto* ticker = new QTimer(this);
    ticker->setInterval(50);
    connect(ticker, &QTimer::timeout, this, [this, files] {
        if (m_reading == files)
            takeReadSets();
    });
    ticker->start();
    m_readTicker = ticker;
    connect(m_reader.get(), &QThread::finished, this, [this, files, ticker] {
        ticker->deleteLater();
        m_reader->wait();
        m_reader.reset();
        files->readEnded = true;
        takeReadSets();
    });
    m_reader->start();
}

int ccG7runs::readersRunning()
{
    return g_runPaneReaders.load();
}

void ccG7runs::stopReading()
{
    if (m_reading) {
        m_reading->cancelled.store(true);
        // A choice it asks goes with it, unanswered.
        delete m_reading->turns.data();
    }
    if (m_reader) {
        // Nothing of the read reaches this pane any more, whenever it ends.
        disconnect(m_reader.get(), nullptr, this, nullptr);
        // A file on a share that stopped answering can hold the reader for
        // good: the pane waits within a bound, then leaves the reader to end
        // by itself. It holds only its own files; its thread object goes
        // once it has ended (readersRunning counts it until then).
        if (!WorkerThreads::endWithin(m_reader, stopReadingWithinMs))
            App::debugLog(QStringLiteral("a read of measurement files did not end in time; it is left to end"));
    }
    m_reading.reset();
    // The read's ticker, and its end or the next group of sets posted to
    // this pane, go now.
    if (m_readTicker)
        m_readTicker->deleteLater();
    if (m_takeTimer)
        m_takeTimer->stop();
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    if (m_readingProgress)
        m_readingProgress->close();
}

void ccG7runs::cancelLoading()
{
    if (!m_loading || !m_reading)
        return;
    // Given up as a whole: the run never saw any of the files, and nothing
    // is said about them.
    stopReading();
    m_loading = false;
    busy(false);
    MenuBarCurve::refreshAll();
    if (wTonvale2* w = myCurveWindow())
        w->runFilesReadingChanged();
    ccOverLay1()->setVisible(listMeasurements()->rowCount() == 0);
    emit filesLoaded(0);
}

QString ccG7runs::giveUpReading(GiveUp why)
{
    if (!m_loading || !m_reading)
        return {};
    const int handed = m_reading->items;
    const QString run = mySessionDoc ? mySessionDoc->name : QString();
    cancelLoading();
    if (why == GiveUp::RunRemoved)
        return QStringLiteral("Removing the run \"%1\" stopped the reading of measurement files into it: ").arg(run) +
               SessionDrops::addedLine(0, handed);
    return QStringLiteral("Closing the window stopped the reading of measurement files into the run \"%1\": ")
               .arg(run) +
           SessionDrops::addedLine(0, handed) + QStringLiteral(" Drop them again to add them.");
}

void ccG7runs::takeReadSets()
{
    const std::shared_ptr<PendingFiles> files = m_reading;
    // A file's checks that ask the user let the event loop run: the files
    // read meanwhile are taken after it, in order. A file whose choice is
    // asked in turn: after its answer.
    if (!files || files->taking || files->choosing)
        return;
    const QPointer<ccG7runs> alive(this);
    QElapsedTimer pass;
    pass.start();
    int handled = 0;
    const bool single =
        files->results.size() == 1 && files->skipped.isEmpty() && files->refused.isEmpty();
    while (files->taken < std::size_t(files->done.load())) {
        if (!mySessionDoc) {
            files->taken = files->results.size();
            break;
        }
        if (handled >= kSetsPerPass || (handled > 0 && pass.elapsed() >= kMillisecondsPerPass)) {
            // The next group in a later pass, once the window has done what
            // it has to meanwhile (paint, input, a Cancel): a timer of no
            // interval waits for the events posted before it.
            if (!m_takeTimer) {
                m_takeTimer = new QTimer(this);
                m_takeTimer->setSingleShot(true);
                m_takeTimer->setInterval(0);
                connect(m_takeTimer, &QTimer::timeout, this, [this] { takeReadSets(); });
            }
            m_takeTimer->start();
            break;
        }
        PendingFiles::Read& r = files->results[files->taken];
        ++files->taken;
        ++handled;
        const QString name = QFileInfo(r.path).fileName();
        // Every file is taken up to the run's own limit; once the run is
        // full the files after are no longer read, and each is named in one
        // line for all of them.
        if (files->full.load() || !mySessionDoc->setsFit(qsizetype(files->accepted.size()) + 1)) {
            files->full.store(true);
            if (single)
                files->report.append(
                    cSessionDocRoot::namedAfterFile(name, cSessionDocRoot::tooManySetsMessage()));
            else
                files->leftOut.append(name);
            r.set.reset();
            continue;
        }
        if (!r.set) {
            files->report.append(cSessionDocRoot::namedAfterFile(name, r.error));
            continue;
        }
        // What the run says about the file is told with the file's name,
        // once: a text that names it already is told as it is.
        files->taking = true;
        SetTaken taken = takeSet(*mySessionDoc, r.set, std::nullopt);
        if (!alive)
            return;
        files->taking = false;
        // Cancelled, or the pane let go of the files, while the user was asked.
        if (m_reading != files)
            return;
        if (taken.asked) {
            askCombinedTargetChoice(files, std::move(r.set), name, *taken.asked);
            if (!alive || m_reading != files)
                return;
            // Answered at once (a chooser that asks no one) or later.
            if (files->choosing)
                return;
            continue;
        }
        r.set.reset();
        for (const QString& line : std::as_const(taken.said))
            files->report.append(cSessionDocRoot::namedAfterFile(name, line));
        if (taken.accepted)
            files->accepted.push_back(std::move(taken.accepted));
    }
    if (m_readingProgress) {
        auto* progress = static_cast<wDocOpenProgress*>(m_readingProgress.data());
        if (files->readEnded)
            progress->textHeading()->setText(QStringLiteral("Adding measurement sets"));
        const std::size_t at = files->readEnded ? files->taken : std::size_t(files->done.load());
        progress->ProgressBar1()->setValue(int(at));
        if (at < files->results.size())
            progress->textProgress()->setText(QFileInfo(files->paths[qsizetype(at)]).fileName());
    }
    if (files->readEnded && files->taken >= files->results.size())
        finishLoading(*files);
}

void ccG7runs::askCombinedTargetChoice(const std::shared_ptr<PendingFiles>& files,
                                       std::shared_ptr<QVcolorList> set, const QString& name,
                                       const cSinglaneExtraction& asked)
{
    iSinglaneExtractChooser* chooser = SessionViews::current().singlaneChooser();
    if (!chooser)
        return;
    if (!files->turns)
        files->turns = new QObject(this);
    files->choosing = true;
    // Answered before the call returns (a chooser that asks no one), the
    // pass under way goes on with the next file.
    auto asking = std::make_shared<bool>(true);
    // The answer never comes once the read has gone (the owner of its turns
    // with it) or the pane.
    chooser->chooseSinglaneInTurn(
        asked, files->turns, this, [this, files, set, name, asking](iSinglaneExtractChooser::Choice choice) {
            const bool later = !*asking;
            files->choosing = false;
            if (m_reading != files || !mySessionDoc)
                return;
            const SetTaken taken = takeSet(*mySessionDoc, set, choice);
            for (const QString& line : taken.said)
                files->report.append(cSessionDocRoot::namedAfterFile(name, line));
            if (taken.accepted)
                files->accepted.push_back(taken.accepted);
            // The read goes on from the answer, in a pass of its own.
            if (later)
                QMetaObject::invokeMethod(
                    this,
                    [this, files] {
                        if (m_reading == files)
                            takeReadSets();
                    },
                    Qt::QueuedConnection);
        });
    *asking = false;
}

void ccG7runs::finishLoading(PendingFiles& files)
{
    m_reading.reset();
    delete files.turns.data();
    if (m_readingProgress)
        m_readingProgress->close();
    int added = 0;
    QStringList report = files.refused + files.report;
    if (mySessionDoc && !files.accepted.empty()) {
        // Every set in one change: one recalculation, its notices. What the
        // recalculation says names the sets itself.
        const HeldUserMessages held;
        added = mySessionDoc->appendMeasurementSets(files.accepted);
        report += held.texts();
    }
    const int noRoom = int(files.leftOut.size()) + int(files.accepted.size()) - added;
    const bool single = files.results.size() == 1 && files.skipped.isEmpty() && files.refused.isEmpty();
    m_loading = false;
    busy(false);
    MenuBarCurve::refreshAll();
    if (wTonvale2* w = myCurveWindow())
        w->runFilesReadingChanged();
    flushPendingRedraw();
    ccOverLay1()->setVisible(listMeasurements()->rowCount() == 0);
    // Other files in a dropped folder (pictures, notes) are no problem to
    // report, unless they were all there was.
    if (added == 0 && !files.skipped.isEmpty())
        report.append(QStringLiteral("Not measurement files, left alone: ") +
                      files.skipped.join(QStringLiteral(", ")));
    if (noRoom > 0) {
        QString line = QStringLiteral("%1 files were not added. ").arg(noRoom) + cSessionDocRoot::tooManySetsMessage();
        if (!files.leftOut.isEmpty())
            line += QStringLiteral("\nNot added: ") + files.leftOut.join(QStringLiteral(", "));
        report.append(line);
    }
    if (!report.isEmpty()) {
        QString text;
        if (single)
            text = report.join(u'\n');
        else
            text = SessionDrops::addedLine(added, files.items) + QStringLiteral("\n\n") + report.join(u'\n');
        // The read's, and so the pane's: it goes with the window.
        const QtUserMessages::SpeakingFor speaking(this);
        UserMessages::show(text, added > 0 ? UserMessages::Kind::Caution : UserMessages::Kind::Stop);
    }
    emit filesLoaded(added);
}

// --- removing ---------------------------------------------------------------------------------------

void ccG7runs::removeMeasFile()
{
    QVlistBox* list = listMeasurements();
    const int row = list->selectionModel()->hasSelection() ? list->currentRow() : -1;
    if (row >= 0 && mySessionDoc && !m_loading) {
        UserMessages::Question q;
        q.text = QStringLiteral("Permanently delete the measurement set from this session?");
        q.detail =
            QStringLiteral("Uncheck the set in the list to remove it from calculations and retain it in "
                           "the session file. ");
        q.yesText = QStringLiteral("Delete");
        q.noText = QStringLiteral("Cancel");
        q.withCancel = false;
        // Asked in turn, the pane's: the set goes once the user agrees, if
        // the pane, its run and the set in it are still there then and no
        // read has begun.
        const QPointer<ccG7runs> self(this);
        const std::weak_ptr<cSessionDocCurve> run = mySessionDoc;
        const std::weak_ptr<QVcolorList> named = setOfRow(list, row);
        // Asked only while the set is still the run's, and once however
        // often Remove is pressed meanwhile.
        q.stillMatters = [self, run, named] {
            const auto doc = run.lock();
            const auto set = named.lock();
            return self && doc && set && self->mySessionDoc == doc &&
                   std::find(doc->measLists.begin(), doc->measLists.end(), set) != doc->measLists.end();
        };
        q.about = QStringLiteral("remove set %1").arg(quintptr(named.lock().get()));
        UserMessages::current().askInTurn(q, this, [self, run, named](UserMessages::Answer answer) {
            const std::shared_ptr<cSessionDocCurve> doc = run.lock();
            const std::shared_ptr<QVcolorList> set = named.lock();
            if (!self || answer != UserMessages::Answer::Yes || !doc || self->mySessionDoc != doc || !set ||
                self->m_loading)
                return;
            if (std::find(doc->measLists.begin(), doc->measLists.end(), set) != doc->measLists.end()) {
                self->busy(true);
                doc->removeMeasurementList(set);
                self->flushPendingRedraw();
                self->busy(false);
            }
            self->ccOverLay1()->setVisible(self->listMeasurements()->rowCount() == 0);
        });
    }
    ccOverLay1()->setVisible(list->rowCount() == 0);
}

// --- the list's own events --------------------------------------------------------------------------

bool ccG7runs::listEvent(QObject* watched, QEvent* event)
{
    QVlistBox* list = listMeasurements();
    if (!list)
        return false;
    if (watched == list->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            // Also while the pane reads files: the drop is refused with a
            // word then, never passed to the window beneath.
            if (drag->mimeData()->hasUrls()) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            listMeasurements_DropObject(*drop->mimeData(), int(drop->dropAction()));
            return true;
        }
        case QEvent::MouseButtonPress: {
            const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
            return listMeasurements_MouseDown(p.x(), p.y());
        }
        default:
            return false;
        }
    }
    if (watched == list && event->type() == QEvent::KeyPress)
        return listMeasurements_KeyDown(keyCodeOf(static_cast<QKeyEvent*>(event)));
    return false;
}

// --- the delta-E thresholds ----------------------------------------------------------------------

void ccG7runs::refreshDEprefs()
{
    // The window has had the run recalculate; the thresholds colour the rows
    // and size the aims of the comparison graph.
    refreshMeasLists_colorize();
    refreshGraphs(false);
}

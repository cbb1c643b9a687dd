// SPDX-License-Identifier: GPL-3.0-or-later
// The foundation's windows on the offscreen platform: the save-before-close
// sheet answering a document's close, the long-task progress dialog, window
// placement on real screens, printed control rectangles and the widget
// helpers.
#include "foundation/DocumentDialogs.h"
#include "foundation/LongTask.h"
#include "foundation/cDocument.h"
#include "support/FullDisk.h"
#include "support/RecordingUserMessages.h"
#include "support/SteppedTaskClock.h"
#include "support/TestMain.h"
#include "support/TestWait.h"
#include "ui/foundation/FoundationDialogs.h"
#include "ui/foundation/LongTaskProgressDialog.h"
#include "ui/foundation/PrintLayout.h"
#include "ui/foundation/QtDocumentDialogs.h"
#include "ui/foundation/WidgetWorks.h"
#include "ui/foundation/WindowPlacement.h"
#include "ui/foundation/iQVcontrol.h"
#include "ui/foundation/wDialogCloseSaving.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <functional>
#include <optional>

namespace {

// A document whose save succeeds or not, counting its saves.
class ClosingDocument final : public cDocument
{
public:
    // Whether a save clears the dirty flag; set to false, a save leaves the document dirty.
    bool saveSucceeds = true;
    // Counts every call to saveMyDocument, whether it succeeds or not.
    int saves = 0;

protected:
    // A failed save leaves the document dirty, which the "save fails" row expects to keep it open.
    void saveMyDocument() override
    {
        ++saves;
        if (saveSucceeds)
            setDirty(false);
    }
};

// Returns the first visible top-level widget of type T, or null when none is shown.
template <typename T> T* visibleTopLevel()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
            return t;
    }
    return nullptr;
}

// Runs `act` on the save-before-close sheet once it is shown.
void whenSheetShows(const std::function<void(wDialogCloseSaving*)>& act)
{
    // Polls every 5 ms. The first time the sheet is visible it stops and schedules its own
    // deletion before acting, so act runs once.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        if (auto* sheet = visibleTopLevel<wDialogCloseSaving>()) {
            poll->stop();
            poll->deleteLater();
            act(sheet);
        }
    });
    poll->start(5);
}

// Asks the document whether it may close, in turn as a window does, and
// waits for its decision: whether it stays open (none within the bound).
std::optional<bool> keptOpen(cDocument& doc)
{
    // The result lives in a shared pointer, so a callback that fires after this function returns
    // still writes to live storage.
    auto kept = std::make_shared<std::optional<bool>>();
    doc.cancelCloseInTurn([kept](bool keepOpen) { *kept = keepOpen; });
    (void)QTest::qWaitFor([kept] { return kept->has_value(); }, TestWait::kHungMs);
    return *kept;
}

// A real widget that also implements the print interface, with empty print and update, so the
// print sizing has a geometry to measure.
class PrintableButton final : public QPushButton, public iQVcontrol
{
public:
    using QPushButton::QPushButton;
    void printQV(QPainter&, const QVrect&) override {}
    void updateQV() override {}
};

// A control with no widget behind it; the print sizing gives it an all-zero rectangle.
class NotAWidget final : public iQVcontrol
{
public:
    void printQV(QPainter&, const QVrect&) override {}
    void updateQV() override {}
};

} // namespace

class SaveBeforeCloseTest : public QObject
{
    Q_OBJECT
private slots:
    void layoutAndTexts()
    {
        wDialogCloseSaving sheet;
        // The sheet keeps a fixed 470 by 125 size, and Save keeps a fixed place within it.
        QCOMPARE(sheet.size(), QSize(470, 125));
        QCOMPARE(sheet.findChild<QLabel*>(QStringLiteral("StaticText1"))->text(),
                 QStringLiteral("Do you want to save changes before closing?"));
        QCOMPARE(sheet.findChild<QLabel*>(QStringLiteral("StaticText2"))->text(),
                 QStringLiteral("If you don't save, your changes will be lost."));
        QCOMPARE(sheet.buttonDontSave()->text(), QStringLiteral("Don't Save"));
        QCOMPARE(sheet.buttonCancel()->text(), QStringLiteral("Cancel"));
        QCOMPARE(sheet.buttonSave()->text(), QStringLiteral("Save"));
        QVERIFY(sheet.buttonSave()->isDefault());
        QCOMPARE(sheet.buttonSave()->geometry(), QRect(370, 89, 80, 20));
        // The selection is empty until a button is chosen.
        QVERIFY(sheet.selection().isEmpty());

        // With a document: the title and the question name it.
        wDialogCloseSaving named(nullptr, QStringLiteral("Tonvale2 Session: press 4"));
        QCOMPARE(named.windowTitle(), QStringLiteral("Tonvale2 Session: press 4"));
        QCOMPARE(named.findChild<QLabel*>(QStringLiteral("StaticText1"))->text(),
                 QStringLiteral("Do you want to save the changes to \"Tonvale2 Session: press 4\" before closing?"));
    }

    void answers_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("saveSucceeds");
        QTest::addColumn<bool>("keepsOpen");
        QTest::addColumn<int>("saves");
        // Return and Enter count as Save even when Don't Save has the focus (one save). Ctrl+D and
        // Ctrl+Shift+D count as Don't Save. Closing the window counts as Cancel.
        QTest::newRow("Save") << "save" << true << false << 1;
        QTest::newRow("Save, but the save fails") << "save" << false << true << 1;
        QTest::newRow("Don't Save") << "dontsave" << true << false << 0;
        QTest::newRow("Cancel") << "cancel" << true << true << 0;
        QTest::newRow("window closed without a choice") << "close" << true << true << 0;
        QTest::newRow("Return on the focused Don't Save") << "return" << true << false << 1;
        QTest::newRow("Enter") << "enter" << true << false << 1;
        QTest::newRow("Ctrl+D") << "ctrl+d" << true << false << 0;
        QTest::newRow("Ctrl+Shift+D") << "ctrl+shift+d" << true << false << 0;
    }

    void answers()
    {
        QFETCH(QString, action);
        QFETCH(bool, saveSucceeds);
        QFETCH(bool, keepsOpen);
        QFETCH(int, saves);

        QtDocumentDialogs dialogs;
        ScopedDocumentDialogs scope(dialogs);
        QWidget window;
        // "[*]" is Qt's place-holder for the modified mark. The question must name doc.name, not
        // this title.
        window.setWindowTitle(QStringLiteral("Tonvale2 Session: Job[*]"));
        window.resize(600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ClosingDocument doc;
        doc.myWindow = &window;
        doc.name = QStringLiteral("untitled session 1");
        doc.saveSucceeds = saveSucceeds;
        // Only a dirty document asks before closing; a clean one would close without the sheet.
        doc.setDirty(true);

        QPointer<wDialogCloseSaving> seen;
        bool withinWindow = false;
        QString question;
        QPoint centre;
        // The action runs from the poll timer inside keptOpen's wait, while the sheet is up.
        whenSheetShows([&](wDialogCloseSaving* sheet) {
            seen = sheet;
            // The sheet must belong to the document's window and block only that window.
            withinWindow = sheet->parentWidget() == &window && sheet->windowModality() == Qt::WindowModal;
            question = sheet->findChild<QLabel*>(QStringLiteral("StaticText1"))->text();
            centre = sheet->frameGeometry().center();
            if (action == u"save")
                QTest::mouseClick(sheet->buttonSave(), Qt::LeftButton);
            else if (action == u"dontsave")
                QTest::mouseClick(sheet->buttonDontSave(), Qt::LeftButton);
            else if (action == u"cancel")
                QTest::mouseClick(sheet->buttonCancel(), Qt::LeftButton);
            else if (action == u"close")
                sheet->close();
            else if (action == u"return")
                QTest::keyClick(sheet->buttonDontSave(), Qt::Key_Return);
            else if (action == u"enter")
                QTest::keyClick(sheet, Qt::Key_Enter);
            else if (action == u"ctrl+d")
                QTest::keyClick(sheet, Qt::Key_D, Qt::ControlModifier);
            else if (action == u"ctrl+shift+d")
                QTest::keyClick(sheet, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        });
        QCOMPARE(keptOpen(doc), std::optional<bool>(keepsOpen));
        QCOMPARE(doc.saves, saves);
        QVERIFY(withinWindow);
        // The question names the session as the user knows it, and stands
        // over its window.
        QCOMPARE(question, QStringLiteral("Do you want to save the changes to \"untitled session 1\" before closing?"));
        QVERIFY2(window.frameGeometry().contains(centre),
                 qPrintable(QStringLiteral("the question's centre %1,%2").arg(centre.x()).arg(centre.y())));
        // After the answer the sheet is hidden or already deleted.
        QVERIFY(!seen || !seen->isVisible());
    }

    void escapeAndPlainDChooseNothing()
    {
        QtDocumentDialogs dialogs;
        ScopedDocumentDialogs scope(dialogs);
        ClosingDocument doc;
        doc.setDirty(true);
        // The sentinel stays if the sheet never shows, so an empty selection proves the keys ran.
        QString afterKeys = QStringLiteral("<not reached>");
        bool stillOpen = false;
        whenSheetShows([&](wDialogCloseSaving* sheet) {
            // Neither Escape nor a plain D may close the sheet or record a choice; Cancel is then
            // clicked to end the close.
            QTest::keyClick(sheet, Qt::Key_Escape);
            QTest::keyClick(sheet, Qt::Key_D);
            stillOpen = sheet->isVisible();
            afterKeys = sheet->selection();
            sheet->buttonCancel()->click();
        });
        QCOMPARE(keptOpen(doc), std::optional<bool>(true));
        QVERIFY(stillOpen);
        QCOMPARE(afterKeys, QString());
        QCOMPARE(doc.saves, 0);
    }

    void eachButtonRecordsItsWord()
    {
        const struct
        {
            // A pointer to the sheet's button getter, so one loop tries all three buttons.
            QPushButton* (wDialogCloseSaving::*button)() const;
            const char* word;
        } buttons[] = {{&wDialogCloseSaving::buttonSave, "save"},
                       {&wDialogCloseSaving::buttonDontSave, "don't save"},
                       {&wDialogCloseSaving::buttonCancel, "cancel"}};
        for (const auto& b : buttons) {
            wDialogCloseSaving sheet;
            sheet.show();
            (sheet.*b.button)()->click();
            QCOMPARE(sheet.selection(), QString::fromUtf8(b.word));
            QVERIFY(!sheet.isVisible());
        }
    }

    void pageSettingsTravelAsText()
    {
        QPageLayout chosen(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 20, 30, 40),
                           QPageLayout::Point);
        // The layout is saved as text and read back over different defaults, so each restored
        // field must come from the text.
        const QString text = QtDocumentDialogs::pageSettingsText(chosen);
        const QPageLayout defaults(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(5, 5, 5, 5),
                                   QPageLayout::Point);
        const QPageLayout back = QtDocumentDialogs::pageLayoutFromText(text, defaults);
        QCOMPARE(back.pageSize().id(), QPageSize::A4);
        QCOMPARE(back.orientation(), QPageLayout::Landscape);
        QCOMPARE(back.margins(QPageLayout::Point), QMarginsF(10, 20, 30, 40));

        const QPageLayout custom(QPageSize(QSizeF(300, 500), QPageSize::Point), QPageLayout::Portrait,
                                 QMarginsF(0, 0, 0, 0));
        const QPageLayout customBack =
            QtDocumentDialogs::pageLayoutFromText(QtDocumentDialogs::pageSettingsText(custom), defaults);
        QCOMPARE(customBack.pageSize().size(QPageSize::Point), QSizeF(300, 500));

        // Unknown size ids, short margin lists, bad numbers and stray parts fall back to the
        // defaults.
        const QPageLayout garbled = QtDocumentDialogs::pageLayoutFromText(
            QStringLiteral("pageSize=99999;marginsPoints=1,2;pagePoints=-5,nan;junk"), defaults);
        QCOMPARE(garbled.pageSize().id(), QPageSize::Letter);
        QCOMPARE(garbled.margins(QPageLayout::Point), QMarginsF(5, 5, 5, 5));
    }
};

class LongTaskDialogTest : public QObject
{
    Q_OBJECT
private slots:
    // The delay runs on a clock the test moves: the work ends before it has
    // passed however slow the machine, and the delay passing afterwards
    // shows nothing.
    void shortWorkNeverShowsTheDialog()
    {
        FoundationDialogs installed;
        // The stepped clock stands in for the task's delay timing until the scope ends, so time
        // moves only when the test advances it.
        SteppedTaskClock clock;
        const ScopedTaskClock clockScope(clock);
        LongTask task;
        task.setDelayMilliseconds(300);
        task.setWork([](LongTask& t) { t.setTaskDescription(QStringLiteral("quick")); });
        QVERIFY(task.Run());
        // 299 ms is one short of the 300 ms delay, so the work must finish before the dialog is
        // due.
        clock.advance(299);
        QTRY_VERIFY(task.Finished());
        // The last millisecond reaches the delay only after the work has finished, so no dialog
        // may appear.
        clock.advance(1);
        QCoreApplication::processEvents();
        QVERIFY(!visibleTopLevel<LongTaskProgressDialog>());
        // A dialog let go is deleted on the next pass of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // After the deferred deletions are run, no progress dialog may remain anywhere, hidden or
        // shown.
        const auto left = QApplication::allWidgets();
        for (QWidget* w : left)
            QVERIFY2(!qobject_cast<LongTaskProgressDialog*>(w), "the run's dialog is closed and gone");
    }

    void longWorkShowsItWithinTheWindowAndCancelStopsIt()
    {
        FoundationDialogs installed;
        QWidget window;
        window.resize(600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        LongTask task;
        task.setMyWindow(&window);
        // A 30 ms delay lets the dialog appear while the work below is still looping.
        task.setDelayMilliseconds(30);
        // The counter is atomic, since the abort handler and the test's read may run on different
        // threads.
        std::atomic<int> aborts{0};
        task.setWork([](LongTask& t) {
            t.setTaskDescription(QStringLiteral("Uploading Proof.txt..."));
            t.setTaskMaximum(50);
            t.setTaskProgress(25);
            t.setTaskInfo(QStringLiteral("25 of 50 bytes"));
            QElapsedTimer limit;
            limit.start();
            // The work loops until cancelled, checking for cancel every millisecond, and gives up
            // at the hung bound.
            while (limit.elapsed() < TestWait::kHungMs) {
                t.CheckCancel();
                QThread::msleep(1);
            }
        });
        task.setUserAbortHandler([&](LongTask&) { ++aborts; });
        // A user's cancel must not be reported as a failure.
        QSignalSpy failed(&task, &LongTask::failed);
        QVERIFY(task.Run());

        QPointer<LongTaskProgressDialog> dialog;
        // The dialog is found as a child of the task's window, not as a top level.
        QTRY_VERIFY((dialog = window.findChild<LongTaskProgressDialog*>()) && dialog->isVisible());
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Progress"));
        // Progress is reported from the running work, so the value is waited for rather than read
        // once.
        QTRY_COMPARE(dialog->progressBar()->value(), 25);
        QCOMPARE(dialog->progressBar()->maximum(), 50);
        QCOMPARE(dialog->message()->text(), QStringLiteral("Uploading Proof.txt..."));
        QCOMPARE(dialog->info()->text(), QStringLiteral("25 of 50 bytes"));
        QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("Cancel"));

        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QVERIFY(task.UserCancelled());
        QTRY_VERIFY(task.Finished());
        QCOMPARE(aborts.load(), 1);
        QCOMPARE(failed.count(), 0);
        // Once the task finishes, the dialog has been deleted, so the guarded pointer is null.
        QVERIFY(dialog.isNull());
    }

    void escapeIsCancel()
    {
        FoundationDialogs installed;
        LongTask task;
        task.setWork([](LongTask& t) {
            QElapsedTimer limit;
            limit.start();
            while (limit.elapsed() < TestWait::kHungMs) {
                t.CheckCancel();
                QThread::msleep(1);
            }
        });
        QVERIFY(task.Run());
        // With no window set, the dialog is looked for among the top-level widgets.
        LongTaskProgressDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = visibleTopLevel<LongTaskProgressDialog>()));
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(task.Finished());
        QVERIFY(task.UserCancelled());
    }
};

class PlacementAndPrintingTest : public QObject
{
    Q_OBJECT
private slots:
    // Print to File, as the print dialog leaves the printer: a whole PDF on
    // a disk with room; on a full disk (the write seam, and a real full file
    // system where one can be mounted) the file that was there stays whole,
    // a new name gets no file, nothing is left beside them, and the message
    // names the file, its folder and the system's reason.
    void printingToAFileKeepsTheFileThereOnAFullDisk()
    {
        RecordingUserMessages messages;
        ScopedUserMessages scope(messages);
        // A second page is drawn only on a paged device, such as the PDF printer.
        const auto printPages = [](QPainter* painter) {
            painter->drawText(QPointF(50, 50), QStringLiteral("Guide, page 1"));
            if (auto* paged = dynamic_cast<QPagedPaintDevice*>(painter->device())) {
                paged->newPage();
                painter->drawText(QPointF(50, 50), QStringLiteral("Guide, page 2"));
            }
        };
        const auto bytesOf = [](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        // ".filler" is left out of the listing, so only files the print made or kept are counted.
        const auto entries = [](const QString& folder) {
            QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
            names.removeAll(QStringLiteral(".filler"));
            return names;
        };
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);

        QTemporaryDir dir;
        const QString guide = dir.filePath(QStringLiteral("guide.pdf"));
        printer.setOutputFileName(guide);
        // The first print, on a disk with room, must give a complete PDF and no message.
        QVERIFY(QtDocumentDialogs::printOn(printer, printPages));
        const QByteArray whole = bytesOf(guide);
        QVERIFY(whole.startsWith("%PDF-"));
        QVERIFY(whole.trimmed().endsWith("%%EOF"));
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("guide.pdf")});
        QVERIFY(messages.messages().isEmpty());

        const QByteArray old("%PDF-1.4\n% the guide printed before\n%%EOF\n");
        bool realDiskTried = false;
        // The first pass fakes a full disk through the write seam. The second uses a real filled
        // tmpfs and is skipped when none can be mounted.
        for (const bool realDisk : {false, true}) {
            std::optional<FullTmpfs> tmpfs;
            std::optional<ScopedFullDisk> seam;
            QString folder = dir.filePath(QStringLiteral("seam"));
            if (realDisk) {
                tmpfs.emplace();
                if (!tmpfs->ok())
                    continue;
                folder = tmpfs->path();
                realDiskTried = true;
            }
            QVERIFY(QDir().mkpath(folder));
            // A known old guide is placed first, so the pass can check it survives a failed print.
            const QString kept = folder + QStringLiteral("/guide.pdf");
            {
                QFile f(kept);
                QVERIFY(f.open(QIODevice::WriteOnly) && f.write(old) == old.size());
            }
            // Either the real tmpfs is filled or the write seam is installed, so every write that
            // follows runs out of space.
            if (tmpfs)
                QVERIFY(tmpfs->fill());
            else
                seam.emplace(0);
            // An existing name and a new name must fail alike, each with a message naming the
            // file, its folder and the system's reason.
            for (const QString& name : {QStringLiteral("guide.pdf"), QStringLiteral("new guide.pdf")}) {
                messages.clear();
                printer.setOutputFileName(folder + u'/' + name);
                QVERIFY(!QtDocumentDialogs::printOn(printer, printPages));
                QCOMPARE(messages.messageTexts(),
                         QStringList{QStringLiteral("The document could not be printed to a file.\nCannot write \"") +
                                     name + QStringLiteral("\" (in ") + QDir::toNativeSeparators(folder) +
                                     QStringLiteral("): No space left on device")});
            }
            // The old file keeps its bytes, and no partial or temporary file is left beside it.
            QCOMPARE(bytesOf(kept), old);
            QCOMPARE(entries(folder), QStringList{QStringLiteral("guide.pdf")});
        }
        if (!realDiskTried)
            QSKIP("mounting a tmpfs needs root: the guide was printed through the write seam only");
    }

    void lostWindowComesBackToTheFirstScreen()
    {
        QScreen* first = QGuiApplication::screens().first();
        QWidget window;
        // The window starts 5000 pixels beyond the first screen's bottom-right corner.
        window.setGeometry(first->geometry().right() + 5000, first->geometry().bottom() + 5000, 300, 200);
        ensureWindowOnscreen(&window);
        // A lost window moves to 40,40 from the first screen's top-left and keeps its 300 by 200
        // size.
        QCOMPARE(window.geometry(), QRect(first->geometry().topLeft() + QPoint(40, 40), QSize(300, 200)));
        QCOMPARE(onWhichScreenNum(&window), 0);
        QCOMPARE(onWhichScreen(&window), first);
        QVERIFY(WindowWorks::winIsIn(&window, first));

        // A window already on the screen is left where it is.
        window.setGeometry(first->geometry().topLeft().x() + 100, first->geometry().topLeft().y() + 100, 300,
                           200);
        ensureWindowOnscreen(&window);
        QCOMPARE(window.geometry().topLeft(), first->geometry().topLeft() + QPoint(100, 100));
    }

    void controlsStretchOverThePage()
    {
        QWidget window;
        window.resize(500, 400);
        auto* container = new QWidget(&window);
        container->setGeometry(10, 10, 200, 200);
        auto* button = new PrintableButton(QStringLiteral("Export"), container);
        // The container sits at 10,10, so the button's 40,10 is 50,20 in the window.
        button->setGeometry(40, 10, 100, 40); // (50, 20) in the window

        QImage page(1000, 800, QImage::Format_RGB32);
        // The 1000 by 800 page is twice the 500 by 400 window, so the button's 50,20 to 150,60
        // becomes 100,40 to 300,120.
        const QVrect r = printing::calcPrintSizing(*button, page);
        QCOMPARE(r.x1, 100.0);
        QCOMPARE(r.y1, 40.0);
        QCOMPARE(r.x2, 300.0);
        QCOMPARE(r.y2, 120.0);
        const QVrect viaInterface = printing::calcPrintSizingQVi(*button, page);
        QCOMPARE(viaInterface.x2, 300.0);
        // A control that is not a widget gets an all-zero rectangle.
        const QVrect none = printing::calcPrintSizingQVi(NotAWidget(), page);
        QCOMPARE(none.x2, 0.0);

        // The control's own rectangle is in unscaled window coordinates: x1 is 50 and y2 is 20+40.
        const QVrect canvas = QVrectOfControl(*button);
        QCOMPARE(canvas.x1, 50.0);
        QCOMPARE(canvas.y2, 60.0);
        const QVrect surface = QVrectOfSurface(page);
        QCOMPARE(surface.x2, 1000.0);
        QCOMPARE(surface.y2, 800.0);
    }
};

class WidgetWorksTest : public QObject
{
    Q_OBJECT
private slots:
    void listBoxTagsAndBorders()
    {
        QTableWidget list(0, 3);
        // listCount0 gives the last row index: -1 for no rows, 1 for two rows.
        QCOMPARE(listBoxWorks::listCount0(list), -1);
        list.setRowCount(2);
        QCOMPARE(listBoxWorks::listCount0(list), 1);
        // The border widths are stored in every cell of the row under their own roles.
        listBoxWorks::rowBorderBottom(list, 1, 3);
        listBoxWorks::rowBorderTop(list, 1, 2);
        for (int column = 0; column < 3; ++column) {
            QCOMPARE(list.item(1, column)->data(listBoxWorks::BorderBottomRole).toInt(), 3);
            QCOMPARE(list.item(1, column)->data(listBoxWorks::BorderTopRole).toInt(), 2);
        }
        listBoxWorks::setRowBackground(list, 0, QColor(255, 0, 0));
        listBoxWorks::setCellBackground(list, 0, 0, QColor(0, 0, 255));
        QCOMPARE(list.item(0, 0)->data(listBoxWorks::CellTagRole).value<QColor>(), QColor(0, 0, 255));
        // A row past the end is ignored; no rows are added.
        listBoxWorks::setCellBackground(list, 9, 0, QColor(1, 2, 3)); // no such row: nothing
        QCOMPARE(list.rowCount(), 2);
    }

    void popupRowsAreAlteredInPlace()
    {
        QComboBox menu;
        QCOMPARE(popupMenuWorks::lastRow(menu), -1);
        menu.addItems({QStringLiteral("A20"), QStringLiteral("B30"), QStringLiteral("C40")});
        menu.setCurrentIndex(1);
        // Changing a row's text keeps the current index, so the shown item changes in place.
        popupMenuWorks::alter(menu, 1, QStringLiteral("B30*"));
        QCOMPARE(menu.currentIndex(), 1);
        QCOMPARE(menu.currentText(), QStringLiteral("B30*"));
        popupMenuWorks::alter(menu, 0, QStringLiteral("A20*"));
        QCOMPARE(menu.currentIndex(), 1);
        QCOMPARE(menu.itemText(0), QStringLiteral("A20*"));
        // Index 3 is past the last row, so nothing is added or changed.
        popupMenuWorks::alter(menu, 3, QStringLiteral("D"));
        QCOMPARE(menu.count(), 3);
        QCOMPARE(popupMenuWorks::lastRow(menu), 2);
    }

    void picturesScaleFillAndMask()
    {
        QImage picture(200, 100, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QImage surface(100, 100, QImage::Format_RGB32);
        surface.fill(Qt::white);
        {
            QPainter g(&surface);
            // Scaling keeps the aspect: the 200 by 100 picture fills the top 100 by 50 of the
            // square surface, leaving the bottom half white.
            CanvasWorks::drawPicture2Scale(g, picture);
        }
        QCOMPARE(surface.pixelColor(50, 25), QColor(Qt::red));
        QCOMPARE(surface.pixelColor(99, 49), QColor(Qt::red));
        QCOMPARE(surface.pixelColor(50, 75), QColor(Qt::white));
        {
            QPainter g(&surface);
            // Filling stretches the picture over the whole surface, so the lower half turns red
            // too.
            CanvasWorks::drawPicture2Fill(g, picture);
        }
        QCOMPARE(surface.pixelColor(50, 75), QColor(Qt::red));
        {
            QPainter g(&surface);
            g.setPen(Qt::green);
            // The fill uses its own colour and leaves the painter's pen as it was.
            graphicsWorks::fillWithColor(g, QColor(0, 0, 255));
            QCOMPARE(g.pen().color(), QColor(Qt::green));
        }
        QCOMPARE(surface.pixelColor(0, 0), QColor(0, 0, 255));

        QImage mask(2, 1, QImage::Format_Grayscale8);
        mask.setPixel(0, 0, 0);
        mask.setPixelColor(1, 0, QColor(255, 255, 255));
        QImage two(2, 1, QImage::Format_RGB32);
        two.fill(Qt::red);
        // Where the mask is black the result stays opaque (alpha 255); where it is white the
        // result is transparent (alpha 0).
        const QImage masked = pictureWorks::picAndMask(two, mask);
        QCOMPARE(qAlpha(masked.pixel(0, 0)), 255);
        QCOMPARE(qAlpha(masked.pixel(1, 0)), 0);
    }

    void pictureTempFileIsAJpeg()
    {
        QImage picture(20, 10, QImage::Format_ARGB32);
        picture.fill(Qt::blue);
        const QString path = pictureWorks::asTempFile(picture);
        QVERIFY(!path.isEmpty());
        // The scope guard removes the temporary file however the test ends.
        const auto removeIt = qScopeGuard([&path] { QFile::remove(path); });
        const QString name = QFileInfo(path).fileName();
        QVERIFY(name.startsWith(QStringLiteral("img")));
        QVERIFY(name.endsWith(QStringLiteral(".jpg")));
        QImageReader reader(path);
        // The file is read back by content as a JPEG of the picture's 20 by 10 size.
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), QSize(20, 10));
    }
};

// Each class runs as its own test object under the project's test main.
TONVALE_QTEST(SaveBeforeCloseTest);
TONVALE_QTEST(LongTaskDialogTest);
TONVALE_QTEST(PlacementAndPrintingTest);
TONVALE_QTEST(WidgetWorksTest);

#include "FoundationDialogs_test.moc"

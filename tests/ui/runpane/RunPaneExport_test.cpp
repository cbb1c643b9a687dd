// SPDX-License-Identifier: GPL-3.0-or-later
// The run pane's curve export, press matching, notes and reports: what the
// user does in the pane reaches the run through its operations, the export
// goes through the save dialog to the run's writers, and what is saved
// comes back when the session is opened again.
#include "color/Curve.h"
#include "measurement/QVcolorList.h"
#include "session/RunCurveExport.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/RecordingUserMessages.h"
#include "support/TestMain.h"
#include "ui/controls/QVpopupMenu.h"
#include "ui/controls/QVpushbutton.h"
#include "ui/foundation/QtUserMessages.h"
#include "ui/foundation/SaveDialogs.h"
#include "ui/pressmatch/ccMarovel.h"
#include "ui/pressmatch/wSourceCurves.h"
#include "ui/runpane/ccG7runs.h"
#include "ui/session/wTonvale2.h"
#include "support/SessionWindowViews.h"
#include "support/TestWait.h"
#include "ui/shell/MenuBarCurve.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Drives a ccG7runs pane inside a real session window to check curve export, press matching,
// source curves, report lookups and run notes. AnsweringSaveDialogs stands in for the save dialog:
// it records each requested kind and suggested name, and answers with a path in a chosen folder or
// with a cancel. RecordingUserMessages catches what the pane tells the user. openWith builds a
// session, adds sample sheets, calculates the run and returns its pane. saveAndReopen writes the
// session to the scratch folder and opens it again, so saved state can be compared with what was
// edited. init installs the views, messages, dialogs and run pane maker, and cleanup marks the
// sessions clean and closes windows before removing those scopes in reverse order.
QString qs(const char* text)
{
    return QString::fromUtf8(text);
}

using sessionwindowtest::sample;

using sessionwindowtest::PaneViews;

class AnsweringSaveDialogs final : public SaveDialogs
{
public:
    // When set, the answer is this folder joined with the suggested name, so each file lands under
    // the name the pane proposed.
    QString folder; // empty: cancel
    // The kind name and suggested name of every request, in order. Tests read the last entries, or
    // compare the counts to see whether a dialog was asked for at all.
    QStringList kinds;
    QStringList proposed;
    // The parent widget is ignored.
    QString chooseSaveFile(QWidget*, const Kind& kind, const QString& suggestedName) override
    {
        kinds.append(kind.name);
        proposed.append(suggestedName);
        return folder.isEmpty() ? QString() : QDir(folder).filePath(suggestedName);
    }
};

// Reads the whole file, or returns an empty array when the file cannot be opened, so a missing
// file compares unequal to any non-empty reference.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each private slot runs as one test, with init before it and cleanup after it. The helpers above
// the slots build sessions that stay alive in m_sessions until cleanup.
class RunPaneExportTest : public QObject
{
    Q_OBJECT

private:
    // Receives each session window as it opens, as last, and holds saveAs, which saveAndReopen
    // sets before every save.
    PaneViews m_views;
    AnsweringSaveDialogs m_dialogs;
    RecordingUserMessages m_messages;
    std::unique_ptr<ScopedSessionViews> m_scopedViews;
    std::unique_ptr<ScopedUserMessages> m_scopedMessages;
    std::unique_ptr<ScopedSaveDialogs> m_scopedDialogs;
    // Keeps every session the test made alive, so cleanup can mark each one clean before its
    // window is closed.
    std::vector<std::shared_ptr<cSuperSessionDoc>> m_sessions;
    // One scratch folder shared by all tests in this object; QTemporaryDir removes it when the
    // object is destroyed.
    QTemporaryDir m_scratch;

    // Saves the session under `fileName` in the scratch folder, closes its
    // window and opens the file again; nullptr when either step fails.
    std::shared_ptr<cSuperSessionDoc> saveAndReopen(const std::shared_ptr<cSuperSessionDoc>& session,
                                                    const QString& fileName)
    {
        // The same path is first placed in m_views before the save and then opened again.
        m_views.saveAs = m_scratch.filePath(fileName);
        if (!session->saveSessionDocument())
            return nullptr;
        // The old window is closed before the file is opened, so that m_views.last names the
        // reopened session's window, which paneOf relies on.
        m_views.last->close();
        auto reopened = cSuperSessionDoc::openSessionFile(m_views.saveAs);
        // A reopened session joins m_sessions so cleanup handles it like the others.
        if (reopened)
            m_sessions.push_back(reopened);
        return reopened;
    }

    // Shows the newest window, selects pane 3 and returns the pane of the session's first run. The
    // cast is not checked; it relies on the run pane maker installed in init. flushPendingRedraw
    // brings the controls up to date with the run before the caller checks them.
    ccG7runs& paneOf(const std::shared_ptr<cSuperSessionDoc>& session)
    {
        wTonvale2* window = m_views.last;
        window->show();
        window->selectPane(3);
        auto* pane = dynamic_cast<ccG7runs*>(window->runPane(session->mySessRunDocs.front().get()).get());
        pane->flushPendingRedraw();
        return *pane;
    }

    // A session window showing its first run's pane, with the given sheets
    // added and the run calculated.
    ccG7runs& openWith(const QList<int>& sheets)
    {
        // Every session opened here is kept in m_sessions, so its window stays m_views.last until
        // the next one opens.
        auto session = cSuperSessionDoc::create();
        m_sessions.push_back(session);
        session->display();
        const auto run = session->mySessRunDocs.front();
        for (int sheet : sheets)
            run->addMeasurementFile(sample(sheet));
        // The run's stored point set, as the control-point pop-up gives it.
        run->selectOutputCurveSet(run->options().outputCurveSet);
        run->calcAggregateCurve();
        // The session is marked clean so that later dirty checks see only what the test itself
        // does.
        session->setDirty(false);
        ccG7runs& pane = paneOf(session);
        // Called once the run has been calculated, so the export button reflects the curves the
        // run now has.
        pane.updateExportButton();
        return pane;
    }

private slots:
    void init()
    {
        m_scopedViews = std::make_unique<ScopedSessionViews>(m_views);
        m_scopedMessages = std::make_unique<ScopedUserMessages>(m_messages);
        // A fresh answerer for each test: an empty folder, so any dialog cancels, and empty
        // records of kinds and names.
        m_dialogs = AnsweringSaveDialogs();
        m_scopedDialogs = std::make_unique<ScopedSaveDialogs>(m_dialogs);
        m_messages.clear();
        m_views.saveAs.clear();
        wTonvale2::setRunPaneMaker(&ccG7runs::make);
    }
    void cleanup()
    {
        // Each session is marked clean first, then the newest window is closed, along with any
        // wSourceCurves window left open. The scopes are removed in the reverse order of init.
        for (const auto& session : m_sessions)
            session->setDirty(false);
        if (m_views.last)
            m_views.last->close();
        m_sessions.clear();
        if (wSourceCurves* window = wSourceCurves::existing())
            window->close();
        m_scopedDialogs.reset();
        m_scopedMessages.reset();
        m_scopedViews.reset();
    }

    void exportAndReportButtonsFollowTheRunAndTheChosenForm()
    {
        ccG7runs& empty = openWith({});
        QVERIFY(empty.RadioExportFile()->isChecked());
        // Row 1 is the default file format, which the construction test shows as "CGATS".
        QCOMPARE(empty.PopupExportFormat()->currentIndex(), 1);
        QVERIFY(empty.PopupExportFormat()->isEnabled());
        for (QPushButton* b : {empty.buttonExport(), empty.buttonPressReport(), empty.buttonPrintRunReport()})
            QVERIFY(!b->isEnabled());
        // No message and no modal dialog either.
        empty.printRunReport(); // without averages: nothing at all
        QVERIFY(m_messages.messages().isEmpty());
        QVERIFY(!QApplication::activeModalWidget());

        ccG7runs& pane = openWith({1});
        QVERIFY(pane.buttonExport()->isEnabled());
        QVERIFY(pane.buttonPressReport()->isEnabled() && pane.buttonPrintRunReport()->isEnabled());
        pane.PopupExportFormat()->setCurrentIndex(0); // "<select format>"
        QVERIFY(!pane.buttonExport()->isEnabled());
        QVERIFY(pane.buttonPressReport()->isEnabled());
        // The Photoshop curve and link forms need no format, so the pop-up is greyed out but keeps
        // row 0, and export is allowed. Back on the file form, the kept "<select format>" disables
        // export again until a row such as 6 is chosen.
        pane.RadioExportPScurve()->click();
        QVERIFY(!pane.PopupExportFormat()->isEnabled());
        QCOMPARE(pane.PopupExportFormat()->currentIndex(), 0); // kept while greyed
        QVERIFY(pane.buttonExport()->isEnabled());
        pane.RadioExportLink()->click();
        QVERIFY(pane.buttonExport()->isEnabled());
        pane.RadioExportFile()->click();
        QVERIFY(pane.PopupExportFormat()->isEnabled());
        QVERIFY(!pane.buttonExport()->isEnabled());
        pane.PopupExportFormat()->setCurrentIndex(6);
        QVERIFY(pane.buttonExport()->isEnabled());

        // Excluding the only set takes the curves away, and the buttons with
        // them; including it again brings them back.
        const auto set = pane.mySessionDoc->measLists.front();
        // Exclusion goes through the run document; the pane catches up only after
        // flushPendingRedraw.
        pane.mySessionDoc->setMeasurementIncluded(set, false);
        pane.flushPendingRedraw();
        for (QPushButton* b : {pane.buttonExport(), pane.buttonPressReport(), pane.buttonPrintRunReport()})
            QVERIFY(!b->isEnabled());
        pane.mySessionDoc->setMeasurementIncluded(set, true);
        pane.flushPendingRedraw();
        for (QPushButton* b : {pane.buttonExport(), pane.buttonPressReport(), pane.buttonPrintRunReport()})
            QVERIFY(b->isEnabled());

        // Press-matching output: no export, the reports stay.
        pane.PopupOutputCurves()->setCurrentIndex(12);
        // Row 12 is the last item of PopupOutputCurves, "Marovel Curves".
        QVERIFY(!pane.buttonExport()->isEnabled());
        QVERIFY(pane.buttonPressReport()->isEnabled() && pane.buttonPrintRunReport()->isEnabled());
    }

    void theExportButtonWritesEachFormUnderItsName()
    {
        ccG7runs& pane = openWith({1, 2});
        const auto run = pane.mySessionDoc;
        m_dialogs.folder = m_scratch.filePath(qs("exports"));
        QVERIFY(QDir().mkpath(m_dialogs.folder));
        const QString reference = m_scratch.filePath(qs("reference"));
        QVERIFY(QDir().mkpath(reference));

        // row is the PopupExportFormat index chosen with the file form, or -1 for forms that take
        // no format. kind and name are what the dialog must be asked for.
        struct Case
        {
            QRadioButton* radio;
            int row;
            const char* kind;
            const char* name;
        };
        const Case cases[] = {
            {pane.RadioExportFile(), 1, "TEXT", "untitled curves.txt"},
            {pane.RadioExportFile(), 2, "TED", "untitled curves.TED"},
            {pane.RadioExportFile(), 3, "folder", "untitled curve set"},
            {pane.RadioExportFile(), 5, "XML", "untitled curves.xml"},
            {pane.RadioExportPScurve(), -1, "acv", "untitled curves.acv"},
            {pane.RadioExportLink(), -1, "profile", "untitled link.icc"},
        };
        // Each case exports through the button. It then writes the same format directly with
        // RunCurveExport::write into the reference folder and compares the bytes. The folder case
        // writes a directory, so it is checked only through one of its files after the loop.
        for (const Case& c : cases) {
            c.radio->click();
            if (c.row >= 0)
                pane.PopupExportFormat()->setCurrentIndex(c.row);
            QVERIFY(pane.buttonExport()->isEnabled());
            pane.buttonExport()->click();
            QCOMPARE(m_dialogs.kinds.last(), qs(c.kind));
            QCOMPARE(m_dialogs.proposed.last(), qs(c.name));
            // The message must be a Note whose text contains the file name; on failure, the
            // message text is printed.
            QVERIFY2(m_messages.messages().last().kind == UserMessages::Kind::Note,
                     qPrintable(m_messages.messageTexts().last()));
            QVERIFY(m_messages.messageTexts().last().contains(qs(c.name)));
            if (qs(c.kind) == u"folder")
                continue;
            // The same bytes as the run's writer gives for that file.
            const auto format = c.row >= 0 ? RunCurveExport::formatForPopupIndex(c.row)->format
                                : c.radio == pane.RadioExportPScurve() ? RunCurveExport::Format::Photoshop
                                                                       : RunCurveExport::Format::DeviceLink;
            QVERIFY(RunCurveExport::write(*run, format, QDir(reference).filePath(qs(c.name))));
            // A profile's header carries the second it was made in.
            const auto undated = [](QByteArray bytes) {
                if (bytes.size() >= 36 && bytes.mid(36, 4) == "acsp")
                    bytes.replace(24, 12, QByteArray(12, '\0'));
                return bytes;
            };
            QCOMPARE(undated(bytesOf(QDir(m_dialogs.folder).filePath(qs(c.name)))),
                     undated(bytesOf(QDir(reference).filePath(qs(c.name)))));
        }
        // One of the files the folder form writes is named after the folder plus "Black".
        QVERIFY(QDir(m_dialogs.folder).exists(qs("untitled curve set/untitled curve set Black.txt")));

        // A cancelled dialog: nothing written, nothing said.
        m_messages.clear();
        // An empty folder makes the dialog answer with a cancel.
        m_dialogs.folder.clear();
        pane.buttonExport()->click();
        QVERIFY(m_messages.messages().isEmpty());

        // File > Export Measurement File: the selected set under its name,
        // and nothing without a selection. The pane carries the command out:
        // it reaches no other handler.
        m_dialogs.folder = m_scratch.path();
        // With no selected set, the command still reports true but asks for no file, so the count
        // of proposed names stays the same.
        run->selectedMeas.reset();
        const int asked = m_dialogs.proposed.size();
        QVERIFY(pane.menuAction(qs("FileExportMeasurementFile"), nullptr));
        QCOMPARE(m_dialogs.proposed.size(), asked);
        // The last set is selected. The dialog must be asked for TEXT with the set's name, and the
        // file lands directly in the scratch folder.
        run->selectedMeas = run->measLists.back();
        const QString setName = run->selectedMeas->name;
        QVERIFY(pane.menuAction(qs("FileExportMeasurementFile"), nullptr));
        QCOMPARE(m_dialogs.kinds.last(), qs("TEXT"));
        QCOMPARE(m_dialogs.proposed.last(), setName);
        QVERIFY(QFile::exists(m_scratch.filePath(setName)));

        // From the window's menu, with the focus in the run list: the pane
        // shown does the work.
        QFile::remove(m_scratch.filePath(setName));
        m_views.last->activateWindow();
        m_views.last->setFocus();
        MenuBarCurve::of(m_views.last)->dispatch(qs("FileExportMeasurementFile"), nullptr);
        QVERIFY(QFile::exists(m_scratch.filePath(setName)));
    }

    void anUnwritableFolderGivesTheWritersMessageAndNoFile()
    {
        ccG7runs& pane = openWith({1});
        // A plain file stands where the folder should be, so no path under it can be created.
        const QString notAFolder = m_scratch.filePath(qs("plain file"));
        {
            QFile f(notAFolder);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        m_dialogs.folder = notAFolder;
        pane.RadioExportPScurve()->click();
        pane.buttonExport()->click();
        // Exactly one message, a Stop, whose text equals the message the writer itself returns for
        // the same path. The plain file is left empty.
        QCOMPARE(m_messages.messages().size(), 1);
        QCOMPARE(m_messages.messages().front().kind, UserMessages::Kind::Stop);
        const ExportResult direct =
            RunCurveExport::write(*pane.mySessionDoc, RunCurveExport::Format::Photoshop,
                                  QDir(notAFolder).filePath(qs("untitled curves.acv")));
        QCOMPARE(m_messages.messageTexts().front(), direct.message);
        QCOMPARE(QFileInfo(notAFolder).size(), 0);
    }

    void pressMatchingCodesEditedInThePaneAreSavedAndMarkTheRunChanged()
    {
        ccG7runs& pane = openWith({1});
        const auto session = m_sessions.back();
        const auto run = pane.mySessionDoc;
        // A new run describes its codes as four A50 entries.
        QCOMPARE(run->marovelDoc()->marovelCodesDescription(), qs("A50, A50, A50, A50"));
        // Given a document, refreshMarovelText shows the codes label and the edit button; given
        // nullptr, it hides the label.
        pane.refreshMarovelText(run->marovelDoc());
        QCOMPARE(pane.textMarovelInput()->text(), qs("A50, A50, A50, A50"));
        QVERIFY(pane.textMarovelInput()->isVisibleTo(&pane) && pane.buttonEditMVinput()->isVisibleTo(&pane));
        pane.refreshMarovelText(nullptr);
        QVERIFY(!pane.textMarovelInput()->isVisibleTo(&pane));

        // The method pop-up opened on the run's method without a change.
        QCOMPARE(pane.PopupMarovelMethod()->currentIndex(), 1);

        pane.PopupOutputCurves()->setCurrentIndex(12); // "Marovel Curves"
        QVERIFY(run->marovelOutputActive);
        QVERIFY(pane.isShown(pane.ccMarovel1()));
        // At their designed tops on the page that scrolls them, which shows
        // with them and their tab.
        const auto* area = pane.findChild<QScrollArea*>(QStringLiteral("marovelArea"));
        QVERIFY(area && !area->isVisibleTo(&pane));
        pane.TabPanel1()->setCurrentIndex(ccG7runs::PageCreateCurves);
        QVERIFY(area->isVisibleTo(&pane));
        // With press matching chosen and the Create Curves page current, the editor sits at y 90
        // and the controls holder at y 240 in pane terms, instead of -1000 as built. 240 is also
        // the offset the construction test subtracts from the rows inside marovelControls.
        QCOMPARE(area->y() + pane.ccMarovel1()->mapTo(area->widget(), QPoint(0, 0)).y(), 90);
        QCOMPARE(area->y() + pane.marovelControls()->mapTo(area->widget(), QPoint(0, 0)).y(), 240);
        // The whole export group is disabled while press matching is the output.
        QVERIFY(!pane.GroupBox_Export()->isEnabled());
        const QString matched = run->marovelCodesDescription();
        ccMarovel* editor = pane.ccMarovel1();
        QCOMPARE(editor->mySessDoc(), run);
        QVERIFY(editor->numericPopup(0)->currentText().endsWith(u'*'));
        session->setDirty(false);

        // An edit: the final curves follow and the run is changed.
        const double before = run->CgrayCurvePts->lookup(128);
        // Row 50 when the pop-up is at 0, otherwise row 0, so the value always changes.
        const int row = editor->numericPopup(0)->currentIndex() == 0 ? 50 : 0; // "20" or "70"
        editor->numericPopup(0)->setListIndex(row, true);
        QVERIFY(run->marovelCodesDescription() != matched);
        // The gray curve value at input 128 must move by more than 1 after the edit.
        QVERIFY(std::abs(run->CgrayCurvePts->lookup(128) - before) > 1);
        QVERIFY(session->dirty());
        // Row 6 of the third alpha pop-up puts a G into the description.
        editor->alphaPopup(2)->setListIndex(6, true);
        const QString edited = run->marovelCodesDescription();
        QVERIFY(edited.contains(qs("G")));

        // The method is the run's too.
        session->setDirty(false);
        // The method pop-up writes the run's marovelOutMatchMethod and marks the session dirty.
        pane.PopupMarovelMethod()->setListIndex(0, true);
        QCOMPARE(run->options().marovelOutMatchMethod, 0);
        QVERIFY(session->dirty());
        // A new match replaces the hand-edited codes; edit them again.
        editor->numericPopup(0)->setListIndex(row, true);
        editor->alphaPopup(2)->setListIndex(6, true);
        const QString saved = run->marovelCodesDescription();

        // The reopened pane must show the saved codes, the saved method and the alpha choice, and
        // opening it must leave the session clean.
        const auto reopened = saveAndReopen(session, qs("codes.sess2"));
        QVERIFY(reopened);
        ccG7runs& again = paneOf(reopened);
        const auto back = again.mySessionDoc;
        QCOMPARE(back->marovelCodesDescription(), saved);
        QCOMPARE(back->options().marovelOutMatchMethod, 0);
        QCOMPARE(again.PopupMarovelMethod()->currentIndex(), 0);
        QCOMPARE(again.ccMarovel1()->alphaPopup(2)->currentIndex(), 6);
        QVERIFY(!reopened->dirty());
    }

    void theSourceCurvesWindowChangesTheRunsSourceOnlyWhenACodeChanged()
    {
        ccG7runs& pane = openWith({1});
        const auto session = m_sessions.back();
        const auto run = pane.mySessionDoc;
        session->setDirty(false);

        // Dismissed without a change: nothing happens.
        // The window takes its turn and the pane goes on once it is
        // dismissed.
        QTimer::singleShot(0, this, [] { wSourceCurves::existing()->okButton()->click(); });
        pane.buttonEditMVinput_Action();
        QTRY_VERIFY_WITH_TIMEOUT(!QtUserMessages::anyTurns(), TestWait::kHungMs);
        // With no code changed, the run gets no source curve document and the session stays clean.
        QVERIFY(!run->mySourceCurveDoc);
        QVERIFY(!session->dirty());

        // A code changed, the window left by its close box: applied as by OK.
        const double before = run->KgrayCurvePts->lookup(128);
        // The fourth numeric pop-up is set to the row encodeNumeric gives for 62, so the
        // description ends with A62, as checked below.
        QTimer::singleShot(0, this, [] {
            wSourceCurves* window = wSourceCurves::existing();
            window->ccMarovel1()->numericPopup(3)->setListIndex(ccMarovel::encodeNumeric(62), true);
            window->close();
        });
        pane.buttonEditMVinput_Action();
        QTRY_VERIFY_WITH_TIMEOUT(!QtUserMessages::anyTurns(), TestWait::kHungMs);
        QVERIFY(run->hasMarovelSource());
        QCOMPARE(run->marovelDoc()->marovelCodesDescription(), qs("A50, A50, A50, A62"));
        QCOMPARE(pane.textMarovelInput()->text(), qs("A50, A50, A50, A62"));
        QVERIFY(pane.buttonEditMVinput()->isVisibleTo(&pane));
        QVERIFY(std::abs(run->KgrayCurvePts->lookup(128) - before) > 1);
        QVERIFY(session->dirty());

        // Read back: the run is based on the codes, and its pane says so.
        const auto reopened = saveAndReopen(session, qs("source.sess2"));
        QVERIFY(reopened);
        ccG7runs& again = paneOf(reopened);
        QVERIFY(again.mySessionDoc->hasMarovelSource());
        QCOMPARE(again.textMarovelInput()->text(), qs("A50, A50, A50, A62"));
        QVERIFY(again.textMarovelInput()->isVisibleTo(&again) &&
                again.buttonEditMVinput()->isVisibleTo(&again));
        // After reopening, the based-on pop-up shows "Marovel Curves...".
        QCOMPARE(again.popupBasedOn()->currentText(), qs("Marovel Curves..."));
        QVERIFY(!reopened->dirty());
    }

    // processReportFields answers a crv: command with the run's data, or with "unknown command".
    // lookupNPDCcompare returns -1000.0 when it has nothing for the named patch.
    void theReportLookupsAnswerForThePanesRun()
    {
        ccG7runs& pane = openWith({1});
        const auto run = pane.mySessionDoc;
        QCOMPARE(pane.processReportFields(qs("crv:runName")), run->name);
        QCOMPARE(pane.processReportFields(qs("crv:noSuchCommand")), qs("unknown command"));
        QVERIFY(!pane.reportOutputCurveSet().isEmpty());
        // A G7 run has aims for its gray patches; a made-up patch has none.
        QVERIFY(pane.lookupNPDCcompare(qs("CMY"), qs("HC"), qs("dL")) != -1000.0);
        QCOMPARE(pane.lookupNPDCcompare(qs("CMY"), qs("nowhere"), qs("dL")), -1000.0);
    }

    void notesAreTheRunsAndComeBackAfterSaving()
    {
        ccG7runs& pane = openWith({1});
        const auto session = m_sessions.back();
        const auto run = pane.mySessionDoc;
        // The session's notes are separate from the run's. Setting them directly leaves the
        // session clean and the run's notes field empty.
        session->noteAdditionals = qs("job notes");
        QVERIFY(pane.EditField1()->toPlainText().isEmpty());
        QVERIFY(!session->dirty());
        // Typing and then deleting one character leaves the run's notes empty, yet still marks the
        // session dirty.
        QTest::keyClicks(pane.EditField1(), qs("x"));
        QTest::keyClick(pane.EditField1(), Qt::Key_Backspace);
        QVERIFY(run->noteAdditionals.isEmpty());
        QVERIFY(session->dirty()); // typing and deleting is an edit
        // Text set in the field reaches the run's noteAdditionals at once.
        pane.EditField1()->setPlainText(qs("Plate set 12\nnew blanket"));
        QCOMPARE(run->noteAdditionals, qs("Plate set 12\nnew blanket"));

        const auto reopened = saveAndReopen(session, qs("notes.sess2"));
        QVERIFY(reopened);
        ccG7runs& again = paneOf(reopened);
        QCOMPARE(again.EditField1()->toPlainText(), qs("Plate set 12\nnew blanket"));
        // The session's own notes come back separately from the run's notes.
        QCOMPARE(reopened->noteAdditionals, qs("job notes"));
        QVERIFY(!reopened->dirty());

        // Edit > Delete while typing the notes removes no measurement set.
        again.TabPanel1()->setCurrentIndex(ccG7runs::PageRunNotes);
        again.window()->activateWindow();
        again.EditField1()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(again.EditField1()));
        const std::size_t sets = again.mySessionDoc->measLists.size();
        // A set is selected whenever one exists, so a Delete that reached the set list would have
        // something to remove.
        again.mySessionDoc->selectedMeas =
            sets ? again.mySessionDoc->measLists.front() : std::shared_ptr<QVcolorList>();
        // menuAction returns false here, no question is asked, and the number of sets stays the
        // same.
        QVERIFY(!again.menuAction(qs("EditClear"), nullptr));
        QCOMPARE(again.mySessionDoc->measLists.size(), sets);
        QVERIFY(m_messages.questions().isEmpty());

        // An empty name gives an empty run name label.
        again.setName(qs(""));
        QCOMPARE(again.textRunName()->text(), QString());
    }

    // Saves a picture of the window, with press matching on the Create Curves page, into the build
    // folder's gallery. The test checks only that the window is exposed and that the image is
    // saved.
    void pictureOfTheCreateCurvesTabInPressMatching()
    {
        ccG7runs& pane = openWith({1});
        pane.PopupOutputCurves()->setCurrentIndex(12);
        pane.TabPanel1()->setCurrentIndex(ccG7runs::PageCreateCurves);
        pane.flushPendingRedraw();
        wTonvale2* window = m_views.last;
        window->resize(1140, 600);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QDir().mkpath(qs(TONVALE_BUILD_DIR "/gallery"));
        QVERIFY(window->grab().save(qs(TONVALE_BUILD_DIR "/gallery/runpane_create_curves_marovel.png")));
    }
};

TONVALE_QTEST(RunPaneExportTest);

#include "RunPaneExport_test.moc"

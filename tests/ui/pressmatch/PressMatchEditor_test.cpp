// SPDX-License-Identifier: GPL-3.0-or-later
// The press-matching code editor and the Source Curves window: what the user
// picks reaches the run document, filling the pop-ups writes nothing back,
// the "*" marks, and the window's change flag for both ways of leaving it.
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/TestMain.h"
#include "support/TestWait.h"
#include "ui/controls/QVpopupMenu.h"
#include "ui/controls/QVpushbutton.h"
#include "ui/pressmatch/ccMarovel.h"
#include "ui/pressmatch/wSourceCurves.h"

#include <QDir>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

QString qs(const char* text)
{
    return QString::fromUtf8(text);
}

void setCodes(cSessionDocCurve& run, const char* letters, std::initializer_list<const char*> numbers)
{
    int ch = 0;
    for (const char* n : numbers) {
        run.marovelCodes[0][static_cast<std::size_t>(ch)] = QString(QChar::fromLatin1(letters[ch]));
        run.marovelCodes[1][static_cast<std::size_t>(ch)] = qs(n);
        ++ch;
    }
}

// Pop-up items that end in "*".
QStringList marked(const QVpopupMenu& popup)
{
    QStringList items;
    for (int i = 0; i < popup.count(); ++i)
        if (popup.itemText(i).endsWith(u'*'))
            items.append(popup.itemText(i));
    return items;
}

// Picks a row as the user does (the pop-up tells its owner).
void pick(QVpopupMenu* popup, int row)
{
    popup->setListIndex(row, true);
}

void saveShot(QWidget& widget, const QString& name)
{
    QDir().mkpath(QStringLiteral(TONVALE_GALLERY_DIR));
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QVERIFY(widget.grab().save(QStringLiteral(TONVALE_GALLERY_DIR "/") + name));
}

} // namespace

class PressMatchEditorTest : public QObject
{
    Q_OBJECT

private slots:
    void popUpsHoldTheDesignedItemsAndMappings()
    {
        ccMarovel editor;
        for (int ch = 0; ch < 4; ++ch) {
            QCOMPARE(editor.alphaPopup(ch)->count(), 8);
            QCOMPARE(editor.numericPopup(ch)->count(), 51);
            QCOMPARE(editor.alphaPopup(ch)->currentText(), qs("A"));
            QCOMPARE(editor.numericPopup(ch)->currentText(), qs("50"));
        }
        QCOMPARE(editor.numericPopup(0)->itemText(0), qs("70"));
        QCOMPARE(editor.numericPopup(0)->itemText(50), qs("20"));
        QCOMPARE(editor.findChild<QVpopupMenu*>(qs("popupMagentaNumeric")), editor.numericPopup(1));
        QCOMPARE(editor.findChild<QVpopupMenu*>(qs("popupBlackAlpha")), editor.alphaPopup(3));
        QVERIFY(editor.findChild<QWidget*>(qs("StaticText5")));
        struct Case
        {
            int row;
            const char* letter;
        };
        for (const Case& c : {Case{0, "A"}, Case{2, "C"}, Case{7, "H"}, Case{8, ""}, Case{-1, ""}})
            QCOMPARE(ccMarovel::decodeAlpha(c.row), qs(c.letter));
        QCOMPARE(ccMarovel::encodeAlpha(qs("c")), 2);
        QCOMPARE(ccMarovel::encodeAlpha(qs("I")), 0);
        QCOMPARE(ccMarovel::encodeAlpha(QString()), 0);
        QCOMPARE(ccMarovel::decodeNumeric(20), 50);
        QCOMPARE(ccMarovel::encodeNumeric(45), 25);
        QCOMPARE(ccMarovel::encodeNumeric(71), -1);
    }

    void attachingShowsTheCodesAndWritesNothing()
    {
        const auto session = cSuperSessionDoc::create();
        const auto run = session->newSession();
        setCodes(*run, "BcIA", {"45", "64", "20", ""});
        ccMarovel editor;
        QSignalSpy updates(&editor, &ccMarovel::codesUpdated);
        editor.setMySessDoc(run);
        QCOMPARE(editor.alphaPopup(0)->currentIndex(), 1);
        QCOMPARE(editor.numericPopup(0)->currentIndex(), 25);
        QCOMPARE(editor.alphaPopup(1)->currentIndex(), 2);    // "c" reads as C
        QCOMPARE(editor.alphaPopup(2)->currentIndex(), 0);    // "I" reads as A
        QCOMPARE(editor.numericPopup(3)->currentIndex(), 20); // no number: 50, as the curves will use
        QCOMPARE(updates.count(), 0);
        QCOMPARE(run->marovelCodesDescription(), qs("B45, c64, I20, A")); // nothing written back
        QVERIFY(!session->dirty());

        // Marks: exactly the selected item of each pop-up, and never twice.
        editor.setupPopups();
        for (int ch = 0; ch < 4; ++ch) {
            QCOMPARE(marked(*editor.alphaPopup(ch)), QStringList{editor.alphaPopup(ch)->currentText()});
            QCOMPARE(marked(*editor.numericPopup(ch)).size(), 1);
            QVERIFY(!editor.numericPopup(ch)->currentText().endsWith(qs("**")));
        }
        QCOMPARE(editor.numericPopup(0)->currentText(), qs("45*"));
    }

    // Every letter a run stores (A to H, in either case), in every channel,
    // comes back into the editor at its own row; the first and last rows
    // are the ones a bound off by one would lose.
    void storedCodesComeBackAtTheirLetters()
    {
        const auto session = cSuperSessionDoc::create();
        const auto run = session->newSession();
        ccMarovel editor;
        for (int shift = 0; shift < 8; ++shift)
            for (const bool lower : {false, true}) {
                for (int ch = 0; ch < 4; ++ch) {
                    const QChar letter(u'A' + (shift + ch) % 8);
                    run->marovelCodes[0][static_cast<std::size_t>(ch)] = lower ? letter.toLower() : letter;
                    run->marovelCodes[1][static_cast<std::size_t>(ch)] = QString::number(20 + 10 * ch);
                }
                editor.setMySessDoc(run);
                for (int ch = 0; ch < 4; ++ch) {
                    const int row = (shift + ch) % 8;
                    const QString at = QStringLiteral("%1 in channel %2").arg(QChar(u'A' + row)).arg(ch);
                    QVERIFY2(editor.alphaPopup(ch)->currentIndex() == row, qPrintable(at));
                    QVERIFY2(editor.alphaPopup(ch)->currentText().startsWith(QChar(u'A' + row)),
                             qPrintable(at));
                    QVERIFY2(editor.numericPopup(ch)->currentText().startsWith(QString::number(20 + 10 * ch)),
                             qPrintable(at));
                }
            }
        QVERIFY(!session->dirty());
    }

    void aUsersPickReachesTheRunOnceAndTheMarkStays()
    {
        const auto session = cSuperSessionDoc::create();
        const auto run = session->newSession();
        setCodes(*run, "AAAA", {"50", "50", "50", "50"});
        ccMarovel editor;
        editor.setMySessDoc(run);
        QSignalSpy updates(&editor, &ccMarovel::codesUpdated);

        pick(editor.numericPopup(1), ccMarovel::encodeNumeric(64));
        QCOMPARE(run->marovelCodes[1][1], qs("64"));
        QCOMPARE(updates.count(), 1);
        QVERIFY(session->dirty()); // a hand-edited code is a change of the run
        pick(editor.alphaPopup(3), 7);
        QCOMPARE(run->marovelCodes[0][3], qs("H"));
        QCOMPARE(updates.count(), 2);
        // The mark stays on the code the run held when the pop-ups were filled;
        // the run gets the plain number.
        QCOMPARE(marked(*editor.numericPopup(1)), QStringList{qs("50*")});
        QCOMPARE(editor.numericPopup(1)->currentText(), qs("64"));

        editor.holdUpdates = true;
        pick(editor.alphaPopup(0), 4);
        QCOMPARE(run->marovelCodes[0][0], qs("E"));
        QCOMPARE(updates.count(), 2);
        editor.holdUpdates = false;

        // A source document shows no marks, not even those of the run before.
        const auto source = run->marovelDoc();
        editor.setMySessDoc(source);
        for (int ch = 0; ch < 4; ++ch) {
            QVERIFY(marked(*editor.alphaPopup(ch)).isEmpty());
            QVERIFY(marked(*editor.numericPopup(ch)).isEmpty());
        }
        QCOMPARE(editor.alphaPopup(0)->currentText(), qs("A"));

        // Without a run nothing is written and nothing raised.
        editor.setMySessDoc(nullptr);
        pick(editor.alphaPopup(2), 5);
        QCOMPARE(updates.count(), 2);
        QCOMPARE(source->marovelCodesDescription(), qs("A50, A50, A50, A50"));
    }

    void aSourceDocumentShowsNoMarks()
    {
        const auto run = std::make_shared<cSessionDocCurve>();
        ccMarovel editor;
        editor.setMySessDoc(run->marovelDoc());
        for (int ch = 0; ch < 4; ++ch) {
            QVERIFY(marked(*editor.alphaPopup(ch)).isEmpty());
            QVERIFY(marked(*editor.numericPopup(ch)).isEmpty());
        }
    }

    void theWindowKeepsItsFlagUntilClosed()
    {
        const auto run = std::make_shared<cSessionDocCurve>();
        const auto source = run->marovelDoc();

        // OK without a change: not dirty.
        wSourceCurves* window = wSourceCurves::instance();
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), qs("Source Curves"));
        QCOMPARE(window->size(), QSize(233, 206));
        QCOMPARE(window->ccMarovel1()->geometry(), QRect(-7, 12, 231, 146));
        QCOMPARE(window->okButton()->geometry(), QRect(133, 170, 80, 20));
        QVERIFY(window->okButton()->isDefault());
        int dismissed = 0;
        const auto showAndWait = [&dismissed, &source](wSourceCurves* shown) {
            const int before = dismissed;
            shown->showInTurn(nullptr, source, [&dismissed] { ++dismissed; });
            QTRY_VERIFY_WITH_TIMEOUT(shown->isVisible(), TestWait::kHungMs);
            QCOMPARE(shown->ccMarovel1()->mySessDoc(), source);
            QCOMPARE(shown->windowModality(), Qt::ApplicationModal);
            QCOMPARE(dismissed, before);
        };
        showAndWait(window);
        window->okButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(dismissed, 1, TestWait::kHungMs);
        QVERIFY(!window->isVisible());
        QVERIFY(!window->dirty());

        // A change, set back again, still counts; OK keeps the window for the
        // next caller with its flag.
        showAndWait(window);
        pick(window->ccMarovel1()->alphaPopup(1), 3);
        pick(window->ccMarovel1()->alphaPopup(1), 0);
        window->okButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(dismissed, 2, TestWait::kHungMs);
        QVERIFY(window->dirty());
        QCOMPARE(source->marovelCodesDescription(), qs("A50, A50, A50, A50"));
        QCOMPARE(wSourceCurves::instance(), window);
        QVERIFY(window->dirty());
        QCOMPARE(window->ccMarovel1()->mySessDoc(), source); // binding kept

        // Closed after use: the caller still reads the flag, the next caller
        // gets a fresh window.
        window->closeAfterUse();
        QVERIFY(!wSourceCurves::existing());
        QPointer<wSourceCurves> fresh = wSourceCurves::instance();
        QVERIFY(fresh != window || !window);
        QVERIFY(!fresh->dirty());
        showAndWait(fresh);
        pick(fresh->ccMarovel1()->numericPopup(2), ccMarovel::encodeNumeric(61));
        fresh->close(); // its close box, while it is up
        QTRY_COMPARE_WITH_TIMEOUT(dismissed, 3, TestWait::kHungMs);
        QVERIFY(fresh); // still there for the caller that showed it
        QVERIFY(fresh->dirty());
        QCOMPARE(source->marovelCodes[1][2], qs("61"));
        QVERIFY(!wSourceCurves::existing());
    }

    void pictures()
    {
        const auto session = cSuperSessionDoc::create();
        const auto run = session->newSession();
        setCodes(*run, "DBCH", {"55", "40", "60", "70"});
        QWidget host;
        host.resize(233, 146);
        auto* editor = new ccMarovel(&host);
        editor->setMySessDoc(run);
        saveShot(host, qs("ccMarovel.png"));

        wSourceCurves* window = wSourceCurves::instance();
        window->ccMarovel1()->setMySessDoc(run->marovelDoc());
        saveShot(*window, qs("wSourceCurves.png"));
        window->close();
    }
};

TONVALE_QTEST(PressMatchEditorTest);

#include "PressMatchEditor_test.moc"

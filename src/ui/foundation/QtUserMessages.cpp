// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/foundation/QtUserMessages.h"

#include "foundation/HeldUserMessages.h"
#include "ui/foundation/WindowPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace {

// A message box grows with its text and never scrolls, so a message that
// names hundreds of files (a dropped folder) would stand taller than any
// screen, its button out of reach. The box shows what fits a small screen
// (these many lines, these many characters, long lines wrapping) and the
// whole text, every line of it, under its Show Details.
constexpr qsizetype kMessageLinesShown = 20;
constexpr qsizetype kMessageCharactersShown = 1200;

struct MessageBoxText
{
    QString shown;
    QString whole; // empty when the shown text is all of it
};

MessageBoxText fittedToTheScreen(const QString& text)
{
    if (text.size() <= kMessageCharactersShown && text.count(u'\n') < kMessageLinesShown)
        return {text, QString()};
    QString shown;
    qsizetype lines = 0;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        if (lines == kMessageLinesShown || shown.size() + line.size() > kMessageCharactersShown)
            break;
        shown += line;
        shown += u'\n';
        ++lines;
    }
    if (lines == 0)
        shown = text.left(kMessageCharactersShown) + QStringLiteral("...\n");
    shown += QStringLiteral("\nThe whole message is under Show Details.");
    return {shown, text};
}

const char* const kKeptReachable = "tonvaleKeptReachable";

// While a box is up the windows of work under way with a Cancel are the
// box's own (their transient parent): an application-modal window leaves the
// windows it owns free. Each gets its own parent back when the box goes.
class ReachableUnderBox
{
public:
    explicit ReachableUnderBox(QWidget& box)
    {
        box.winId(); // the box's window, for the others to belong to
        QWindow* boxWindow = box.windowHandle();
        if (!boxWindow)
            return;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top == &box || !top->isVisible() || !QtUserMessages::keptReachable(top) || !top->windowHandle() ||
                ownsBox(top, box))
                continue;
            QWindow* window = top->windowHandle();
            m_kept.push_back({window, window->transientParent()});
            window->setTransientParent(boxWindow);
        }
    }
    ~ReachableUnderBox()
    {
        for (const Kept& k : m_kept)
            if (k.window)
                k.window->setTransientParent(k.parent);
    }
    ReachableUnderBox(const ReachableUnderBox&) = delete;
    ReachableUnderBox& operator=(const ReachableUnderBox&) = delete;

private:
    static bool ownsBox(const QWidget* window, const QWidget& box)
    {
        for (const QWidget* p = box.parentWidget(); p; p = p->parentWidget())
            if (p->window() == window)
                return true;
        return false;
    }
    struct Kept
    {
        QPointer<QWindow> window;
        QPointer<QWindow> parent;
    };
    std::vector<Kept> m_kept;
};

// The window a box speaks for: never a window of work under way, which the
// box would block as its own parent.
QWidget* boxParent()
{
    QWidget* parent = dialogParent();
    while (parent && QtUserMessages::keptReachable(parent))
        parent = parent->parentWidget() ? parent->parentWidget()->window() : nullptr;
    return parent;
}

} // namespace

QtUserMessages::QtUserMessages(QObject* parent) : QObject(parent) {}

void QtUserMessages::keepReachable(QWidget* window)
{
    if (window)
        window->setProperty(kKeptReachable, true);
}

bool QtUserMessages::keptReachable(const QWidget* window)
{
    return window && window->property(kKeptReachable).toBool();
}

void QtUserMessages::message(const QString& text, Kind kind)
{
    if (QThread::currentThread() == thread()) {
        showOnGuiThread(text, kind);
        return;
    }
    QMetaObject::invokeMethod(this, [&] { showOnGuiThread(text, kind); }, Qt::BlockingQueuedConnection);
}

UserMessages::Answer QtUserMessages::ask(const Question& question)
{
    if (QThread::currentThread() == thread())
        return askOnGuiThread(question);
    Answer answer = Answer::Cancel;
    QMetaObject::invokeMethod(this, [&] { answer = askOnGuiThread(question); }, Qt::BlockingQueuedConnection);
    return answer;
}

void QtUserMessages::showOnGuiThread(const QString& text, Kind kind)
{
    // In the order said: after those waiting, which a box closed a moment
    // ago may not have shown yet.
    m_waiting.append({text, kind});
    showWaiting();
}

void QtUserMessages::showWaiting()
{
    while (!boxUp() && !m_waiting.isEmpty()) {
        const Waiting next = m_waiting.takeFirst();
        showBox(next.text, next.kind);
    }
}

void QtUserMessages::showBox(const QString& text, Kind kind)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    if (kind == Kind::Caution)
        icon = QMessageBox::Warning;
    else if (kind == Kind::Stop)
        icon = QMessageBox::Critical;
    const MessageBoxText fit = fittedToTheScreen(text);
    QMessageBox box(icon, QApplication::applicationDisplayName(), fit.shown, QMessageBox::Ok, boxParent());
    box.setDetailedText(fit.whole);
    present(box, {});
}

bool QtUserMessages::boxUp() const
{
    return std::any_of(m_up.begin(), m_up.end(), [](const QPointer<QObject>& box) { return !box.isNull(); });
}

void QtUserMessages::boxDown(QObject* box)
{
    const qsizetype before = m_up.size();
    m_up.removeIf([box](const QPointer<QObject>& up) { return up.isNull() || up == box; });
    if (m_up.size() != before)
        emit boxGone();
}

bool QtUserMessages::eventFilter(QObject* watched, QEvent* event)
{
    // A box closed is no longer up, though its exec returns only once the
    // callers that ran in its event loop have returned.
    if (event->type() == QEvent::Hide && m_up.contains(watched))
        boxDown(watched);
    return QObject::eventFilter(watched, event);
}

void QtUserMessages::waitForTurn()
{
    // Called from the event loop of the box that is up (a read's timer, a
    // worker's question): this loop goes on as that box's would, until the
    // box is closed.
    while (boxUp()) {
        QEventLoop loop;
        connect(this, &QtUserMessages::boxGone, &loop, &QEventLoop::quit);
        // The program ends meanwhile: every loop ends, the box's too.
        if (loop.exec() != 0)
            return;
    }
}

void QtUserMessages::present(QDialog& box, const std::function<void()>& exec)
{
    const QPointer<QDialog> alive(&box);
    {
        const ReachableUnderBox reachable(box);
        m_up.append(&box);
        box.installEventFilter(this);
        const QMetaObject::Connection finished =
            connect(&box, &QDialog::finished, this, [this, &box] { boxDown(&box); });
        const QMetaObject::Connection gone =
            connect(&box, &QObject::destroyed, this, [this](QObject* went) { boxDown(went); });
        if (exec)
            exec();
        else
            box.exec();
        disconnect(finished);
        disconnect(gone);
        if (alive)
            box.removeEventFilter(this);
    }
    boxDown(alive.data());
}

void QtUserMessages::takeTurn()
{
    waitForTurn();
    // The messages said before come first.
    showWaiting();
}

void QtUserMessages::inTurn(QDialog& box, const std::function<void()>& exec)
{
    takeTurn();
    present(box, exec);
    showWaiting();
}

namespace {

QtUserMessages* installedBoxes()
{
    // Behind messages held back for a while (a file's, named with it), the
    // boxes are still those that ask.
    UserMessages* asking = &UserMessages::current();
    while (auto* held = dynamic_cast<HeldUserMessages*>(asking))
        asking = held->passedOnTo();
    auto* boxes = dynamic_cast<QtUserMessages*>(asking);
    return boxes && QThread::currentThread() == boxes->thread() ? boxes : nullptr;
}

} // namespace

void QtUserMessages::waitTurn()
{
    if (QtUserMessages* boxes = installedBoxes())
        boxes->takeTurn();
}

void QtUserMessages::runInTurn(QDialog& dialog, const std::function<void()>& exec)
{
    if (QtUserMessages* boxes = installedBoxes()) {
        boxes->inTurn(dialog, exec);
        return;
    }
    if (exec)
        exec();
    else
        dialog.exec();
}

UserMessages::Answer QtUserMessages::askOnGuiThread(const Question& question)
{
    // Made once its turn has come: its window is the one it speaks for,
    // never the box that was up.
    takeTurn();
    const MessageBoxText text = fittedToTheScreen(question.text);
    const MessageBoxText detail = fittedToTheScreen(question.detail);
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text.shown,
                    QMessageBox::NoButton, boxParent());
    box.setInformativeText(detail.shown);
    QStringList whole;
    for (const MessageBoxText* part : {&text, &detail})
        if (!part->whole.isEmpty())
            whole.append(part->whole);
    box.setDetailedText(whole.join(QStringLiteral("\n\n")));
    QPushButton* yes = box.addButton(question.yesText, QMessageBox::AcceptRole);
    QPushButton* no = box.addButton(question.noText, QMessageBox::DestructiveRole);
    QPushButton* cancel = question.withCancel ? box.addButton(QMessageBox::Cancel) : nullptr;
    box.setDefaultButton(yes);
    if (cancel)
        box.setEscapeButton(cancel);
    inTurn(box, {});
    if (box.clickedButton() == yes)
        return Answer::Yes;
    if (box.clickedButton() == no)
        return Answer::No;
    return Answer::Cancel;
}

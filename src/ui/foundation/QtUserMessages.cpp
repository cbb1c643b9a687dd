// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/foundation/QtUserMessages.h"

#include "ui/foundation/WindowPlacement.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QThread>
#include <QWindow>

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
    if (m_boxUp) {
        m_waiting.append({text, kind});
        return;
    }
    showBox(text, kind);
    showWaiting();
}

void QtUserMessages::showWaiting()
{
    while (!m_boxUp && !m_waiting.isEmpty()) {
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
    const ReachableUnderBox reachable(box);
    m_boxUp = true;
    box.exec();
    m_boxUp = false;
}

UserMessages::Answer QtUserMessages::askOnGuiThread(const Question& question)
{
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
    Answer answer = Answer::Cancel;
    {
        const ReachableUnderBox reachable(box);
        const bool outer = !m_boxUp;
        m_boxUp = true;
        box.exec();
        m_boxUp = !outer;
    }
    if (box.clickedButton() == yes)
        answer = Answer::Yes;
    else if (box.clickedButton() == no)
        answer = Answer::No;
    if (!m_boxUp)
        showWaiting();
    return answer;
}

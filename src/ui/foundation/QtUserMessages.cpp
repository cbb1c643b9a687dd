// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/foundation/QtUserMessages.h"

#include "foundation/HeldUserMessages.h"
#include "foundation/Log.h"
#include "ui/foundation/WindowPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QAbstractButton>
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
const char* const kClosing = "tonvaleClosing";
// A dialog of the program's taken out of a window that closes: it is shown
// within another window when its turn comes.
const char* const kRehomed = "tonvaleRehomed";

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

// A window a box of the program's may stand within: shown, no window of
// work under way (which the box would block as its own parent), and not on
// its way out (which would take the box along).
bool canHoldABox(const QWidget* window)
{
    return window && window->isVisible() && !QtUserMessages::keptReachable(window) &&
           !QtUserMessages::closing(window);
}

// `object` is `owner` or lies within it (its QObject child, or theirs).
bool within(const QObject* object, const QObject* owner)
{
    for (const QObject* o = object; o; o = o->parent())
        if (o == owner)
            return true;
    return false;
}

// A session window that can hold a box, other than `leaving` and what lies
// within it; none when there is none.
QWidget* sessionWindowForABox(const QObject* leaving = nullptr)
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowType() == Qt::Window && top->inherits("QMainWindow") && canHoldABox(top) &&
            !(leaving && within(top, leaving)))
            return top;
    return nullptr;
}

// The window a box of the program's speaks for: the one in front that can
// hold it, else another session window that can, else none.
QWidget* boxParent()
{
    QWidget* parent = dialogParent();
    while (parent && QtUserMessages::keptReachable(parent))
        parent = parent->parentWidget() ? parent->parentWidget()->window() : nullptr;
    if (!parent || canHoldABox(parent))
        return parent;
    return sessionWindowForABox();
}


// The owner the messages said on this thread now speak for.
thread_local const QObject* t_speakingFor = nullptr;

// The window a box of `owner` speaks for: the owner's own window when it is
// a widget or lies within one.
QWidget* ownersWindow(const QObject* owner)
{
    for (const QObject* o = owner; o; o = o->parent())
        if (o->isWidgetType()) {
            auto* window = static_cast<const QWidget*>(o)->window();
            while (window && QtUserMessages::keptReachable(window))
                window = window->parentWidget() ? window->parentWidget()->window() : nullptr;
            return const_cast<QWidget*>(window);
        }
    return nullptr;
}

QtUserMessages* g_fallbackBoxes = nullptr;

const char* const kKeptAfterTurn = "tonvaleKeptAfterTurn";

// A dialog done with (answered, dropped, or never shown) goes, unless its
// maker keeps it (keepAfterTurn): then it is only hidden.
void letGo(QDialog* dialog, bool now = false)
{
    if (!dialog)
        return;
    if (dialog->property(kKeptAfterTurn).toBool()) {
        dialog->hide();
        return;
    }
    if (now)
        delete dialog;
    else
        dialog->deleteLater();
}

QtUserMessages* installedBoxes()
{
    // Behind messages held back for a while (a file's, named with it), the
    // boxes are still those that ask.
    UserMessages* asking = &UserMessages::current();
    while (auto* held = dynamic_cast<HeldUserMessages*>(asking))
        asking = held->passedOnTo();
    auto* boxes = dynamic_cast<QtUserMessages*>(asking);
    if (boxes && QThread::currentThread() == boxes->thread())
        return boxes;
    // No boxes installed (a test's recording messages): the dialogs still
    // take turns among themselves.
    if (!g_fallbackBoxes && qApp)
        g_fallbackBoxes = new QtUserMessages(qApp);
    return g_fallbackBoxes;
}

} // namespace

// A box waiting for its turn (or up): a message, made when its turn comes,
// or a dialog made by its caller.
struct QtUserMessages::Turn
{
    // The owner, and whether there is one: a turn whose owner has gone is
    // never shown nor answered.
    QPointer<QObject> owner;
    const QObject* ownerKey = nullptr;
    QMetaObject::Connection ownerGone;
    QPointer<QDialog> dialog;
    QString text;
    Kind kind = Kind::Note;
    std::function<void(int)> answered;
    std::function<void(QDialog&)> show;
    // Made within the window in front when its turn comes (a question of
    // the program's, no window's own).
    bool parentAtShow = false;
    // Asked when its turn comes: false, it is not shown (NotAsked).
    std::function<bool()> stillMatters;
    // What it asks about (askInTurn's Question::about).
    QString about;

    bool ownerAlive() const { return !ownerKey || !owner.isNull(); }
};

struct QtUserMessages::Up
{
    std::shared_ptr<Turn> turn;
    QDialog* dialog = nullptr; // for matching only, once it may be gone
    std::unique_ptr<ReachableUnderBox> reachable;
    QMetaObject::Connection finished;
    QMetaObject::Connection destroyed;
};

QtUserMessages::QtUserMessages(QObject* parent) : QObject(parent) {}

QtUserMessages::~QtUserMessages()
{
    if (g_fallbackBoxes == this)
        g_fallbackBoxes = nullptr;
    for (const auto& turn : std::as_const(m_turns)) {
        disconnect(turn->ownerGone);
        letGo(turn->dialog, true);
    }
    m_turns.clear();
    if (m_up) {
        disconnect(m_up->finished);
        disconnect(m_up->destroyed);
        letGo(m_up->turn->dialog);
        m_up.reset();
    }
}

void QtUserMessages::keepAfterTurn(QDialog* dialog)
{
    if (dialog)
        dialog->setProperty(kKeptAfterTurn, true);
}

void QtUserMessages::keepReachable(QWidget* window)
{
    if (window)
        window->setProperty(kKeptReachable, true);
}

bool QtUserMessages::keptReachable(const QWidget* window)
{
    return window && window->property(kKeptReachable).toBool();
}

void QtUserMessages::markClosing(QWidget* window, bool closing)
{
    if (window)
        window->setProperty(kClosing, closing);
}

bool QtUserMessages::closing(const QWidget* window)
{
    return window && window->property(kClosing).toBool();
}

QtUserMessages::SpeakingFor::SpeakingFor(const QObject* owner) : m_previous(t_speakingFor)
{
    t_speakingFor = owner;
}

QtUserMessages::SpeakingFor::~SpeakingFor()
{
    t_speakingFor = m_previous;
}

void QtUserMessages::message(const QString& text, Kind kind)
{
    if (QThread::currentThread() == thread()) {
        queueMessage(text, kind, t_speakingFor);
        return;
    }
    // From a worker: it goes on at once, and the message is the program's.
    QMetaObject::invokeMethod(this, [this, text, kind] { queueMessage(text, kind, nullptr); },
                              Qt::QueuedConnection);
}

void QtUserMessages::queueMessage(const QString& text, Kind kind, const QObject* owner)
{
    auto turn = std::make_shared<Turn>();
    turn->text = text;
    turn->kind = kind;
    if (owner) {
        turn->owner = const_cast<QObject*>(owner);
        turn->ownerKey = owner;
        turn->ownerGone = connect(owner, &QObject::destroyed, this, [this, owner] { drop(owner); });
    }
    m_turns.append(turn);
    next();
}

void QtUserMessages::openInTurn(QObject* owner, QDialog* dialog, std::function<void(int)> answered,
                                std::function<void(QDialog&)> show, std::function<bool()> stillMatters)
{
    if (!dialog)
        return;
    if (QtUserMessages* boxes = installedBoxes())
        boxes->enqueue(owner, dialog, std::move(answered), std::move(show), false, std::move(stillMatters));
    else
        delete dialog;
}

void QtUserMessages::enqueue(QObject* owner, QDialog* dialog, std::function<void(int)> answered,
                             std::function<void(QDialog&)> show, bool parentAtShow, std::function<bool()> stillMatters,
                             const QString& about)
{
    if (owner && withinBoxUp(owner)) {
        if (stillMatters && !stillMatters()) {
            letGo(dialog, true);
            if (answered)
                answered(NotAsked);
            return;
        }
        showOverBoxUp(owner, dialog, std::move(answered), std::move(show));
        return;
    }
    auto turn = std::make_shared<Turn>();
    turn->dialog = dialog;
    turn->answered = std::move(answered);
    turn->show = std::move(show);
    turn->parentAtShow = parentAtShow;
    turn->stillMatters = std::move(stillMatters);
    turn->about = about;
    if (owner) {
        turn->owner = owner;
        turn->ownerKey = owner;
        turn->ownerGone = connect(owner, &QObject::destroyed, this, [this, owner] { drop(owner); });
    }
    // A dialog that goes before its turn (with its parent window) is
    // dropped when its turn would come.
    m_turns.append(turn);
    next();
}

void QtUserMessages::dropTurnsOf(const QObject* owner)
{
    if (QtUserMessages* boxes = installedBoxes())
        boxes->drop(owner);
    if (g_fallbackBoxes && g_fallbackBoxes != installedBoxes())
        g_fallbackBoxes->drop(owner);
}

bool QtUserMessages::hasTurns(const QObject* owner)
{
    QtUserMessages* boxes = installedBoxes();
    return boxes && boxes->has(owner);
}

bool QtUserMessages::anyTurns()
{
    QtUserMessages* boxes = installedBoxes();
    return boxes && (boxes->boxUp() || !boxes->m_turns.isEmpty());
}

void QtUserMessages::raiseBoxUp()
{
    QtUserMessages* boxes = installedBoxes();
    if (!boxes)
        return;
    QWidget* up = boxes->m_up ? boxes->m_up->turn->dialog.data() : nullptr;
    if (!up)
        for (const QPointer<QObject>& waited : std::as_const(boxes->m_waitedUp))
            if (auto* w = qobject_cast<QWidget*>(waited.data()))
                up = w;
    if (up && up->isVisible()) {
        up->raise();
        up->activateWindow();
    }
}

bool QtUserMessages::withinBoxUp(const QObject* owner) const
{
    if (m_up && m_up->turn->dialog && within(owner, m_up->turn->dialog))
        return true;
    return std::any_of(m_waitedUp.begin(), m_waitedUp.end(),
                       [owner](const QPointer<QObject>& up) { return up && within(owner, up); });
}

void QtUserMessages::showOverBoxUp(QObject* owner, QDialog* dialog, std::function<void(int)> answered,
                                   std::function<void(QDialog&)> show)
{
    // Counted as up until it is closed or gone, so that a message said
    // meanwhile waits for it too. It lies within its owner's window, which
    // takes it along when it goes: then it is never answered.
    const QPointer<QObject> alive(owner);
    m_waitedUp.append(dialog);
    dialog->installEventFilter(this);
    if (dialog->windowModality() == Qt::NonModal)
        dialog->setWindowModality(Qt::ApplicationModal);
    connect(dialog, &QObject::destroyed, this, [this](QObject* went) { boxDown(went); });
    connect(
        dialog, &QDialog::finished, this,
        [this, dialog, alive, answered = std::move(answered)](int result) {
            boxDown(dialog);
            letGo(dialog);
            if (alive && answered)
                answered(result);
        },
        Qt::SingleShotConnection);
    if (show)
        show(*dialog);
    else
        dialog->show();
}

bool QtUserMessages::asksAbout(const QObject* owner, const QString& about) const
{
    const auto same = [owner, &about](const std::shared_ptr<Turn>& t) {
        return t->about == about && t->ownerAlive() && t->owner.data() == owner &&
               (!t->stillMatters || t->stillMatters());
    };
    return std::any_of(m_turns.begin(), m_turns.end(), same) || (m_up && same(m_up->turn));
}

bool QtUserMessages::has(const QObject* owner) const
{
    const auto mine = [owner](const std::shared_ptr<Turn>& t) {
        return t->ownerKey && t->owner && within(t->owner, owner);
    };
    return std::any_of(m_turns.begin(), m_turns.end(), mine) || (m_up && mine(m_up->turn));
}

void QtUserMessages::drop(const QObject* owner)
{
    // Those of the owner or within it, and those whose owner has gone.
    const auto goes = [owner](const std::shared_ptr<Turn>& t) {
        if (!t->ownerKey)
            return false;
        return t->ownerKey == owner || t->owner.isNull() || within(t->owner, owner);
    };
    for (qsizetype i = 0; i < m_turns.size();) {
        const std::shared_ptr<Turn> turn = m_turns[i];
        if (!goes(turn)) {
            ++i;
            continue;
        }
        m_turns.removeAt(i);
        disconnect(turn->ownerGone);
        letGo(turn->dialog);
    }
    // The program's dialogs within the window that goes stay the
    // program's: waiting, they are taken out of it; up, they move to
    // another window and stay up until answered.
    if (owner && owner->isWidgetType()) {
        for (const std::shared_ptr<Turn>& turn : std::as_const(m_turns))
            if (turn->dialog && turn->dialog->parent() && within(turn->dialog, owner)) {
                turn->dialog->setParent(nullptr, turn->dialog->windowFlags());
                turn->dialog->setProperty(kRehomed, true);
            }
        if (m_up && !goes(m_up->turn) && m_up->turn->dialog && m_up->turn->dialog->parent() &&
            within(m_up->turn->dialog, owner)) {
            QDialog* dialog = m_up->turn->dialog;
            QWidget* home = QApplication::activeWindow();
            if (!home || !home->inherits("QMainWindow") || within(home, owner) || !canHoldABox(home))
                home = sessionWindowForABox(owner);
            dialog->setParent(home, dialog->windowFlags());
            dialog->show();
        }
    }
    if (m_up && goes(m_up->turn)) {
        const std::unique_ptr<Up> up = std::move(m_up);
        disconnect(up->finished);
        disconnect(up->destroyed);
        disconnect(up->turn->ownerGone);
        up->reachable.reset();
        if (QDialog* dialog = up->turn->dialog) {
            dialog->hide();
            letGo(dialog);
        }
        emit boxGone();
    }
    // Later: a window that goes may still be on its way (its children
    // going first), and none of its boxes may show meanwhile.
    postNext();
}

void QtUserMessages::postNext()
{
    if (m_nextPosted)
        return;
    m_nextPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_nextPosted = false;
            next();
        },
        Qt::QueuedConnection);
}

bool QtUserMessages::boxUp() const
{
    return m_up || std::any_of(m_waitedUp.begin(), m_waitedUp.end(),
                               [](const QPointer<QObject>& box) { return !box.isNull(); });
}

void QtUserMessages::next()
{
    while (!boxUp() && !m_turns.isEmpty()) {
        const std::shared_ptr<Turn> turn = m_turns.takeFirst();
        if (!turn->ownerAlive()) {
            disconnect(turn->ownerGone);
            letGo(turn->dialog);
            continue;
        }
        if (!turn->dialog && turn->text.isNull())
            continue; // a dialog that went with its window before its turn
        if (turn->stillMatters) {
            if (!turn->stillMatters()) {
                // Its target has gone, or its answer would change nothing
                // now: not asked. The slot hears so (and may ask what
                // follows).
                disconnect(turn->ownerGone);
                letGo(turn->dialog);
                if (turn->answered && turn->ownerAlive())
                    turn->answered(NotAsked);
                continue;
            }
            // Looking may have said something (a save that ended), shown
            // meanwhile: this one comes after it.
            if (boxUp() || !turn->ownerAlive() || (!turn->dialog && turn->text.isNull())) {
                m_turns.prepend(turn);
                postNext();
                return;
            }
        }
        showTurn(turn);
    }
}

void QtUserMessages::showTurn(std::shared_ptr<Turn> turn)
{
    if (!turn->dialog) {
        QMessageBox::Icon icon = QMessageBox::Information;
        if (turn->kind == Kind::Caution)
            icon = QMessageBox::Warning;
        else if (turn->kind == Kind::Stop)
            icon = QMessageBox::Critical;
        const MessageBoxText fit = fittedToTheScreen(turn->text);
        QWidget* parent = turn->ownerKey ? ownersWindow(turn->owner) : nullptr;
        auto* box = new QMessageBox(icon, QApplication::applicationDisplayName(), fit.shown, QMessageBox::Ok,
                                    parent ? parent : boxParent());
        box->setDetailedText(fit.whole);
        turn->dialog = box;
    }
    QDialog* dialog = turn->dialog;
    // A dialog of the program's is never shown within a window that is
    // hidden or on its way out: it shows within the one in front then.
    const QWidget* within = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    const bool programs = !turn->ownerKey || !ownersWindow(turn->owner);
    if (turn->parentAtShow ||
        (programs && (dialog->property(kRehomed).toBool() || (within && !canHoldABox(within)))))
        dialog->setParent(boxParent(), dialog->windowFlags());
    m_up = std::make_unique<Up>();
    m_up->turn = turn;
    m_up->dialog = dialog;
    if (dialog->windowModality() == Qt::NonModal)
        dialog->setWindowModality(Qt::ApplicationModal);
    m_up->reachable = std::make_unique<ReachableUnderBox>(*dialog);
    m_up->finished = connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        if (m_up && m_up->dialog == dialog)
            closedUp(result);
    });
    // Gone while up (with its window): no answer, and the next box comes.
    m_up->destroyed = connect(dialog, &QObject::destroyed, this, [this, dialog] {
        if (!m_up || m_up->dialog != dialog)
            return;
        disconnect(m_up->finished);
        disconnect(m_up->turn->ownerGone);
        m_up.reset();
        emit boxGone();
        postNext();
    });
    if (turn->show)
        turn->show(*dialog);
    else
        dialog->show();
}

void QtUserMessages::closedUp(int result)
{
    const std::unique_ptr<Up> up = std::move(m_up);
    disconnect(up->finished);
    disconnect(up->destroyed);
    disconnect(up->turn->ownerGone);
    up->reachable.reset();
    letGo(up->turn->dialog);
    emit boxGone();
    // The answer first: what it opens waits behind the boxes already
    // waiting.
    if (up->turn->answered && up->turn->ownerAlive())
        up->turn->answered(result);
    next();
}

QDialog* QtUserMessages::makeQuestionBox(const Question& question)
{
    const MessageBoxText text = fittedToTheScreen(question.text);
    const MessageBoxText detail = fittedToTheScreen(question.detail);
    auto* box = new QMessageBox(QMessageBox::Question, QApplication::applicationDisplayName(), text.shown,
                                QMessageBox::NoButton, nullptr);
    box->setInformativeText(detail.shown);
    QStringList whole;
    for (const MessageBoxText* part : {&text, &detail})
        if (!part->whole.isEmpty())
            whole.append(part->whole);
    box->setDetailedText(whole.join(QStringLiteral("\n\n")));
    QPushButton* yes = box->addButton(question.yesText, QMessageBox::AcceptRole);
    QPushButton* no = box->addButton(question.noText, QMessageBox::DestructiveRole);
    yes->setObjectName(QStringLiteral("answerYes"));
    no->setObjectName(QStringLiteral("answerNo"));
    if (question.withCancel)
        box->setEscapeButton(box->addButton(QMessageBox::Cancel));
    box->setDefaultButton(yes);
    return box;
}

namespace {

UserMessages::Answer answerOf(const QMessageBox& box)
{
    const QAbstractButton* clicked = box.clickedButton();
    if (clicked && clicked->objectName() == u"answerYes")
        return UserMessages::Answer::Yes;
    if (clicked && clicked->objectName() == u"answerNo")
        return UserMessages::Answer::No;
    return UserMessages::Answer::Cancel;
}

} // namespace

void QtUserMessages::askInTurn(const Question& question, QObject* owner, std::function<void(Answer)> answered)
{
    if (QThread::currentThread() != thread()) {
        // From a worker: asked on the GUI thread, answered there.
        QMetaObject::invokeMethod(
            this, [this, question, owner, answered] { askInTurn(question, owner, answered); },
            Qt::QueuedConnection);
        return;
    }
    // The same question already waiting: this one adds nothing.
    if (!question.about.isEmpty() && asksAbout(owner, question.about)) {
        if (answered)
            answered(Answer::NotAsked);
        return;
    }
    QDialog* box = makeQuestionBox(question);
    QWidget* window = owner ? ownersWindow(owner) : nullptr;
    if (window)
        box->setParent(window, box->windowFlags());
    const QPointer<QDialog> guard(box);
    enqueue(
        owner, box,
        [guard, answered](int result) {
            if (!answered)
                return;
            if (result == NotAsked) {
                answered(Answer::NotAsked);
                return;
            }
            // The box is deleted later: its clicked button is still known.
            const auto* asked = qobject_cast<QMessageBox*>(guard.data());
            answered(asked ? answerOf(*asked) : Answer::Cancel);
        },
        {}, !window, question.stillMatters, question.about);
}

UserMessages::Answer QtUserMessages::ask(const Question& question)
{
    // Nothing waits here for the user: the program's questions are asked
    // in turn (askInTurn). One wanted at once gets no answer, which changes
    // nothing.
    App::debugLog(QStringLiteral("a question was to be asked at once: \"%1\" is not asked").arg(question.text));
    return Answer::Cancel;
}

void QtUserMessages::boxDown(QObject* box)
{
    const qsizetype before = m_waitedUp.size();
    m_waitedUp.removeIf([box](const QPointer<QObject>& up) { return up.isNull() || up == box; });
    if (m_waitedUp.size() != before) {
        emit boxGone();
        postNext();
    }
}

bool QtUserMessages::eventFilter(QObject* watched, QEvent* event)
{
    // A box closed is no longer up, though its exec returns only once the
    // callers that ran in its event loop have returned.
    if (event->type() == QEvent::Hide && m_waitedUp.contains(watched))
        boxDown(watched);
    return QObject::eventFilter(watched, event);
}

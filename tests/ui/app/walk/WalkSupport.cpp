// SPDX-License-Identifier: GPL-3.0-or-later
#include "WalkSupport.h"

#include "app/Application.h"
#include "session/cSuperSessionDoc.h"
#include "support/TestWait.h"
#include "ui/controls/wDocOpenProgress.h"
#include "ui/runpane/ccG7runs.h"
#include "ui/session/wTonvale2.h"
#include "ui/shell/wAboutbox.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QUrl>

namespace Walk {

namespace {

// The one Seams in use, set by the Seams constructor and cleared by its destructor;
// Seams::current() and every helper that reads seams go through it.
Seams* g_seams = nullptr;

// An unset or empty variable ends the program with qFatal, so the walk's files are never looked
// for under an empty folder name.
QString environmentFolder(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty())
        qFatal("the walk needs %s in its environment", name);
    return value;
}

} // namespace

const Places& Places::get()
{
    // A function-local static, so the three variables are read once, on the first call, and later
    // changes to the environment are not seen.
    static const Places places{environmentFolder("TONVALE_WALK_WORK"), environmentFolder("TONVALE_WALK_SHOTS"),
                               environmentFolder("TONVALE_WALK_SAMPLES")};
    return places;
}

QString Places::sample(const QString& name) const
{
    // QDir::filePath joins the name onto the folder; a name that is already absolute comes back
    // unchanged.
    return QDir(samples).filePath(name);
}

QString Places::workFile(const QString& name) const
{
    return QDir(work).filePath(name);
}

// --- the seams -----------------------------------------------------------------------------------

class Seams::Messages final : public UserMessages
{
public:
    explicit Messages(Seams& s) : m_s(s) {}
    // The kind is dropped, so said() compares only the wording of messages.
    void message(const QString& text, Kind) override { m_s.record(m_s.m_messages, text); }
    Answer ask(const Question& question) override
    {
        // The question is recorded before it is answered, so it shows up in said() even when it
        // gets the default Cancel.
        m_s.record(m_s.m_messages, QStringLiteral("question: ") + question.text);
        // Taken only after record() has let go of the same mutex; QMutex is not recursive, so
        // calling record() while holding it would deadlock.
        QMutexLocker lock(&m_s.m_mutex);
        // Answers are used in the order the walk queued them, one per question; once the queue is
        // empty, every further question gets Cancel.
        if (m_s.m_questionAnswers.empty())
            return Answer::Cancel;
        const Answer a = m_s.m_questionAnswers.front();
        m_s.m_questionAnswers.pop_front();
        return a;
    }

private:
    Seams& m_s;
};

// Wraps the platform that was current when the seams were built: time and timers and bringing a
// window forward still go to it, while the file choosers, the browser and the beep only leave a
// record.
class Seams::Platform final : public ShellPlatform
{
public:
    Platform(Seams& s, ShellPlatform& qt) : m_s(s), m_qt(qt) {}
    qint64 elapsed() const override { return m_qt.elapsed(); }
    void singleShot(int ms, QObject* context, std::function<void()> action) override
    {
        m_qt.singleShot(ms, context, std::move(action));
    }
    // An empty queue gives an empty path, the same thing a cancelled file dialog returns.
    QString chooseFileToOpen(QWidget*) override { return answer(m_s.m_openAnswers, QStringLiteral("open dialog")); }
    QString chooseSessionSaveFile(QWidget*, const QString& suggestedName) override
    {
        return answer(m_s.m_saveAnswers, QStringLiteral("save dialog offering ") + suggestedName);
    }
    bool openUrl(const QUrl& url) override
    {
        m_s.record(m_s.m_events, QStringLiteral("browser: ") + url.toString());
        // Nothing is opened; the recorded address is all a walk can check.
        return false;
    }
    void beep() override { m_s.record(m_s.m_events, QStringLiteral("beep")); }
    void bringToFront(QWidget* window) override { m_qt.bringToFront(window); }

private:
    QString answer(std::deque<QString>& answers, const QString& what)
    {
        // The request is recorded even when no answer is queued, so an unplanned dialog still
        // shows up in said().
        m_s.record(m_s.m_events, what);
        if (answers.empty())
            return {};
        QString a = answers.front();
        answers.pop_front();
        return a;
    }
    Seams& m_s;
    ShellPlatform& m_qt;
};

class Seams::Dialogs final : public DocumentDialogs
{
public:
    explicit Dialogs(Seams& s) : m_s(s) {}
    // A queued answer is passed back as it stands; with the queue empty, the default is "cancel".
    QString askSaveBeforeClose(QObject*, const QString&) override
    {
        m_s.record(m_s.m_events, QStringLiteral("save before close?"));
        if (m_s.m_closeAnswers.empty())
            return QStringLiteral("cancel");
        QString a = m_s.m_closeAnswers.front();
        m_s.m_closeAnswers.pop_front();
        return a;
    }
    bool runPageSetup(QString&, QObject*) override
    {
        m_s.record(m_s.m_events, QStringLiteral("page setup"));
        // Page setup is always reported as cancelled.
        return false;
    }
    bool runPrint(const QString*, QObject*, const std::function<void(QPainter*)>& printPage) override
    {
        m_s.record(m_s.m_events, QStringLiteral("print dialog"));
        // With no answer queued, or with an empty path queued, nothing is printed and the print
        // counts as cancelled.
        if (m_s.m_printAnswers.empty())
            return false;
        const QString path = m_s.m_printAnswers.front();
        m_s.m_printAnswers.pop_front();
        if (path.isEmpty())
            return false;
        // What Qt's print dialog does with its "Print to File (PDF)" printer.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        QPainter painter;
        // If no PDF can be started at that path (an unwritable folder, for example), the print is
        // reported as failed and printPage is never called.
        if (!painter.begin(&printer))
            return false;
        printPage(&painter);
        // Success depends on the painter finishing the PDF, not only on printPage returning.
        return painter.end();
    }

private:
    Seams& m_s;
};

class Seams::Viewer final : public ReportViewer
{
public:
    explicit Viewer(Seams& s) : m_s(s) {}
    // Every opened report is kept in m_viewed and reported as opened, without any viewer starting.
    bool openDocument(const QString& path) override
    {
        m_s.record(m_s.m_events, QStringLiteral("viewer: ") + QFileInfo(path).fileName());
        m_s.m_viewed.append(path);
        return true;
    }

private:
    Seams& m_s;
};

class Seams::Exports final : public SaveDialogs
{
public:
    explicit Exports(Seams& s) : m_s(s) {}
    QString chooseSaveFile(QWidget*, const Kind& kind, const QString& suggestedName) override
    {
        m_s.record(m_s.m_events, QStringLiteral("export dialog (%1) offering %2").arg(kind.name, suggestedName));
        if (m_s.m_exportAnswers.empty())
            return {};
        QString path = m_s.m_exportAnswers.front();
        m_s.m_exportAnswers.pop_front();
        // The kind's extension is added when it is missing: with the extension ".csv", the answer
        // "/w/out" becomes "/w/out.csv", while "/w/out.csv" stays as it is. An empty answer stays
        // empty, meaning cancel.
        if (!path.isEmpty() && !kind.extension.isEmpty() && !path.endsWith(kind.extension))
            path += kind.extension;
        return path;
    }

private:
    Seams& m_s;
};

Seams::Seams(Application&)
    : m_userMessages(std::make_unique<Messages>(*this)), m_dialogs(std::make_unique<Dialogs>(*this)),
      m_viewer(std::make_unique<Viewer>(*this)), m_exports(std::make_unique<Exports>(*this))
{
    // Set first, so current() works as soon as any installed seam is called.
    g_seams = this;
    // Installed after the application's own: the application puts back what
    // it found when it ends, so nothing points here afterwards.
    UserMessages::install(m_userMessages.get());
    DocumentDialogs::install(m_dialogs.get());
    // The real platform is taken before ours is installed; installing first would make the
    // Platform forward to itself.
    m_qtPlatform = &ShellPlatform::current();
    m_platform = std::make_unique<Platform>(*this, *m_qtPlatform);
    ShellPlatform::install(m_platform.get());
    // The earlier viewer and export dialogs are kept so the destructor can put them back.
    m_previousViewer = ReportViewer::install(m_viewer.get());
    m_previousExports = SaveDialogs::install(m_exports.get());
    // Every 50 ms, any modal window nobody expected is recorded and closed, so a surprise dialog
    // fails the walk instead of stopping it.
    m_watchdog.setInterval(50);
    QObject::connect(&m_watchdog, &QTimer::timeout, [this] { watchModals(); });
    m_watchdog.start();
}

Seams::~Seams()
{
    // The platform is emptied rather than given back, since the real one it wrapped may be gone by
    // the time the seams are destroyed at aboutToQuit.
    ShellPlatform::install(nullptr);
    ReportViewer::install(m_previousViewer);
    SaveDialogs::install(m_previousExports);
    // Cleared only if ours is still in place; the application may already have put back what it
    // had.
    if (&UserMessages::current() == m_userMessages.get())
        UserMessages::install(nullptr);
    if (&DocumentDialogs::current() == m_dialogs.get())
        DocumentDialogs::install(nullptr);
    g_seams = nullptr;
}

// Valid only between the Seams constructor and its destructor.
Seams& Seams::current()
{
    Q_ASSERT(g_seams);
    return *g_seams;
}

// Every list of messages and events is guarded by m_mutex, so seams called from other threads can
// record too.
void Seams::record(QStringList& list, const QString& text)
{
    QMutexLocker lock(&m_mutex);
    list.append(text);
}

QStringList Seams::takeMessages()
{
    QMutexLocker lock(&m_mutex);
    // std::exchange hands back the list and leaves it empty, so each message is reported only
    // once.
    return std::exchange(m_messages, {});
}

QStringList Seams::takeEvents()
{
    QMutexLocker lock(&m_mutex);
    return std::exchange(m_events, {});
}

void Seams::watchModals()
{
    // Only the active modal widget is looked at, so a stack of dialogs is taken down one per tick.
    QWidget* modal = QApplication::activeModalWidget();
    // The splash and the progress windows come and go by themselves.
    if (!modal || qobject_cast<wAboutbox*>(modal) || qobject_cast<wDocOpenProgress*>(modal))
        return;
    // A walk sets expectedModal to claim a dialog it means to handle itself; that dialog is then
    // left open and unrecorded.
    if (expectedModal && expectedModal(modal))
        return;
    // Recorded as, for example, "dialog: Title: text" for a message box, and as just the title for
    // any other window.
    QString text = modal->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(modal))
        text += QStringLiteral(": ") + box->text();
    record(m_events, QStringLiteral("dialog: ") + text);
    // A QDialog is rejected, as if the user pressed Escape; other modal widgets are closed.
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}

// Returns an empty string when both lists match exactly and in order; otherwise it describes the
// difference. Both lists are emptied even on a mismatch, so the next check starts fresh. Example:
// shown ["a"] with nothing expected gives "messages [a], expected []. ".
QString said(const QStringList& messages, const QStringList& events)
{
    const QStringList shown = Seams::current().takeMessages();
    const QStringList happened = Seams::current().takeEvents();
    QString problem;
    if (shown != messages)
        problem += QStringLiteral("messages [%1], expected [%2]. ")
                       .arg(shown.join(QStringLiteral("] [")), messages.join(QStringLiteral("] [")));
    if (happened != events)
        problem += QStringLiteral("seams [%1], expected [%2].")
                       .arg(happened.join(QStringLiteral("] [")), events.join(QStringLiteral("] [")));
    return problem;
}

// --- the user's hands -------------------------------------------------------------------

wTonvale2* frontWindow()
{
    // The last window in sessionWindows(), or nullptr when there is no application or no session
    // window.
    Application* app = Application::instance();
    if (!app)
        return nullptr;
    const QList<wTonvale2*> windows = app->sessionWindows();
    return windows.isEmpty() ? nullptr : windows.back();
}

// False while opening is not allowed, while a document is opening, while any modal widget is up,
// or while any session window is hidden, has no session, is recalculating, is saving or has a busy
// run pane. It is true when there are no windows at all.
bool settled()
{
    Application* app = Application::instance();
    if (!app || !app->OKtoOpen || app->opening() || QApplication::activeModalWidget())
        return false;
    for (wTonvale2* window : app->sessionWindows()) {
        const auto session = window->session();
        if (!window->isVisible() || !session || session->isRecalculating() || session->isSaving())
            return false;
        // A run pane reads dropped files on a worker thread; it is busy until they are in.
        for (const ccG7runs* pane : window->findChildren<ccG7runs*>())
            if (pane->busyCount > 0)
                return false;
    }
    return true;
}

// Returns an empty string once the item is triggered, else the reason it could not be. Items are
// found by object name anywhere under the menu bar.
QString chooseMenu(QWidget* window, const QString& item)
{
    auto* bar = window ? window->findChild<QMenuBar*>() : nullptr;
    if (!bar)
        return QStringLiteral("the window has no menu bar");
    QAction* action = bar->findChild<QAction*>(item);
    if (!action)
        return QStringLiteral("no menu item ") + item;
    // The menu brings its items up to date as it opens.
    for (QMenu* menu : bar->findChildren<QMenu*>())
        if (menu->actions().contains(action))
            emit menu->aboutToShow();
    // Checked only after aboutToShow, since the menu sets its items' enabled state there.
    if (!action->isEnabled())
        return QStringLiteral("the menu item %1 (%2) is disabled").arg(item, action->text());
    action->trigger();
    return {};
}

// Acts out a drag of the files onto the middle of the target: enter, then move, then drop,
// stopping at the first step that is refused. Returns an empty string when the drop is taken.
QString dropFiles(QWidget* target, const QStringList& paths)
{
    if (!target || !target->isVisible())
        return QStringLiteral("nothing visible to drop on");
    QWidget* window = target->window();
    const QPoint inWindow = target->mapTo(window, target->rect().center());
    // Delivered to whatever widget lies under that point in the window, as a real drag would be,
    // which may not be the target itself.
    QWidget* receiver = window->childAt(inWindow);
    if (!receiver)
        receiver = window;
    // The climb goes to the nearest enabled ancestor that accepts drops and stops at the window.
    while (receiver && !(receiver->acceptDrops() && receiver->isEnabled()) && !receiver->isWindow())
        receiver = receiver->parentWidget();
    // Checked again, because the climb can end on a window that does not accept drops.
    if (!receiver || !receiver->acceptDrops())
        return QStringLiteral("nothing there takes drops");
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls.append(QUrl::fromLocalFile(p));
    data.setUrls(urls);
    const QPoint at = receiver->mapFrom(window, inWindow);
    // All three actions are offered, so the receiver can choose among them.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(receiver, &enter);
    if (!enter.isAccepted())
        return QStringLiteral("the drop was refused on entering ") + receiver->objectName();
    QDragMoveEvent move(at, enter.possibleActions(), &data, Qt::LeftButton, Qt::NoModifier);
    // Each event carries the action chosen by the step before it, as a real drag would.
    move.setDropAction(enter.dropAction());
    QApplication::sendEvent(receiver, &move);
    if (!move.isAccepted())
        return QStringLiteral("the drop was refused over ") + receiver->objectName();
    QDropEvent drop(QPointF(at), move.possibleActions(), &data, Qt::LeftButton, Qt::NoModifier);
    drop.setDropAction(move.dropAction());
    QApplication::sendEvent(receiver, &drop);
    return drop.isAccepted() ? QString() : QStringLiteral("the drop was not taken by ") + receiver->objectName();
}

void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

// --- what the user sees -------------------------------------------------------------------

QString checkPicture(const QString& path, QSize expectedSize)
{
    QImage image(path);
    if (image.isNull())
        return QStringLiteral("no picture in ") + path;
    // A default QSize is invalid, so callers without a size (such as checkPdf) skip this check.
    if (expectedSize.isValid() && image.size() != expectedSize)
        return QStringLiteral("%1 is %2x%3, the window %4x%5")
            .arg(path)
            .arg(image.width())
            .arg(image.height())
            .arg(expectedSize.width())
            .arg(expectedSize.height());
    // A blank or half-drawn window has a few colours at most; a drawn one has
    // text, frames and shading.
    QSet<QRgb> colours;
    // Every third pixel in both directions is sampled: a 300x200 picture gives 100 x 67 = 6700
    // samples. Fewer than 8 distinct colours fails the picture.
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    if (colours.size() < 8)
        return QStringLiteral("%1 shows only %2 colours").arg(path).arg(colours.size());
    return {};
}

QString screenshot(QWidget* widget, const QString& name)
{
    if (!widget || !widget->isVisible())
        return QStringLiteral("nothing visible for the picture ") + name;
    // Pending events are handled first, so the grab shows any paints still queued.
    QCoreApplication::processEvents();
    // Saved in the shots folder as name.png, replacing any earlier picture with that name.
    const QString path = QDir(Places::get().shots).filePath(name + QStringLiteral(".png"));
    if (!widget->grab().save(path))
        return QStringLiteral("could not save ") + path;
    return checkPicture(path, widget->size());
}

// The SHA-256 hex digest of the file's bytes, or an empty string if the file cannot be opened.
QString checksum(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

QString checkPdf(const QString& path, const QString& name)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("no PDF at ") + path;
    // The first five bytes must be the PDF header; this is checked before any outside tool is run.
    if (!file.read(5).startsWith("%PDF-"))
        return path + QStringLiteral(" is no PDF");
    file.close();
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    // This also fails if pdfinfo cannot be started or runs longer than TestWait::kHungMs.
    if (!info.waitForFinished(TestWait::kHungMs) || info.exitCode() != 0)
        return QStringLiteral("pdfinfo cannot read ") + path + QStringLiteral(": ") +
               QString::fromLocal8Bit(info.readAllStandardError());
    const QString text = QString::fromLocal8Bit(info.readAllStandardOutput());
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(text);
    if (!pages.hasMatch() || pages.captured(1).toInt() < 1)
        return path + QStringLiteral(" has no pages");
    const QString prefix = QDir(Places::get().shots).filePath(name);
    QProcess render;
    // Draws only page one at 60 dpi; -singlefile makes pdftoppm write prefix.png with no page
    // number, which is the file checked below.
    render.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-f"),
                  QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                  QStringLiteral("-singlefile"), path, prefix});
    if (!render.waitForFinished(TestWait::kHungMs) || render.exitCode() != 0)
        return QStringLiteral("pdftoppm cannot draw ") + path;
    // No size is given, so only the count of colours is checked.
    return checkPicture(prefix + QStringLiteral(".png"));
}

} // namespace Walk

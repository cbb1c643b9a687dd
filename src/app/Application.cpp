// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Application.h"

#include "app/ShellSessionViews.h"
#include "app/SingleInstance.h"
#include "ui/runpane/ccG7runs.h"
#include "ui/session/wTonvale2.h"
#include "app/cRecentItemsList.h"
#include "color/ColorGlobals.h"
#include "compare/ColorStandardsRegistry.h"
#include "foundation/AppServices.h"
#include "foundation/cDocument.h"
#include "foundation/FileChecks.h"
#include "foundation/FileTypes.h"
#include "foundation/FolderWalk.h"
#include "foundation/Log.h"
#include "foundation/PrefFile.h"
#include "foundation/HeldUserMessages.h"
#include "foundation/REALEasyPrefs.h"
#include "foundation/SafeFileWriter.h"
#include "foundation/SessionContainer.h"
#include "measurement/QVcolorList.h"
#include "measurement/SinglaneExtraction.h"
#include "pressmatch/PressMatch.h"
#include "session/SessionViews.h"
#include "session/cSessionDocCurve.h"
#include "session/cSessionDocRoot.h"
#include "session/SessionFileRead.h"
#include "session/cSuperSessionDoc.h"
#include "ui/foundation/FoundationDialogs.h"
#include "ui/controls/wDocOpenProgress.h"
#include "ui/foundation/QtUserMessages.h"
#include "ui/foundation/WindowPlacement.h"
#include "ui/shell/ShellArt.h"
#include "ui/shell/ShellPlatform.h"
#include "ui/shell/wAboutbox.h"
#include "ui/prefs/wPreferences.h"
#include "ui/web/VersionCheckService.h"
#include "ui/web/WebConnection.h"
#include "ui/web/wFeedbackSystem.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoopLocker>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#ifndef TONVALE_WEB_MAKER_SITE
#define TONVALE_WEB_MAKER_SITE ""
#endif
#ifndef TONVALE_WEB_COMAKER_SITE
#define TONVALE_WEB_COMAKER_SITE ""
#endif
#ifndef TONVALE_WEB_STANDARDS_SITE
#define TONVALE_WEB_STANDARDS_SITE ""
#endif
#ifndef TONVALE_WEB_GRACOL_SITE
#define TONVALE_WEB_GRACOL_SITE ""
#endif

namespace {

Application* g_instance = nullptr;
std::atomic<int> g_openReadsRunning{0};
std::atomic<int> g_applicationThreadsRunning{0};

// A reason that follows ""<name>" was not opened: " says no second time
// which file it is: the reader's "The file "<name>" …" reads "The file …",
// its ""<name>", line 7: …" reads "Line 7: …", a sentence opening with
// ""<name>" is …" reads "It is …", and a leading "<name>: " or ""<name>": "
// goes. Whatever else names the file is kept as written.
QString namedOnceAfter(const QString& name, QString reason)
{
    for (const QString& lead : {name + QStringLiteral(": "), u'"' + name + QStringLiteral("\": ")})
        if (reason.startsWith(lead))
            reason = reason.mid(lead.size());
    const QString quoted = u'"' + name + u'"';
    for (qsizetype at = reason.indexOf(quoted); at >= 0; at = reason.indexOf(quoted, at)) {
        const QStringView before = QStringView(reason).left(at);
        const QStringView after = QStringView(reason).mid(at + quoted.size());
        if (before.endsWith(u"The file ") || before.endsWith(u"the file ")) {
            reason.remove(at - 1, quoted.size() + 1);
            continue;
        }
        const QStringView lead = before.trimmed();
        const bool opensSentence = lead.isEmpty() || lead.endsWith(u'.');
        if (after.startsWith(u", line ")) {
            reason.replace(at, quoted.size() + 3, opensSentence ? QStringLiteral("L") : QStringLiteral("l"));
            continue;
        }
        if (opensSentence && after.startsWith(u' ')) {
            reason.replace(at, quoted.size(), QStringLiteral("It"));
            continue;
        }
        at += quoted.size();
    }
    return reason;
}

// Where the processes of this user keep their records of writes in progress.
QString writeRecordsFolder()
{
    return REALEasyPrefs::defaultPrefsFolder() + QStringLiteral("/Writes in progress");
}

const QString kUnknownFiletype = QStringLiteral("This is an unknown filetype");
const QString kPredecessorRefused =
    QStringLiteral("Tonvale2 does not directly open Tonvale1 documents at this time");

// Why a file of a known kind that opens nothing (a picture, a profile) was
// not opened, to follow "... was not opened: it".
struct WebPage
{
    const char16_t* item;
    const char16_t* siteKey; // preferences key of the site's base address
    const char* siteDefault; // the build's default, usually empty
    const char16_t* path;
    const char16_t* query;
};

const WebPage kWebPages[] = {
    {u"WebMakerSite", u"webMakerSite", TONVALE_WEB_MAKER_SITE, u"/", u"pid=1.tonvale2"},
    {u"WebCoMakerSite", u"webCoMakerSite", TONVALE_WEB_COMAKER_SITE, u"/", u""},
    {u"WebSupport", u"webMakerSite", TONVALE_WEB_MAKER_SITE, u"/tonvale2/support/", u"pid=1.tonvale2"},
    {u"WebUpdatesforP2Ptargets", u"webCoMakerSite", TONVALE_WEB_COMAKER_SITE, u"/Images_and_targets.html", u""},
    {u"WebStandardsOrgSite", u"webStandardsOrgSite", TONVALE_WEB_STANDARDS_SITE, u"/", u""},
    {u"WebGRACoLSite", u"webGRACoLSite", TONVALE_WEB_GRACOL_SITE, u"/", u""},
};

const WebPage* findWebPage(const QString& item)
{
    for (const WebPage& page : kWebPages)
        if (item == QStringView(page.item))
            return &page;
    return nullptr;
}

// The text of a site's base address: the preference, or the build's default.
QString siteText(const WebPage& page)
{
    return REALEasyPrefs::GetPrefString(QStringView(page.siteKey), QString::fromUtf8(page.siteDefault))
        .trimmed();
}

// A site's base address: https with a host, or nothing.
QUrl siteBase(const WebPage& page)
{
    const QUrl url(siteText(page), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty())
        return {};
    return url;
}

// Why a site's item is greyed, for its tip; empty when it is not.
QString siteProblem(const WebPage& page)
{
    if (siteText(page).isEmpty())
        return QStringLiteral("No site address is configured");
    if (siteBase(page).isEmpty())
        return QStringLiteral("The site address configured is not an https address with a host");
    return {};
}

// A window the user can see and use: a popup, a tip or a window hidden
// does not keep the program running.
bool shownToTheUser(const QWidget* w)
{
    if (!w->isWindow() || !w->isVisible())
        return false;
    switch (w->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Tool:
    case Qt::SplashScreen:
        return true;
    default:
        return false;
    }
}

bool hiddenFromWindowMenu(const QString& title)
{
    for (const char16_t* name : {u"ConfirmQuit", u"Graph Control", u"Plot Items"})
        if (title.compare(QStringView(name), Qt::CaseInsensitive) == 0)
            return true;
    return title.isEmpty();
}

// What the preferences window asks of the application.
class ApplicationPreferencesHost final : public PreferencesHost
{
public:
    explicit ApplicationPreferencesHost(Application& app) : m_app(app) {}
    bool versionCheckingDisabled() const override { return m_app.versionCheckingDisabled; }
    void setVersionCheckingDisabled(bool disabled) override
    {
        m_app.versionCheckingDisabled = disabled;
        m_app.versionCheck().setVersionCheckingDisabled(disabled);
    }
    void checkVersion(std::function<void()> recorded) override
    {
        if (recorded)
            QObject::connect(&m_app.versionCheck(), &VersionCheckService::checkFinished, &m_app.versionCheck(),
                             [recorded = std::move(recorded)](int) { recorded(); }, Qt::SingleShotConnection);
        if (m_app.checkVersion)
            m_app.checkVersion(true);
    }
    void refreshDEprefs() override { m_app.refreshDEprefs(); }

private:
    Application& m_app;
};

} // namespace

// The application's threads. Each is kept to be joined, never detached while
// the application lives: the end of the program waits for them (within a
// bound) instead of racing them. What a thread shares with the application
// lives in `State`, which the thread holds too.
class Application::Threads
{
public:
    using Work = std::function<void(const std::atomic<bool>& ending)>;

    ~Threads() { end(std::chrono::milliseconds(endThreadsWithinMs)); }

    void start(Work work)
    {
        joinEnded();
        auto done = std::make_shared<std::atomic<bool>>(false);
        g_applicationThreadsRunning.fetch_add(1);
        std::thread thread([state = m_state, done, work = std::move(work)]() mutable {
            work(state->ending);
            // What the work holds goes before it counts as done.
            work = nullptr;
            {
                const std::lock_guard lock(state->mutex);
                done->store(true);
            }
            state->ended.notify_all();
            g_applicationThreadsRunning.fetch_sub(1);
        });
        m_threads.push_back({std::move(thread), std::move(done)});
    }

    // Tells the threads that the application ends and waits up to `bound`
    // for them. One still running then is left to itself, holding only its
    // own state.
    void end(std::chrono::milliseconds bound)
    {
        m_state->ending.store(true);
        {
            std::unique_lock lock(m_state->mutex);
            m_state->ended.wait_for(lock, bound, [this] {
                return std::all_of(m_threads.begin(), m_threads.end(), [](const Entry& e) { return e.done->load(); });
            });
        }
        for (Entry& e : m_threads) {
            if (e.done->load()) {
                e.thread.join();
            } else {
                App::debugLog(QStringLiteral("a thread of the application did not end in time"));
                e.thread.detach();
            }
        }
        m_threads.clear();
    }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable ended;
        std::atomic<bool> ending{false};
    };
    struct Entry
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    void joinEnded()
    {
        const auto ended = std::partition(m_threads.begin(), m_threads.end(),
                                          [](const Entry& e) { return !e.done->load(); });
        for (auto it = ended; it != m_threads.end(); ++it)
            it->thread.join();
        m_threads.erase(ended, m_threads.end());
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
    std::vector<Entry> m_threads;
};

// One file or folder given to open, read on a worker: the walk through
// folders, the kind of each file and its contents. What it found is opened
// on the GUI thread, in the order of the walk.
struct Application::OpenRead
{
    struct Found
    {
        enum class Kind { Session, Measurement } kind;
        QString path; // canonical
        std::unique_ptr<SessionFileRead> session; // read on the worker, handed to the GUI thread
        std::shared_ptr<QVcolorList> set;
        QString error; // why the set is missing
    };

    QString path;
    std::function<void(const QString&)> beforeRead;
    std::function<void(const QString&)> whileReadingSession;
    std::function<void(const QString&, qint64)> whileInflatingSession;
    // Taken on the GUI thread: what the sessions are read with.
    std::shared_ptr<const cPrefFile> preferences;
    std::vector<Found> found;
    QStringList problems; // one line per file that could not be opened
    bool unknownSeen = false;
    // A folder with something in it was walked: the problems are told as a list.
    bool folder = false;
    // Taken on the GUI thread: the files of the sessions open, which are
    // not read again (canonical paths).
    // The files of the sessions open when the read began, known by what
    // the system says they are, however their paths are spelt.
    std::vector<FileChecks::FileIdentity> openSessionFiles;
    bool isOpenSession(const QString& path) const;
    std::atomic<bool> cancelled{false};
    std::mutex mutex;
    std::condition_variable doneSignal;
    bool finished = false; // under mutex

    // Walks what was given (FolderWalk), opening each file found.
    void collect(const QString& item);
    // Opens one file the walk found: `item` as given or listed, `target`
    // where its links lead.
    void openItem(const QString& item, const QString& target);
};

namespace {

// One session file, whatever the spelling of its two paths: a link, a bind
// mount or a second name (a hard link) reach the same file.
bool isSameSessionFile(const FileChecks::FileIdentity& a, const FileChecks::FileIdentity& b)
{
    return a.exists && b.exists && a.sameFile(b);
}

} // namespace

bool Application::OpenRead::isOpenSession(const QString& path) const
{
    const FileChecks::FileIdentity file = FileChecks::identityOf(path);
    return std::any_of(
        openSessionFiles.begin(), openSessionFiles.end(),
        [&file](const FileChecks::FileIdentity& open) { return isSameSessionFile(open, file); });
}

void Application::OpenRead::collect(const QString& item)
{
    // Folders are walked as every road that takes them walks them; a folder
    // named like a document that gave nothing was taken for one by the user.
    struct Walked
    {
        QString given;
        std::size_t foundBefore;
        qsizetype problemsBefore;
    };
    std::vector<Walked> walking;
    FolderWalk walk;
    walk.goOn = [this] { return !cancelled.load(); };
    walk.problem = [this](const QString& line) { problems.append(line); };
    walk.entered = [this, &walking](const QString& path) {
        walking.push_back({QFileInfo(path).fileName(), found.size(), problems.size()});
    };
    walk.left = [this, &walking](const QString& path) {
        const Walked w = walking.back();
        walking.pop_back();
        const bool documentName = w.given.endsWith(FileTypes::Sess2Doc().extension, Qt::CaseInsensitive) ||
                                  w.given.endsWith(FileTypes::TEXT().extension, Qt::CaseInsensitive);
        if (documentName && found.size() == w.foundBefore && problems.size() == w.problemsBefore)
            problems.append(FileChecks::notOpenedMessage(path, FileChecks::emptyFolder()));
    };
    walk.file = [this](const QString& path, const QString& target) {
        openItem(path, target);
        return !cancelled.load();
    };
    walk.walk(item);
    if (walk.folderSeen())
        folder = true;
}

void Application::OpenRead::openItem(const QString& item, const QString& target)
{
    const QString given = QFileInfo(item).fileName();
    if (beforeRead)
        beforeRead(target);
    const QString kind = FileTypes::whatisit(target);
    if (kind == u"unknown") {
        unknownSeen = true;
        problems.append(kUnknownFiletype + QStringLiteral(": ") + given);
    } else if (kind == u"sessDoc") {
        problems.append(kPredecessorRefused + QStringLiteral(": ") + given);
    } else if (kind == u"sess2Doc" && isOpenSession(target)) {
        found.push_back(Found{Found::Kind::Session, target, nullptr, nullptr, QString()});
    } else if (kind == u"sess2Doc") {
        // The whole session is read here, its sets parsed and its runs
        // calculated; the GUI thread only shows it.
        Found f{Found::Kind::Session, target, std::make_unique<SessionFileRead>(target, preferences), nullptr,
                QString()};
        // Cancel stops the reading of the archive too, also inside an entry
        // as it is inflated.
        const auto goOnInflating = [this, &target](qint64 inflated) {
            if (whileInflatingSession)
                whileInflatingSession(target, inflated);
            return !cancelled.load();
        };
        QString error;
        FileChecks::ReadFileIdentity opened;
        const std::unique_ptr<SessionContainer> container =
            cSuperSessionDoc::openSessionContainer(target, &error, &opened, goOnInflating);
        if (cancelled.load())
            return;
        bool told = false;
        const auto goOn = [this, &told, &target](int) {
            if (whileReadingSession && !told) {
                told = true;
                whileReadingSession(target);
            }
            return !cancelled.load();
        };
        if (!f.session->read(container.get(), error, goOn, opened))
            return;
        found.push_back(std::move(f));
    } else if (kind == u"TEXT") {
        Found f{Found::Kind::Measurement, target, nullptr, std::make_shared<QVcolorList>(), QString()};
        if (!f.set->readFile(target, &f.error))
            f.set.reset();
        else
            // What taking it costs by its readings is done here, not on
            // the window's thread.
            f.set->prepareColourSpreads();
        found.push_back(std::move(f));
    } else {
        // Every other file found is named with what it is: a picture or a
        // profile given among sheets is not passed over without a word.
        QString why = FileTypes::neverReadBecause(kind);
        if (why.isEmpty())
            why = QStringLiteral("is not a session or measurement file");
        problems.append(FileChecks::notOpenedMessage(item, why));
    }
}

Application::Application()
    : m_messages(std::make_unique<QtUserMessages>()), m_dialogs(std::make_unique<FoundationDialogs>()),
      m_views(std::make_unique<ShellSessionViews>()), m_threads(std::make_unique<Threads>())
{
    g_instance = this;
    QApplication::setApplicationName(QStringLiteral("Tonvale2"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tonvale2"));
    QApplication::setApplicationVersion(QStringLiteral(TONVALE_VERSION));
    QApplication::setOrganizationName(QStringLiteral("Quorvex"));
    QApplication::setWindowIcon(ShellArt::appIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("tonvale2"));
    m_previousMessages = UserMessages::install(m_messages.get());
    m_views->windowMade = [this](wTonvale2* w) { windowMade(w); };
    // Every run of a session window gets its calibration pane.
    wTonvale2::setRunPaneMaker(&ccG7runs::make);
    m_previousViews = SessionViews::install(m_views.get());
    // Every file written names its folder in a record while it is under way,
    // beside the preferences, for the next start to clean after a kill.
    m_previousWriteRecords =
        AppServices::change([](AppServices& s) { s.writeRecords = writeRecordsFolder(); }).writeRecords;
    PressMatch::registerCurveFactory();
    m_setupWork = &Application::setupApp;
    m_preferencesHost = std::make_unique<ApplicationPreferencesHost>(*this);
    showPreferences = [this] { wPreferences::instance(*m_preferencesHost)->display(); };
    showFeedback = [] { wFeedbackSystem::showWindow(cQVWebConnection::QVwebsite()); };
    checkVersion = [this](bool forced) {
        versionCheck().setVersionCheckingDisabled(versionCheckingDisabled);
        versionCheck().checkVersion(forced);
    };
    MenuBarCurve::setApplicationHandler(this);
    qApp->installEventFilter(this);
    m_readPoll.setInterval(5);
    connect(&m_readPoll, &QTimer::timeout, this, &Application::readPolled);
    m_readShownAfter.setSingleShot(true);
    connect(&m_readShownAfter, &QTimer::timeout, this, &Application::showReadProgress);
    // Every window opens wholly on the screen that shows its parent.
    keepWindowsOnScreen();
}

Application::~Application()
{
    // Reads under way are given up; they and the removal of what killed
    // writes left end before anything they use goes.
    for (const std::weak_ptr<OpenRead>& weak : m_openReads)
        if (const std::shared_ptr<OpenRead> read = weak.lock()) {
            const std::lock_guard lock(read->mutex);
            read->cancelled.store(true);
        }
    m_threads->end(std::chrono::milliseconds(endThreadsWithinMs));
    delete m_openProgress.data();
    qApp->removeEventFilter(this);
    wTonvale2::setRunPaneMaker({});
    MenuBarCurve::setApplicationHandler(nullptr);
    for (wTonvale2* w : sessionWindows())
        delete w;
    m_sessions.clear();
    delete m_splash.data();
    SessionViews::install(m_previousViews);
    UserMessages::install(m_previousMessages);
    AppServices::change([this](AppServices& s) { s.writeRecords = m_previousWriteRecords; });
    if (g_instance == this)
        g_instance = nullptr;
}

VersionCheckService& Application::versionCheck()
{
    if (!m_versionCheck) {
        m_versionCheck = new VersionCheckService(this);
        m_versionCheck->setCurrentVersion(QCoreApplication::applicationVersion());
    }
    return *m_versionCheck;
}

Application* Application::instance()
{
    return g_instance;
}

int Application::threadsRunning()
{
    return g_applicationThreadsRunning.load();
}

// --- start-up -------------------------------------------------------------------

void Application::start(const QStringList& files)
{
    if (m_started)
        return;
    m_started = true;
    // What saves and reports of an earlier run that was killed left in the
    // temporary folder.
    cDocument::removeAbandonedSaveFolders();
    SafeFileWriter::removeAbandonedTempFolders();
    for (const QString& file : files)
        openDocumentEvent(SingleInstance::fileArgument(file, QDir::currentPath()));

    curveMode = true;
    appName = QStringLiteral("Tonvale2");
    (void)cQVWebConnection::QVwebsite(); // makes the object; connects to nothing

    QString error;
    if (!REALEasyPrefs::InitPrefFile(QStringLiteral("Tonvale 2 Prefs"), &error))
        UserMessages::show(QStringLiteral("Error: The preferences could not be opened. ") + error +
                               QStringLiteral(" Settings changed in this session will not be kept."),
                           UserMessages::Kind::Caution);
    REALEasyPrefs::SetPrefString(QStringLiteral("Tonvale 2"), QStringLiteral("2.0"));
    REALEasyPrefs::WritePrefsFile();

    recentItemsMenu = std::make_unique<cRecentItemsList>();
    // Files that writes killed half-way left: beside the sessions the user
    // works with, beside the preferences, and in every folder that a dead
    // process's record of writes in progress names. Looked for on a worker:
    // a folder on a network share that stopped answering must not hold up
    // the start.
    QStringList folders{REALEasyPrefs::QVTprefsFolder()};
    for (const QString& item : recentItemsMenu->recentItems())
        folders.append(QFileInfo(item).absolutePath());
    m_threads->start([records = writeRecordsFolder(), folders,
                      before = beforeRemovingAbandonedWrites](const std::atomic<bool>& ending) {
        if (before)
            before(ending);
        if (!ending.load())
            SafeFileWriter::removeAbandonedWrites(records, folders);
    });

    m_splash = new wAboutbox;
    m_splash->setAttribute(Qt::WA_DeleteOnClose);
    m_splash->setWindowModality(Qt::ApplicationModal);
    connect(m_splash, &wAboutbox::closed, this, [this] {
        if (quitting)
            endProgram();
        continueStartup();
    });
    m_splash->startupFlash(m_setupWork);
    m_splash->show();
}

void Application::setSetupWork(std::function<void(wAboutbox&)> work)
{
    m_setupWork = std::move(work);
}

void Application::setupApp(wAboutbox& splash)
{
    ColorStandardsRegistry& registry = ColorStandardsRegistry::shared();
    registry.setup();
    ColorGlobals::gSetupReferenceLUTs();
    (void)registry.colorStandards();
    splash.markSetupComplete();
}

void Application::continueStartup()
{
    OKtoOpen = true;
    versionCheckingDisabled = REALEasyPrefs::GetPrefBoolean(u"VersionCheckDisabled", false);
    if (checkVersion)
        checkVersion(false);
    if (!filepeg.isEmpty() && !quitting) {
        // The files are opened in turn, and so are those handed over
        // meanwhile (a second start); start-up is over once they are.
        m_startupOpening = true;
        for (const QString& path : std::exchange(filepeg, {}))
            openfile(path);
        openWaiting();
    } else {
        newDocument();
        emit startupFinished();
    }
}

void Application::startupOpened()
{
    // Every file was refused (a damaged session, a file of another kind):
    // the user keeps a window to work in, as after a start without files,
    // instead of a program running with none.
    if (m_sessions.empty() && !quitting && !m_ending)
        newDocument();
    emit startupFinished();
}

// --- documents --------------------------------------------------------------------

void Application::openDocumentEvent(const QString& path)
{
    if (OKtoOpen)
        openfile(path);
    else
        filepeg.append(path);
}

void Application::openfile(const QString& given)
{
    // Whatever road it came by (a dialog, Open Recent, a drop, a later
    // start), a name is one of the file system: a relative one is taken in
    // the current folder, and a leading ":" is part of the name.
    const QString path = FileChecks::fileSystemPath(given);
    // Quit means quit: once it goes on, nothing opens (a window would only
    // ask about being saved, or hold up the end).
    if (m_ending) {
        App::debugLog(QStringLiteral("the program ends: %1 is not opened").arg(path));
        return;
    }
    // A file handed over while another is being read (a second start, a
    // timer) waits for its turn. So does one handed over while Quit asks
    // whether a session may close: read now, it would stack its window over
    // the question, which would then take no answer until every file is
    // open; it opens if the user cancels the Quit.
    if (m_reading || m_askingToQuit) {
        m_waitingOpens.append(path);
        return;
    }
    App::debugLog(QStringLiteral("opening ") + path);
    // Until what it found is open, what is handed over waits, and the
    // program does not end because its last window went meanwhile: the file
    // the user asked for opens in a window of its own.
    m_reading = true;
    if (!m_opensKeepRunning)
        m_opensKeepRunning = std::make_unique<QEventLoopLocker>();
    startRead(path);
}

void Application::openFoundFromNext()
{
    const std::shared_ptr<OpenRead> read = m_opening;
    if (!read)
        return;
    while (m_openingNext < read->found.size() && !m_ending) {
        const std::size_t index = m_openingNext++;
        if (askedBeforeOpening(read, index))
            return;
        // Asked nothing before, it asks nothing now.
        const SinglaneChoiceInTurn unasked;
        openFound(*read, index);
    }
    m_opening.reset();
    m_reading = false;
    // What was not opened (a session open already) goes here, on the
    // thread its objects were handed to.
    read->found.clear();
    if (!read->problems.isEmpty() && !m_ending) {
        if (read->unknownSeen)
            ShellPlatform::current().beep();
        if (!read->folder)
            UserMessages::show(read->problems.front(), UserMessages::Kind::Caution);
        else
            UserMessages::show(QStringLiteral("Some files could not be opened:\n") + read->problems.join(u'\n'),
                               UserMessages::Kind::Caution);
    }
    openWaiting();
}

bool Application::askedBeforeOpening(const std::shared_ptr<OpenRead>& read, std::size_t index)
{
    OpenRead::Found& found = read->found[index];
    iSinglaneExtractChooser* chooser = SessionViews::current().singlaneChooser();
    if (found.kind != OpenRead::Found::Kind::Measurement || !found.set || !chooser)
        return false;
    // Asked before the file's session is made: nothing of a window waits
    // for the answer, and a cancelled file leaves no window behind. The
    // choice is the program's, over whatever window is in front; the file
    // is taken from the answer, then the opening goes on.
    const std::optional<cSinglaneExtraction> asked = cSessionDocRoot::combinedTargetChoice(*found.set);
    if (!asked)
        return false;
    chooser->chooseSinglaneInTurn(*asked, this, nullptr,
                                  [this, read, index](iSinglaneExtractChooser::Choice choice) {
                                      // What the program ends with is not opened.
                                      if (m_opening != read || m_ending)
                                          return;
                                      {
                                          const SinglaneChoiceInTurn given(choice);
                                          openFound(*read, index);
                                      }
                                      openFoundFromNext();
                                  });
    return true;
}

void Application::openWaiting()
{
    if (m_ending || m_reading || m_askingToQuit)
        return;
    if (!m_waitingOpens.isEmpty())
        openfile(m_waitingOpens.takeFirst());
    if (!m_reading && !m_askingToQuit && m_waitingOpens.isEmpty()) {
        if (std::exchange(m_startupOpening, false))
            startupOpened();
        // Every open is over: with no window left (the read given up, or
        // refused with its word shown), the program may end as any other.
        m_opensKeepRunning.reset();
        if (std::exchange(m_windowCheckAfterReads, false))
            QMetaObject::invokeMethod(this, &Application::quitWhenNoWindowIsLeft, Qt::QueuedConnection);
        if (std::exchange(m_answerAfterReads, false))
            answerLaterStart();
    }
}

void Application::startRead(const QString& path)
{
    auto read = std::make_shared<OpenRead>();
    read->path = path;
    read->beforeRead = beforeRead;
    read->whileReadingSession = whileReadingSession;
    read->whileInflatingSession = whileInflatingSession;
    read->preferences = REALEasyPrefs::applicationStoreCopy();
    for (wTonvale2* window : sessionWindows())
        if (const auto session = window->session(); session && !session->filespec.isEmpty())
            read->openSessionFiles.push_back(FileChecks::identityOf(session->filespec));
    QThread* const guiThread = QThread::currentThread();
    std::erase_if(m_openReads, [](const std::weak_ptr<OpenRead>& r) { return r.expired(); });
    m_openReads.push_back(read);
    g_openReadsRunning.fetch_add(1);
    // A read that never returns (a share that stopped answering) holds up
    // the end of the program only within a bound; it holds its own state.
    m_threads->start([read, guiThread](const std::atomic<bool>&) {
        read->collect(read->path);
        bool keep = false;
        {
            // Whether the sessions go to the GUI thread or stay here to be
            // dropped is decided together with the cancellation.
            const std::lock_guard lock(read->mutex);
            keep = !read->cancelled.load();
            if (keep)
                for (OpenRead::Found& f : read->found)
                    if (f.session)
                        f.session->handOver(guiThread);
            read->finished = true;
        }
        if (!keep)
            read->found.clear();
        read->doneSignal.notify_all();
        g_openReadsRunning.fetch_sub(1);
    });
    // Nothing waits for the read: the program goes on as it was, and the
    // opening goes on from the pass of the event loop that finds it done.
    // Files that answer come back at once, without any window; a slow read
    // shows the document-open window after openProgressDelayMs, which tells
    // which file is read and lets the user give up on it.
    m_read = std::move(read);
    m_readShownAfter.start(openProgressDelayMs);
    m_readPoll.start();
}

bool Application::readFinished() const
{
    if (!m_read)
        return false;
    const std::lock_guard lock(m_read->mutex);
    return m_read->finished;
}

void Application::showReadProgress()
{
    if (!m_read || m_openProgress || readFinished())
        return;
    m_openProgress = new wDocOpenProgress;
    m_openProgress->setAttribute(Qt::WA_DeleteOnClose, false);
    m_openProgress->textProgress()->setText(QFileInfo(m_read->path).fileName());
    connect(m_openProgress->addCancelButton(), &QPushButton::clicked, this, [this] {
        if (m_read)
            giveUpRead();
    });
    m_openProgress->show();
}

void Application::readPolled()
{
    // While Quit asks the windows whether they may close, what was read
    // waits: it opens if the user keeps a window, and not if the program
    // ends.
    if (!readFinished() || m_askingToQuit)
        return;
    std::shared_ptr<OpenRead> read = endRead();
    // What was read while the program was asked to end is not opened.
    if (m_ending) {
        giveUp(*read);
        return;
    }
    m_opening = std::move(read);
    m_openingNext = 0;
    openFoundFromNext();
}

std::shared_ptr<Application::OpenRead> Application::endRead()
{
    m_readPoll.stop();
    m_readShownAfter.stop();
    if (m_openProgress) {
        m_openProgress->hide();
        m_openProgress->deleteLater();
        m_openProgress = nullptr;
    }
    return std::exchange(m_read, nullptr);
}

void Application::giveUp(OpenRead& read)
{
    const std::lock_guard lock(read.mutex);
    read.cancelled.store(true);
    // Sessions already handed over are the GUI thread's to drop; the
    // others go with the worker.
    if (read.finished)
        read.found.clear();
    App::debugLog(QStringLiteral("opening %1 was cancelled").arg(read.path));
}

void Application::giveUpRead()
{
    if (const std::shared_ptr<OpenRead> read = endRead())
        giveUp(*read);
    m_reading = false;
    openWaiting();
}

void Application::openFound(OpenRead& read, std::size_t index)
{
    OpenRead::Found& found = read.found[index];
    if (found.kind == OpenRead::Found::Kind::Session) {
        if (wTonvale2* window = documentIsOpen(found.path)) {
            ShellPlatform::current().bringToFront(window);
            noteInFront(window);
            return;
        }
        // Open when the read began and closed since: read it now.
        if (!found.session) {
            m_waitingOpens.append(found.path);
            return;
        }
        if (auto session = found.session->show())
            adopt(session);
        found.session.reset();
        if (recentItemsMenu)
            recentItemsMenu->addItem(found.path);
    } else {
        openFoundMeasurementFile(read, index);
    }
}

void Application::openFoundMeasurementFile(OpenRead& read, std::size_t index)
{
    OpenRead::Found& found = read.found[index];
    bool ok = false;
    bool cancelled = false;
    std::shared_ptr<cSuperSessionDoc> session;
    QList<HeldUserMessages::Entry> said;
    {
        // What the model says while it takes the file is worded here: one
        // line of the open's summary for a refusal, naming the file.
        HeldUserMessages held;
        session = cSuperSessionDoc::openReadMeasurementFile(std::move(found.set), found.error, &ok, &cancelled);
        said = held.held();
    }
    if (ok) {
        adopt(session);
        for (const HeldUserMessages::Entry& e : std::as_const(said))
            UserMessages::show(e.text, e.kind);
    } else {
        // A refused file leaves no session behind.
        if (session) {
            session->setDirty(false);
            if (auto* window = qobject_cast<QWidget*>(session->myWindow.data()))
                window->close();
            else
                session->close();
        }
        // The user who cancelled the extraction of a combined target is told
        // nothing: the file simply was not opened.
        if (cancelled && said.isEmpty()) {
            emit measurementFileOpened(found.path, false);
            return;
        }
        // The run names the file before each reason; the summary line names
        // it once.
        const QString name = QFileInfo(found.path).fileName();
        QStringList reasons;
        for (const HeldUserMessages::Entry& e : std::as_const(said))
            // One line of the summary a file, naming it once.
            reasons.append(namedOnceAfter(name, e.text.simplified()));
        QString reason = reasons.join(u' ');
        if (reason.isEmpty())
            reason = QStringLiteral("It holds no measurement set this program can use.");
        read.problems.append(QStringLiteral("\"%1\" was not opened: %2").arg(name, reason));
    }
    emit measurementFileOpened(found.path, ok);
}

int Application::openReadsRunning()
{
    return g_openReadsRunning.load();
}

std::shared_ptr<cSuperSessionDoc> Application::newDocument()
{
    auto session = cSuperSessionDoc::create();
    adopt(session);
    session->display();
    return session;
}

void Application::adopt(const std::shared_ptr<cSuperSessionDoc>& session)
{
    if (std::find(m_sessions.begin(), m_sessions.end(), session) == m_sessions.end())
        m_sessions.push_back(session);
}

void Application::windowMade(wTonvale2* window)
{
    connect(window, &wTonvale2::sessionClosed, this, &Application::sessionClosed);
    connect(window, &wTonvale2::closeKept, this, &Application::windowKept);
    connect(window, &wTonvale2::savedAs, this, [this](const QString& path) {
        if (recentItemsMenu)
            recentItemsMenu->addItem(path);
    });
    connect(window, &wTonvale2::aboutBoxRequested, this, [this] { showAboutBox(); });
    // Opened once the drop is over, as any other document.
    connect(
        window, &wTonvale2::sessionFilesDropped, this,
        [this](const QStringList& paths) {
            for (const QString& path : paths)
                openDocumentEvent(path);
        },
        Qt::QueuedConnection);
}

void Application::sessionClosed(cSuperSessionDoc* session)
{
    // Released on the next pass of the event loop: the window that reports
    // this is still inside its close handling. The session is told by its
    // owner, not by its address: a session that was never kept here (a
    // refused file's) is gone by then, and the next one made may have its
    // address.
    std::weak_ptr<cSuperSessionDoc> closed;
    for (const auto& s : m_sessions)
        if (s.get() == session)
            closed = s;
    QMetaObject::invokeMethod(
        this,
        [this, closed] {
            std::erase_if(m_sessions,
                          [&closed](const auto& s) { return !closed.owner_before(s) && !s.owner_before(closed); });
            // A Quit under way asks the next window.
            askNextWindowToQuit();
        },
        Qt::QueuedConnection);
}

wTonvale2* Application::documentIsOpen(const QString& path) const
{
    if (path.isEmpty())
        return nullptr;
    // Only the same file matches, however its path is spelt (Linux file
    // names are case-sensitive).
    const FileChecks::FileIdentity target = FileChecks::identityOf(FileChecks::fileSystemPath(path));
    if (!target.exists)
        return nullptr;
    for (wTonvale2* window : sessionWindows()) {
        const auto session = window->session();
        if (session && !session->filespec.isEmpty() &&
            isSameSessionFile(FileChecks::identityOf(session->filespec), target))
            return window;
    }
    return nullptr;
}

QList<wTonvale2*> Application::sessionWindows() const
{
    QList<wTonvale2*> windows;
    for (const auto& s : m_sessions)
        if (auto* w = qobject_cast<wTonvale2*>(s->myWindow.data()))
            windows.append(w);
    return windows;
}

// --- services --------------------------------------------------------------------------

void Application::bringToFront()
{
    const QList<QWidget*> windows = windowsFrontToBack();
    if (!windows.isEmpty())
        ShellPlatform::current().bringToFront(windows.front());
}

void Application::answerLaterStart()
{
    // Start-up shows a window of its own; a read under way answers once
    // over, and so do Quit's questions; a program that ends does not answer.
    if (!OKtoOpen || m_ending)
        return;
    if (m_reading || m_askingToQuit || !m_waitingOpens.isEmpty()) {
        m_answerAfterReads = true;
        return;
    }
    const QList<wTonvale2*> windows = sessionWindows();
    if (std::any_of(windows.begin(), windows.end(), [](const wTonvale2* w) { return w->isVisible(); }))
        bringToFront();
    else
        newDocument();
}

void Application::quitWhenNoWindowIsLeft()
{
    m_windowCheckQueued = false;
    // Until start-up is through, its splash and its first window are on
    // their way; so are the windows of files being read. A program that
    // ends already is not told again (a quit outside the event loop would
    // end the next one at once).
    if (!OKtoOpen || m_ending || !QGuiApplication::quitOnLastWindowClosed())
        return;
    if (m_reading || !m_waitingOpens.isEmpty()) {
        m_windowCheckAfterReads = true;
        return;
    }
    const QWidgetList windows = QApplication::topLevelWidgets();
    if (std::any_of(windows.begin(), windows.end(), shownToTheUser))
        return;
    App::debugLog(QStringLiteral("the last window has gone: the program ends"));
    QCoreApplication::quit();
}

void Application::refreshDEprefs()
{
    for (wTonvale2* window : sessionWindows())
        window->updateDEprefs();
}

wAboutbox* Application::showAboutBox()
{
    auto* box = new wAboutbox;
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Closing it ends nothing: the program ends by Quit's answers, or when
    // its last window goes.
    box->show();
    box->fullDisplay();
    return box;
}

QList<QWidget*> Application::windowsFrontToBack() const
{
    QList<QWidget*> ordered;
    for (const auto& w : m_windowOrder)
        if (w)
            ordered.append(w);
    // Windows that never became active come after the others.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!ordered.contains(w))
            ordered.append(w);
    QList<QWidget*> listed;
    for (QWidget* w : ordered) {
        const Qt::WindowType type = w->windowType();
        if (type != Qt::Window && type != Qt::Dialog)
            continue;
        if (!w->isVisible() || hiddenFromWindowMenu(w->windowTitle()))
            continue;
        listed.append(w);
    }
    return listed;
}

bool Application::eventFilter(QObject* watched, QEvent* event)
{
    // Any window going out of sight may have been the last one.
    if (event->type() == QEvent::Hide && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow() && !m_windowCheckQueued) {
        m_windowCheckQueued = true;
        QMetaObject::invokeMethod(this, &Application::quitWhenNoWindowIsLeft, Qt::QueuedConnection);
    }
    if ((event->type() == QEvent::WindowActivate || event->type() == QEvent::Show) && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w->isWindow())
            noteInFront(w);
        if (event->type() == QEvent::Show && coversTheBox(w))
            QMetaObject::invokeMethod(this, [] { QtUserMessages::raiseBoxUp(); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

bool Application::coversTheBox(const QWidget* shown)
{
    // A window of its own that comes up while a box is up or waits (a
    // session a later start hands over, a window a command opens) would
    // stand above the box that holds the program: the box comes back on
    // top once it is shown. Modal windows are boxes themselves, and a
    // window within one (a dialog the box opened) stays above it; menus and
    // tips go by themselves.
    if (!shown->isWindow() || !QtUserMessages::anyTurns())
        return false;
    const Qt::WindowType type = shown->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen)
        return false;
    for (const QWidget* w = shown; w; w = w->parentWidget())
        if (w->isWindow() && w->windowModality() != Qt::NonModal)
            return false;
    return true;
}

void Application::noteInFront(QWidget* window)
{
    m_windowOrder.removeIf([window](const QPointer<QWidget>& p) { return !p || p == window; });
    m_windowOrder.prepend(window);
}

QUrl Application::webPage(const QString& item) const
{
    const WebPage* page = findWebPage(item);
    if (!page)
        return {};
    QUrl url = siteBase(*page);
    if (url.isEmpty())
        return {};
    url.setPath(QString::fromUtf16(page->path));
    url.setQuery(QString::fromUtf16(page->query));
    return url;
}

// --- menus -------------------------------------------------------------------------------

bool Application::menuAction(const QString& item, QAction* action)
{
    // The program's commands speak for the program, whichever window's
    // menu gave them: what they say stays when that window closes.
    const QtUserMessages::SpeakingFor speaking(nullptr);
    if (item == u"FileNewSession") {
        newDocument();
    } else if (item == u"FileOpen") {
        // Within the window whose menu was used (the action's parent is its
        // menu, a window of its own), in its turn; the open is the program's
        // and goes on from the answer.
        QWidget* window = action ? qobject_cast<QWidget*>(action->parent()) : nullptr;
        while (window && (!window->isWindow() || qobject_cast<QMenu*>(window)))
            window = window->parentWidget();
        ShellPlatform::current().chooseFileToOpenInTurn(this, window, [this](const QString& path) {
            if (!path.isEmpty())
                openfile(path);
        });
    } else if (item == u"FileQuit") {
        quit();
    } else if (item == u"EditPreferences") {
        if (showPreferences)
            showPreferences();
    } else if (item.compare(u"aboutBox", Qt::CaseInsensitive) == 0) {
        showAboutBox();
    } else if (findWebPage(item)) {
        const QUrl url = webPage(item);
        if (!url.isEmpty())
            ShellPlatform::current().openUrl(url);
    } else if (item == u"WindowFeedbackSystem") {
        if (showFeedback)
            showFeedback();
    } else if (item == u"windowsmenu") {
        // An entry whose window closed since the menu was built does nothing.
        const auto window = action ? action->data().value<QPointer<QWidget>>() : QPointer<QWidget>();
        if (window)
            ShellPlatform::current().bringToFront(window);
    } else if (item == u"recentItem") {
        if (action)
            openfile(action->data().toString());
    } else {
        return false;
    }
    return true;
}

void Application::enableMenuItems(MenuBarCurve& bar)
{
    buildWindowsMenu(bar);
    if (recentItemsMenu)
        bar.setRecentEntries(recentItemsMenu->menuItems());
    bar.enable(QStringLiteral("FileOpen"));
    for (const WebPage& page : kWebPages) {
        const QString item = QString::fromUtf16(page.item);
        const QUrl base = siteBase(page);
        bar.enable(item, !base.isEmpty());
        // A greyed item says why (an empty tip is none).
        if (QAction* a = bar.action(item)) {
            const QString problem = siteProblem(page);
            a->setToolTip(problem);
            a->setStatusTip(problem);
        }
        // The home-page items are captioned with their site's domain name.
        if (!base.isEmpty() && QStringView(page.path) == u"/")
            if (QAction* a = bar.action(item))
                a->setText(base.host() + QStringLiteral("..."));
    }
}

void Application::buildWindowsMenu(MenuBarCurve& bar) const
{
    bar.setWindowEntries(windowsFrontToBack());
}

void Application::quit()
{
    // Each session window is asked in turn whether it may close, one at a
    // time; Quit chosen again meanwhile goes on with the same questions.
    quitting = true;
    m_askingToQuit = true;
    askNextWindowToQuit();
}

void Application::askNextWindowToQuit()
{
    if (!m_askingToQuit)
        return;
    QList<QPointer<wTonvale2>> windows;
    for (wTonvale2* window : sessionWindows()) {
        // A question up or waiting (asked before the Quit, or by it) is
        // answered first: the Quit goes on from its answer, and no window
        // is asked twice.
        if (window->askingBeforeClose())
            return;
        windows.append(window);
    }
    for (const QPointer<wTonvale2>& window : std::as_const(windows)) {
        if (!window || window->close())
            continue;
        // It asks now (the Quit goes on from its answer), or the user kept
        // it and the Quit is over (windowKept).
        return;
    }
    m_askingToQuit = false;
    endProgram();
}

void Application::windowKept()
{
    if (!m_askingToQuit)
        return;
    // A session the user kept ends the Quit: nothing later quits because of
    // it, and what was handed over meanwhile opens.
    quitting = false;
    m_askingToQuit = false;
    // Once the answer's slot has returned.
    QMetaObject::invokeMethod(this, &Application::openWaiting, Qt::QueuedConnection);
}

void Application::endProgram()
{
    m_ending = true;
    m_waitingOpens.clear();
    m_answerAfterReads = false;
    // The read under way is given up: nothing more opens.
    if (const std::shared_ptr<OpenRead> read = endRead())
        giveUp(*read);
    m_opensKeepRunning.reset();
    QCoreApplication::quit();
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/web/wFeedbackSystem.h"

#include "foundation/FileChecks.h"
#include "foundation/LongTask.h"
#include "foundation/REALEasyPrefs.h"
#include "foundation/UserMessages.h"
#include "ui/foundation/FileDialogs.h"
#include "ui/foundation/LongTaskProgressDialog.h"
#include "ui/shell/MenuBarCurve.h"
#include "ui/web/WebConnection.h"
#include "web/VersionCheck.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QSysInfo>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace FeedbackProtocol;

namespace {

// Holds the one open window; being a QPointer, it becomes null once the window is deleted on close
// (WA_DeleteOnClose), so the next showWindow builds a new window instead of reusing a dead
// pointer.
QPointer<wFeedbackSystem> g_instance;
// Empty unless tests set it; when empty, Load file uses the file dialog in turn.
wFeedbackSystem::FileChooser g_chooser;

// Files larger than this are not sent.
constexpr qint64 kMaxUploadBytes = qint64(1) << 30;

// The rows are handed to typeCode by index, so reordering them changes the code sent; row 0 is the
// placeholder, and row 3 is tested by index in buildFormPage to disable the behavior pop-up.
const QStringList kTypes{QStringLiteral("<select type>"), QStringLiteral("Tech Support Question"),
                         QStringLiteral("Bug / Malfunction"), QStringLiteral("Feature Request")};
// Handed to behaviorCode by index, so the order of these rows fixes the code sent for each choice.
const QStringList kBehaviors{QStringLiteral("<select behavior>"), QStringLiteral("application crash"),
                             QStringLiteral("incorrect behavior"), QStringLiteral("slow"),
                             QStringLiteral("user interface issue"), QStringLiteral("redraw issue"),
                             QStringLiteral("other")};

// Shown on the form's Platform line and passed again to setupParameterList at submit time.
QString osVersion()
{
    return QSysInfo::prettyProductName();
}

} // namespace

// With no usable address the user gets the connection's own explanation and no window; otherwise
// the existing window is reused, so at most one window exists at a time.
wFeedbackSystem* wFeedbackSystem::showWindow(cQVWebConnection& connection)
{
    if (!connection.isConfigured()) {
        UserMessages::show(connection.addressProblemText(), UserMessages::Kind::Note);
        return nullptr;
    }
    if (!g_instance)
        g_instance = new wFeedbackSystem(connection);
    g_instance->show();
    g_instance->raise();
    g_instance->activateWindow();
    return g_instance;
}

wFeedbackSystem* wFeedbackSystem::openInstance()
{
    return g_instance;
}

void wFeedbackSystem::setFileChooser(FileChooser chooser)
{
    g_chooser = std::move(chooser);
}

wFeedbackSystem::wFeedbackSystem(cQVWebConnection& connection)
    : QWidget(nullptr, Qt::Window), m_connection(connection), m_uploadTask(std::make_unique<LongTask>())
{
    setObjectName(QStringLiteral("wFeedbackSystem"));
    setWindowTitle(QStringLiteral("Quorvex Feedback System"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                   | Qt::CustomizeWindowHint);
    setAcceptDrops(true);

    // The socket gets the connection's TLS settings, so file uploads check certificates as the
    // form post does; it also keeps pointers to this window and to the upload task.
    m_socket = new PostSocket(this);
    m_socket->setSslConfiguration(connection.sslConfiguration());
    m_socket->myWindow = this;
    m_socket->myTask = m_uploadTask.get();

    // The program's menu bar above the window's fixed content.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // SetFixedSize makes the window take exactly the size of the menu bar plus the fixed content
    // below it, so the window cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setMenuBar(MenuBarCurve::install(this)->menuBar());
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("content"));
    // The content is 573 by 649 pixels; the page panel sits inside it at (2, 2), 564 by 640.
    m_content->setFixedSize(573, 649);
    layout->addWidget(m_content);

    m_pages = new QStackedWidget(m_content);
    m_pages->setGeometry(2, 2, 564, 640);
    auto* form = new QWidget(m_pages);
    auto* status = new QWidget(m_pages);
    // Page 0 is the form and page 1 the status page; drags, drops and Return test currentIndex
    // against these numbers.
    m_pages->addWidget(form);
    m_pages->addWidget(status);
    buildFormPage(form);
    buildStatusPage(status);
    m_pages->setCurrentIndex(0);

    m_uploadTask->setDelayMilliseconds(0);
    m_uploadTask->setMyWindow(this);
    // uploadAll runs as the task's work, on the task's thread, and reaches the GUI only through
    // queued calls.
    m_uploadTask->setWork([this](LongTask& task) { uploadAll(task); });
    m_uploadTask->setUserAbortHandler([this](LongTask&) {
        // On the task's thread: the message and the disconnect belong to the
        // GUI thread.
        QMetaObject::invokeMethod(this, [this] { showStopped(QString::fromLatin1(kUploadAborted)); },
                                  Qt::QueuedConnection);
    });
    // While an upload runs, the program's quitting is watched for.
    connect(m_uploadTask.get(), &LongTask::finished, this, [this] { qApp->removeEventFilter(this); });
    // The work's own reasons come as the message; a failed post leaves its
    // reason with the socket.
    connect(m_uploadTask.get(), &LongTask::failed, this, [this](const QString& message) {
        // A message the work threw wins, such as a file too large; an empty one, as thrown after a
        // failed post, falls through to the unreadable-file reason and then to the socket's own
        // failure.
        showStopped(!message.isEmpty()                 ? message
                    : !m_unreadable.isEmpty()          ? m_unreadable
                    : !m_socket->failure().isEmpty() ? m_socket->failure()
                                                       : QStringLiteral("The upload failed."));
    });
}

wFeedbackSystem::~wFeedbackSystem()
{
    // The task is stopped before the socket is disconnected, so the work can no longer queue a
    // post after the disconnect.
    m_uploadTask->cancelAndWait();
    m_socket->disconnectSocket();
}

void wFeedbackSystem::buildFormPage(QWidget* page)
{
    QFont small = QApplication::font();
    // Captions and fields use 90% of the application's font size.
    small.setPointSizeF(small.pointSizeF() * 0.9);
    QFont bold = small;
    bold.setBold(true);
    constexpr int fieldLeft = 150;

    auto caption = [&](const QString& text, int top, int height = 22) {
        auto* l = new QLabel(text, page);
        l->setFont(small);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Captions end 16 pixels before the field column at x 150, so they run from x 10 with
        // width 134, right-aligned.
        l->setGeometry(10, top, fieldLeft - 16, height);
        return l;
    };
    auto lineEdit = [&](const QString& name, int top, int width) {
        auto* e = new QLineEdit(page);
        e->setObjectName(name);
        e->setFont(small);
        e->setGeometry(fieldLeft, top, width, 22);
        return e;
    };
    auto textArea = [&](const QString& name, int top) {
        auto* e = new QPlainTextEdit(page);
        e->setObjectName(name);
        e->setFont(small);
        e->setGeometry(fieldLeft, top, 359, 113);
        e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Tab moves focus to the next control instead of typing a tab character.
        e->setTabChangesFocus(true);
        return e;
    };
    auto popup = [&](const QString& name, const QStringList& rows, int top) {
        auto* c = new QComboBox(page);
        c->setObjectName(name);
        c->setFont(small);
        c->addItems(rows);
        c->setGeometry(fieldLeft, top, 220, 24);
        return c;
    };

    auto* heading = new QLabel(QStringLiteral("Create a new feedback item:"), page);
    QFont headingFont = QApplication::font();
    headingFont.setBold(true);
    heading->setFont(headingFont);
    heading->setGeometry(20, 12, 400, 22);

    caption(QStringLiteral("Name*:"), 46);
    m_name = lineEdit(QStringLiteral("fieldName"), 46, 276);
    caption(QStringLiteral("Email Address*:"), 76);
    m_email = lineEdit(QStringLiteral("fieldEmail"), 76, 276);
    m_cc = new QCheckBox(QStringLiteral("CC report to\nthis address"), page);
    m_cc->setObjectName(QStringLiteral("checkboxCCreport"));
    m_cc->setFont(small);
    m_cc->setGeometry(fieldLeft + 286, 52, 124, 40);
    // Checked before any handler is connected, so no toggled signal fires here; the matching "yes"
    // is set by hand further down.
    m_cc->setChecked(true);

    caption(QStringLiteral("Type*:"), 110);
    m_type = popup(QStringLiteral("popupFBItype"), kTypes, 109);
    caption(QStringLiteral("Platform:"), 140);
    auto* platform = new QLabel(QStringLiteral(" ") + osVersion(), page);
    platform->setObjectName(QStringLiteral("textPlatform"));
    platform->setFont(bold);
    platform->setGeometry(fieldLeft, 140, 380, 22);
    caption(QStringLiteral("Application:"), 162);
    // The program's version follows the application name, or a fixed name when the application has
    // none.
    auto* application = new QLabel(QApplication::applicationName().isEmpty()
                                       ? QStringLiteral("Tonvale2 ") + VersionCheck::programVersion()
                                       : QApplication::applicationName() + u' ' + VersionCheck::programVersion(),
                                   page);
    application->setObjectName(QStringLiteral("StaticText5"));
    application->setFont(bold);
    application->setGeometry(fieldLeft, 162, 380, 22);
    // The section pop-up belongs to another of the maker's products: kept,
    // never shown.
    m_section = popup(QStringLiteral("PopupMenu2"),
                      {QStringLiteral("<select section>"), QStringLiteral("Application-wide")}, 184);
    // Hidden and disabled, the user can never change it, so its handler below runs only when code
    // changes its row.
    m_section->setVisible(false);
    m_section->setEnabled(false);

    caption(QStringLiteral("Subject*:"), 192);
    m_subject = lineEdit(QStringLiteral("fieldSubject"), 192, 360);
    caption(QStringLiteral("Behavior:"), 224);
    m_behavior = popup(QStringLiteral("popupBehavior"), kBehaviors, 223);
    caption(QStringLiteral("Description*:"), 256);
    m_description = textArea(QStringLiteral("fieldDescription"), 256);
    caption(QStringLiteral("Steps to\nreproduce:"), 378, 36);
    m_steps = textArea(QStringLiteral("fieldReprosteps"), 378);

    caption(QStringLiteral("Submit Files:"), 500);
    m_fileNum = new QLabel(page);
    m_fileNum->setObjectName(QStringLiteral("textFileNum"));
    m_fileNum->setFont(small);
    m_fileNum->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_fileNum->setGeometry(10, 522, fieldLeft - 16, 20);
    m_list = new QTreeWidget(page);
    m_list->setObjectName(QStringLiteral("listFiles"));
    m_list->setFont(small);
    m_list->setGeometry(fieldLeft, 500, 359, 70);
    m_list->setColumnCount(1);
    m_list->setHeaderLabels({QStringLiteral("Filename")});
    m_list->header()->setSectionsClickable(false);
    m_list->header()->setSectionsMovable(false);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The list does no drag and drop of its own; attaching files by drop is handled by the
    // window's dragEnterEvent and dropEvent.
    m_list->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_list->setToolTip(QStringLiteral("Drop files here; Backspace removes the selected file."));
    // Lets eventFilter see Backspace on the list and remove the selected file.
    m_list->installEventFilter(this);
    m_loadFile = new QPushButton(QStringLiteral("Load file..."), page);
    m_loadFile->setObjectName(QStringLiteral("PushButton1"));
    m_loadFile->setFont(small);
    m_loadFile->setGeometry(fieldLeft, 574, 96, 24);
    // Without this, focus on Load file could make it the button that Return presses.
    m_loadFile->setAutoDefault(false);

    m_submit = new QPushButton(QStringLiteral("Submit"), page);
    m_submit->setObjectName(QStringLiteral("buttonSubmit"));
    m_submit->setGeometry(452, 604, 96, 28);
    m_submit->setDefault(true);
    // Disabled until enableSubmitButtonCheck finds the required fields filled; setting the
    // remembered name and email below runs no check, because setText emits no textEdited.
    m_submit->setEnabled(false);

    // Remembered contact data; loading writes nothing back.
    {
        const QSignalBlocker a(m_name), b(m_email);
        // These keys must match the ones written by the edit handlers below, or the contact data
        // would not come back in the next session.
        m_name->setText(REALEasyPrefs::GetPrefString(u"feedbackUserName", QString()));
        m_email->setText(REALEasyPrefs::GetPrefString(u"feedbackUserEmail", QString()));
    }
    // Matches the box checked above; the toggled handler keeps the field in step from now on.
    setField(m_parameterSet, QStringLiteral("ccReport"), QStringLiteral("yes"));

    // Each keystroke in the name stores it and writes the preferences file at once.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        enableSubmitButtonCheck();
        REALEasyPrefs::SetPrefString(QStringLiteral("feedbackUserName"), text);
        REALEasyPrefs::WritePrefsFile();
    });
    connect(m_email, &QLineEdit::textEdited, this, [this](const QString& text) {
        enableSubmitButtonCheck();
        REALEasyPrefs::SetPrefString(QStringLiteral("feedbackUserEmail"), text);
        REALEasyPrefs::WritePrefsFile();
    });
    connect(m_cc, &QCheckBox::toggled, this, [this](bool on) {
        setField(m_parameterSet, QStringLiteral("ccReport"), on ? QStringLiteral("yes") : QStringLiteral("no"));
    });
    connect(m_type, &QComboBox::currentIndexChanged, this, [this](int row) {
        // Behavior is enabled again on every type change and disabled only for row 3, so leaving
        // row 3 makes it usable again.
        m_behavior->setEnabled(true);
        // When typeCode gives an empty text, the form field keeps the value it had.
        if (const QString code = typeCode(row); !code.isEmpty())
            setField(m_parameterSet, QStringLiteral("FBItype"), code);
        if (row == 3)
            m_behavior->setEnabled(false);
        enableSubmitButtonCheck();
    });
    connect(m_behavior, &QComboBox::currentIndexChanged, this, [this](int row) {
        if (const QString code = behaviorCode(row); !code.isEmpty())
            setField(m_parameterSet, QStringLiteral("behavior"), code);
        enableSubmitButtonCheck();
    });
    connect(m_section, &QComboBox::currentIndexChanged, this, [this](int row) {
        if (const QString code = sectionCode(row); !code.isEmpty())
            setField(m_parameterSet, QStringLiteral("QVprodSection"), code);
        enableSubmitButtonCheck();
    });
    connect(m_subject, &QLineEdit::textChanged, this, &wFeedbackSystem::enableSubmitButtonCheck);
    connect(m_description, &QPlainTextEdit::textChanged, this, &wFeedbackSystem::enableSubmitButtonCheck);
    connect(m_steps, &QPlainTextEdit::textChanged, this, &wFeedbackSystem::enableSubmitButtonCheck);
    connect(m_loadFile, &QPushButton::clicked, this, [this] {
        const auto take = [this](const QString& chosen) {
            // A name is one of the file system, whatever its first character.
            const QString path = FileChecks::fileSystemPath(chosen);
            // A cancelled chooser gives an empty path, which adds nothing, as does a folder; the
            // same file can be added twice, since addFile does not look for duplicates.
            if (!path.isEmpty() && QFileInfo(path).isFile())
                addFile(QFileInfo(path));
        };
        if (g_chooser)
            take(g_chooser(this));
        else // in its turn, within this window and going with it
            FileDialogs::openFileInTurn(this, this, QString(), QString(), take);
    });
    connect(m_submit, &QPushButton::clicked, this, [this] {
        // The status page is painted at once, before submitFBI starts its request, so the user
        // sees it while the request runs.
        m_pages->setCurrentIndex(1);
        repaint();
        submitFBI();
    });
}

void wFeedbackSystem::buildStatusPage(QWidget* page)
{
    QFont font = QApplication::font();
    QFont bold = font;
    bold.setBold(true);
    m_wheel = new QProgressBar(page);
    // A range of 0 to 0 shows an indicator without a percentage.
    m_wheel->setRange(0, 0); // busy
    m_wheel->setTextVisible(false);
    m_wheel->setGeometry(182, 200, 200, 14);
    m_uploading = new QLabel(QStringLiteral("Uploading feedback item..."), page);
    m_uploading->setFont(font);
    m_uploading->setAlignment(Qt::AlignCenter);
    m_uploading->setGeometry(82, 226, 400, 24);
    m_uploading->setWordWrap(true);
    m_status = new QLabel(page);
    m_status->setObjectName(QStringLiteral("textStatus"));
    m_status->setFont(bold);
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setTextFormat(Qt::PlainText); // the service's words, never markup
    m_status->setWordWrap(true);
    m_status->setGeometry(82, 256, 400, 64);
    m_complete = new QLabel(QStringLiteral("Upload successful...\n\nThanks for your feedback."), page);
    m_complete->setObjectName(QStringLiteral("textComplete"));
    m_complete->setFont(font);
    m_complete->setAlignment(Qt::AlignCenter);
    m_complete->setGeometry(82, 326, 400, 60);
    // The success text and the Close button stay hidden until showComplete.
    m_complete->setVisible(false);
    m_closeButton = new QPushButton(QStringLiteral("Close"), page);
    m_closeButton->setObjectName(QStringLiteral("PushButtonClose"));
    m_closeButton->setGeometry(234, 380, 96, 28);
    m_closeButton->setDefault(true);
    m_closeButton->setVisible(false);
    // Closing goes through closeEvent, which stops any upload; WA_DeleteOnClose then deletes the
    // window.
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);
}

void wFeedbackSystem::updateStatus(const QString& s)
{
    // Shows plain text on the status page; showStopped and a failed submission use it.
    m_status->setText(s);
}

void wFeedbackSystem::addFile(const QFileInfo& file)
{
    // Appends without a check for duplicates, then rebuilds the whole list.
    m_files.append(file);
    refreshFilesList();
}

void wFeedbackSystem::removeFile()
{
    QTreeWidgetItem* item = m_list->currentItem();
    const int row = item ? m_list->indexOfTopLevelItem(item) : -1;
    // The row index matches m_files because refreshFilesList adds one row per file in list order;
    // with no current, selected item nothing is removed, but the list is still rebuilt.
    if (row >= 0 && row < m_files.size() && item->isSelected())
        m_files.removeAt(row);
    refreshFilesList();
}

void wFeedbackSystem::refreshFilesList()
{
    m_list->clear();
    for (const QFileInfo& f : m_files)
        m_list->addTopLevelItem(new QTreeWidgetItem(QStringList{f.fileName()}));
    // No row is current after a rebuild, so a second Backspace removes nothing until a row is
    // selected again.
    m_list->setCurrentItem(nullptr);
    // The count is left blank for no files; three files show "3".
    m_fileNum->setText(m_files.isEmpty() ? QString() : QString::number(m_files.size()));
}

void wFeedbackSystem::enableSubmitButtonCheck()
{
    m_submit->setEnabled(submitEnabled(m_type->currentIndex(), m_subject->text(), m_description->toPlainText(),
                                       m_email->text(), m_name->text()));
}

void wFeedbackSystem::submitFBI()
{
    // The form is filled from the controls only now, so edits made up to the click are sent.
    setupParameterList(m_parameterSet, osVersion(), VersionCheck::programVersion(), m_name->text(), m_email->text(),
                       m_subject->text(), m_description->toPlainText(), m_steps->toPlainText());
    m_connection.submitForm(m_parameterSet, QString::fromLatin1(kCreateItemPage), this, [this](const QString& reply) {
        // Field 2 of the reply is taken as the new item's id and field 3 as its owner; both go
        // into the upload address.
        const QString fbi = replyField(reply, 2);
        const QString owner = replyField(reply, 3);
        // An empty reply means the request failed and lastFailure says why; a reply from which no
        // upload address can be built is reported as unusable.
        if (reply.isEmpty() || !uploadURL(m_connection.baseURL(), owner, fbi)) {
            // The page says what happened, not what was under way.
            m_wheel->setVisible(false);
            m_uploading->setText(QStringLiteral("The feedback item was not created."));
            updateStatus(!reply.isEmpty() ? QStringLiteral("The feedback service gave no usable item identifiers.")
                                          : m_connection.lastFailure());
            UserMessages::show(QString::fromLatin1(kSubmissionFailed), UserMessages::Kind::Caution);
            return;
        }
        // Stored for uploadAll, which rebuilds the address from them on the task's thread.
        m_fbiID = fbi;
        m_ownerPID = owner;
        // Cleared so that a reason left by an earlier run cannot stand in for this run's failure.
        m_unreadable.clear();
        // The quit watch is installed only when the task actually started; the finished handler
        // removes it.
        if (m_uploadTask->Run())
            qApp->installEventFilter(this);
    });
}

void wFeedbackSystem::uploadAll(LongTask& task)
{
    // Everything the work reads was fixed before the run started: the file
    // list no longer changes once the form page is gone.
    const QList<QFileInfo> files = m_files;
    // Rebuilt from the stored ids; with no files the loop is skipped and the run goes straight to
    // showComplete.
    const std::optional<QUrl> url = uploadURL(m_connection.baseURL(), m_ownerPID, m_fbiID);
    if (!url)
        throw std::runtime_error("The feedback service gave no usable upload address.");
    for (const QFileInfo& f : files) {
        const qint64 size = f.size();
        // The limit is 1 GiB (1073741824 bytes); a file of exactly that size is sent, one byte
        // more stops the whole run.
        if (size > kMaxUploadBytes)
            throw std::runtime_error((u"The file \""_qs + f.fileName() + u"\" is too large to be sent."_qs).toStdString());
        // Sizes up to 2^30 fit in an int, so the cast cannot overflow for any file that passed the
        // check above.
        task.setTaskMaximum(int(size));
        task.setTaskProgress(0);
        task.setTaskDescription(QStringLiteral("Uploading ") + f.fileName() + QStringLiteral("..."));
        // The file is read twice, a chunk at a time, never whole: once for a
        // boundary it does not hold, then as the body is sent.
        const QString name = encodeFileName(f.fileName());
        QFile file(f.absoluteFilePath());
        // An empty boundary means the file could not be opened or newBoundary produced none; both
        // stop the run as unreadable.
        const QByteArray boundary = file.open(QIODevice::ReadOnly) ? newBoundary(file, name) : QByteArray();
        file.close();
        if (boundary.isEmpty())
            throw std::runtime_error((u"The file \""_qs + f.fileName() + u"\" could not be read."_qs).toStdString());
        task.CheckCancel();
        // Reset before the post is queued, so the wait below ends when this file's post ends, not
        // when the previous file's did.
        m_socket->allFinished = false;
        // The post runs on the socket's thread; the lambda captures copies, so the worker shares
        // only the atomic flags with it.
        QMetaObject::invokeMethod(
            m_socket,
            [this, u = *url, path = f.absoluteFilePath(), head = uploadHead(name, size, boundary),
             tail = uploadTail(boundary), type = uploadContentType(boundary), size, fileName = f.fileName()] {
                m_status->clear();
                // The body streams head, file contents and tail in that order, with the file size
                // passed for the contents.
                auto body = std::make_unique<UploadBody>(head, path, size, tail);
                // When the file cannot be opened, both flags are set so the worker stops waiting
                // and fails; the reason stays on the GUI thread for the failed handler.
                if (!body->open(QIODevice::ReadOnly)) {
                    m_socket->failed = true;
                    m_socket->allFinished = true;
                    m_unreadable = u"The file \""_qs + fileName + u"\" could not be read."_qs;
                    return;
                }
                m_socket->post(u, std::move(body), type, size);
            },
            Qt::QueuedConnection);
        // Polls every 10 ms and checks for cancellation on each turn, so a cancel ends the wait
        // even when the post never finishes.
        while (!m_socket->allFinished.load()) {
            task.CheckCancel();
            task.Yield(10);
        }
        if (m_socket->failed.load())
            throw std::runtime_error(""); // the socket (or the file) knows why
        task.Yield(1);
    }
    // Queued so the completed page is shown on the GUI thread.
    QMetaObject::invokeMethod(this, [this] { showComplete(); }, Qt::QueuedConnection);
}

void wFeedbackSystem::showComplete()
{
    m_wheel->setVisible(false);
    m_uploading->setVisible(false);
    m_status->setVisible(false);
    m_complete->setVisible(true);
    m_closeButton->setVisible(true);
    emit uploadEnded(true);
}

void wFeedbackSystem::showStopped(const QString& why)
{
    // Disconnects first so nothing more is sent after the user is told; this runs for failures and
    // for user aborts alike.
    m_socket->disconnectSocket();
    m_wheel->setVisible(false);
    m_uploading->setText(QStringLiteral("The upload did not complete."));
    updateStatus(why);
    UserMessages::show(why, UserMessages::Kind::Caution);
    emit uploadEnded(false);
}

namespace {

// The files of a drag that can be attached, in the order of the drag: local
// files only, no folders, no web addresses.
QList<QFileInfo> attachableFiles(const QMimeData* data)
{
    QList<QFileInfo> files;
    for (const QUrl& url : data->urls()) {
        // An empty path means the URL is not a local file, and it is skipped.
        const QString path = FileChecks::localFile(url);
        if (path.isEmpty())
            continue;
        const QFileInfo info(path);
        if (info.isFile())
            files.append(info);
    }
    return files;
}

} // namespace

void wFeedbackSystem::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag that brings nothing to attach is refused at once, so the
    // pointer does not promise a drop that adds nothing.
    if (m_pages->currentIndex() == 0 && !attachableFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void wFeedbackSystem::dropEvent(QDropEvent* event)
{
    // Both checks repeat, since the page can change and the data is filtered again on drop.
    if (m_pages->currentIndex() != 0)
        return;
    const QList<QFileInfo> files = attachableFiles(event->mimeData());
    if (files.isEmpty())
        return;
    for (const QFileInfo& file : files)
        addFile(file);
    event->acceptProposedAction();
}

bool wFeedbackSystem::eventFilter(QObject* watched, QEvent* event)
{
    // Seen only while the quit watch is installed, that is, during an upload; returning false lets
    // the program go on quitting.
    if (watched == qApp && event->type() == QEvent::Quit) {
        endUploadForQuit();
        return false; // the program goes on quitting
    }
    if (watched == m_list && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backspace) {
        // Returns false, so the list still receives the key after the file is removed.
        removeFile();
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

bool wFeedbackSystem::menuAction(const QString& item, QAction*)
{
    // Any other item returns false and is left for other handlers.
    if (item == u"FileClose") {
        close();
        return true;
    }
    return false;
}

void wFeedbackSystem::enableMenuItems(MenuBarCurve& bar)
{
    bar.enable(QStringLiteral("FileClose"));
}

void wFeedbackSystem::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter press the default button of the page shown (Submit on
    // the form, Close when the upload is complete); the text areas keep
    // theirs for new lines.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // On the status page Close is hidden until the upload completes, so Return there passes to
        // the default handling until then.
        QPushButton* button = m_pages->currentIndex() == 0 ? m_submit : m_closeButton;
        if (button->isVisibleTo(this) && button->isEnabled()) {
            button->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void wFeedbackSystem::endUploadForQuit()
{
    // The program is quitting while a file is sent: the upload ends here
    // without a word, and this window with it. Its progress sheet goes at
    // once: the task's own clean-up comes later, from the event loop, and a
    // sheet still up would refuse to close (its close box is Cancel) and
    // keep the program running.
    qApp->removeEventFilter(this);
    if (!m_uploadTask->isRunning())
        return;
    m_uploadTask->cancelAndWait();
    m_socket->disconnectSocket();
    // Every progress sheet among the window's children is hidden, so none keeps the program
    // running.
    for (LongTaskProgressDialog* sheet : findChildren<LongTaskProgressDialog*>())
        sheet->hide();
    close();
}

void wFeedbackSystem::closeEvent(QCloseEvent* event)
{
    // Closing stops the upload under way; nothing is asked.
    m_uploadTask->cancelAndWait();
    m_socket->disconnectSocket();
    QWidget::closeEvent(event);
}

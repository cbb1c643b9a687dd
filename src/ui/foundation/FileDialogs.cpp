// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/foundation/FileDialogs.h"

#include "foundation/FileChecks.h"
#include "foundation/Log.h"
#include "ui/foundation/QtUserMessages.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QUrl>

namespace {

class FileSystemDialog final : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    // The answer, a path of the file system.
    QString answer() const
    {
        const QList<QUrl> urls = selectedUrls();
        if (urls.isEmpty())
            return QString();
        const QUrl& url = urls.front();
        if (!url.isLocalFile())
            return QString();
        return FileChecks::fileSystemPath(url.toLocalFile(), directory().absolutePath());
    }

protected:
    void accept() override
    {
        // A typed name is a name in the folder shown, its first character
        // whatever it is: the dialog would check a name beginning with ":"
        // among the built-in files (a folder there it would open), and
        // answer it as it was typed. A native dialog has no such field and
        // answers absolute paths itself.
        if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            const QString typed = edit->text();
            if (typed.startsWith(u':'))
                edit->setText(FileChecks::inFolder(directory().absolutePath(), typed));
        }
        QFileDialog::accept();
    }
};

// The window a dialog of `owner` opens within.
QWidget* windowOf(const QObject* owner)
{
    for (const QObject* o = owner; o; o = o->parent())
        if (o->isWidgetType())
            return static_cast<const QWidget*>(o)->window();
    return nullptr;
}

void askInTurn(QObject* owner, FileSystemDialog* dialog, std::function<void(const QString&)> answered)
{
    const QPointer<FileSystemDialog> asked(dialog);
    // The dialog is deleted after its answer has been read.
    QtUserMessages::openInTurn(owner, dialog, [asked, answered = std::move(answered)](int result) {
        const QString path = result == QDialog::Accepted && asked ? asked->answer() : QString();
        if (answered)
            answered(path);
    });
}

// Where the save dialog starts: the folder of `suggested` and, when it
// names a file, that file.
struct SaveStart
{
    QString folder;
    QString file;
};

SaveStart saveStart(const QString& suggested)
{
    // The proposed name goes in whole, as an absolute path: the dialog
    // takes the folder from it and shows the name as it is.
    const QString path = FileChecks::fileSystemPath(suggested);
    const qsizetype slash = path.lastIndexOf(u'/');
    SaveStart start;
    start.folder = slash > 0 ? path.left(slash) : (slash == 0 ? QStringLiteral("/") : QString());
    if (slash >= 0 && slash < path.size() - 1)
        start.file = path;
    return start;
}

} // namespace

void FileDialogs::openFileInTurn(QObject* owner, QWidget* parent, const QString& caption, const QString& filter,
                                 std::function<void(const QString&)> answered)
{
    auto* dialog = new FileSystemDialog(parent ? parent : windowOf(owner), caption, QString(), filter);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    askInTurn(owner, dialog, std::move(answered));
}

void FileDialogs::saveFileInTurn(QObject* owner, QWidget* parent, const QString& caption, const QString& suggested,
                                 const QString& filter, std::function<void(const QString&)> answered)
{
    const SaveStart start = saveStart(suggested);
    auto* dialog = new FileSystemDialog(parent ? parent : windowOf(owner), caption, start.folder, filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    if (!start.file.isEmpty())
        dialog->selectFile(start.file);
    askInTurn(owner, dialog, std::move(answered));
}

QString FileDialogs::askOpenFile(QWidget*, const QString& caption, const QString&)
{
    App::debugLog(QStringLiteral("an open dialog (%1) was wanted at once: none is shown").arg(caption));
    return QString();
}

QString FileDialogs::askSaveFile(QWidget*, const QString& caption, const QString& suggested, const QString&)
{
    App::debugLog(QStringLiteral("a save dialog (%1, %2) was wanted at once: none is shown").arg(caption, suggested));
    return QString();
}

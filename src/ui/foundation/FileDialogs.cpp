// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/foundation/FileDialogs.h"

#include "foundation/FileChecks.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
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

} // namespace

QString FileDialogs::askOpenFile(QWidget* parent, const QString& caption, const QString& filter)
{
    FileSystemDialog dialog(parent, caption, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return dialog.exec() == QDialog::Accepted ? dialog.answer() : QString();
}

QString FileDialogs::askSaveFile(QWidget* parent, const QString& caption, const QString& suggested,
                                 const QString& filter)
{
    // The proposed name goes in whole, as an absolute path: the dialog
    // takes the folder from it and shows the name as it is.
    const QString path = FileChecks::fileSystemPath(suggested);
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString folder = slash > 0 ? path.left(slash) : (slash == 0 ? QStringLiteral("/") : QString());
    FileSystemDialog dialog(parent, caption, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (slash >= 0 && slash < path.size() - 1)
        dialog.selectFile(path);
    return dialog.exec() == QDialog::Accepted ? dialog.answer() : QString();
}

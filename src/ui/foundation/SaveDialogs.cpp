// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/foundation/SaveDialogs.h"

#include "foundation/FileChecks.h"
#include "ui/foundation/FileDialogs.h"
#include "ui/foundation/WindowPlacement.h"

#include <atomic>

namespace {

class QtSaveDialogs final : public SaveDialogs
{
public:
    QString chooseSaveFile(QWidget* parent, const Kind& kind, const QString& suggestedName) override
    {
        // A whole-program test on a virtual display cannot click a dialog:
        // the environment names the folder the proposed name is saved in.
        const QString scripted = qEnvironmentVariable("TONVALE2_AUTOMATION_EXPORT_DIR");
        if (!scripted.isEmpty())
            return FileChecks::inFolder(scripted, suggestedName);

        const bool folder = kind.name == u"folder";
        const bool anyFile = !folder && kind.extension.isEmpty();
        const QString filter =
            folder    ? QString()
            : anyFile ? QStringLiteral("All files (*)")
                      : QStringLiteral("%1 files (*%2);;All files (*)").arg(kind.name, kind.extension);
        QString path = FileDialogs::askSaveFile(
            dialogParent(parent), folder ? QStringLiteral("Save Folder") : QStringLiteral("Save"),
            suggestedName, filter);
        if (!path.isEmpty() && !folder && !path.endsWith(kind.extension, Qt::CaseInsensitive))
            path += kind.extension;
        return path;
    }
};

std::atomic<SaveDialogs*> g_installed{nullptr};

} // namespace

SaveDialogs::~SaveDialogs() = default;

SaveDialogs& SaveDialogs::current()
{
    if (SaveDialogs* d = g_installed.load())
        return *d;
    static QtSaveDialogs qt;
    return qt;
}

SaveDialogs* SaveDialogs::install(SaveDialogs* dialogs)
{
    return g_installed.exchange(dialogs);
}

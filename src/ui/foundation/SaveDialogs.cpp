// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/foundation/SaveDialogs.h"

#include "foundation/FileChecks.h"
#include "ui/foundation/FileDialogs.h"
#include "ui/foundation/WindowPlacement.h"

#include <QWidget>

#include <atomic>

namespace {

// The implementation current() falls back on when nothing is installed. Each request first checks
// for a scripted path and only then opens a real dialog, and both routes pass the chosen path
// through withEnding.
class QtSaveDialogs final : public SaveDialogs
{
public:
    QString chooseSaveFile(QWidget* parent, const Kind& kind, const QString& suggestedName) override
    {
        if (const QString scripted = scriptedPath(suggestedName); !scripted.isEmpty())
            return scripted;
        // A cancelled dialog answers "", which withEnding leaves empty, so the caller still sees
        // "" for a cancel.
        return withEnding(kind, FileDialogs::askSaveFile(dialogParent(parent), caption(kind), suggestedName,
                                                         filter(kind)));
    }

    void chooseSaveFileInTurn(QObject* owner, QWidget* parent, const Kind& kind, const QString& suggestedName,
                              std::function<void(const QString&)> answered) override
    {
        if (const QString scripted = scriptedPath(suggestedName); !scripted.isEmpty()) {
            answered(scripted);
            return;
        }
        // The dialog is given the parent's top-level window, or none for a null parent. A scripted
        // path above is answered at once, before this call returns, without taking a turn.
        FileDialogs::saveFileInTurn(owner, parent ? parent->window() : nullptr, caption(kind), suggestedName,
                                    filter(kind), [kind, answered = std::move(answered)](const QString& path) {
                                        answered(withEnding(kind, path));
                                    });
    }

private:
    // A whole-program test on a virtual display cannot click a dialog: the
    // environment names the folder the proposed name is saved in.
    static QString scriptedPath(const QString& suggestedName)
    {
        const QString scripted = qEnvironmentVariable("TONVALE2_AUTOMATION_EXPORT_DIR");
        // Only a non-empty variable counts; when it is unset or empty, the real dialog is shown.
        return scripted.isEmpty() ? QString() : FileChecks::inFolder(scripted, suggestedName);
    }
    static bool isFolder(const Kind& kind) { return kind.name == u"folder"; }
    static QString caption(const Kind& kind)
    {
        return isFolder(kind) ? QStringLiteral("Save Folder") : QStringLiteral("Save");
    }
    static QString filter(const Kind& kind)
    {
        if (isFolder(kind))
            return QString();
        if (kind.extension.isEmpty())
            return QStringLiteral("All files (*)");
        // For example, Kind{"acv", ".acv"} gives "acv files (*.acv);;All files (*)".
        return QStringLiteral("%1 files (*%2);;All files (*)").arg(kind.name, kind.extension);
    }
    static QString withEnding(const Kind& kind, QString path)
    {
        // The comparison ignores case, so with ".acv", "curve.ACV" stays as it is and "curve"
        // becomes "curve.acv". An empty extension always matches endsWith, so nothing is appended.
        if (!path.isEmpty() && !isFolder(kind) && !path.endsWith(kind.extension, Qt::CaseInsensitive))
            path += kind.extension;
        return path;
    }
};

// Null means the Qt implementation. The pointer is atomic, so install and current may run on
// different threads.
std::atomic<SaveDialogs*> g_installed{nullptr};

} // namespace

SaveDialogs::~SaveDialogs() = default;

void SaveDialogs::chooseSaveFileInTurn(QObject*, QWidget* parent, const Kind& kind, const QString& suggestedName,
                                       std::function<void(const QString&)> answered)
{
    // The default ignores `owner` and calls `answered` before returning.
    answered(chooseSaveFile(parent, kind, suggestedName));
}

SaveDialogs& SaveDialogs::current()
{
    if (SaveDialogs* d = g_installed.load())
        return *d;
    // Built on first use, and only when nothing is installed.
    static QtSaveDialogs qt;
    return qt;
}

SaveDialogs* SaveDialogs::install(SaveDialogs* dialogs)
{
    // Returns the replaced implementation so that ScopedSaveDialogs can put it back.
    return g_installed.exchange(dialogs);
}

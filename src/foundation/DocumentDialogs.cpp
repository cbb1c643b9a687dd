// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/DocumentDialogs.h"

#include "foundation/AppServices.h"

#include "foundation/Log.h"


namespace {

// This fallback is returned by current() whenever no implementation is installed. Each answer it
// gives is the one that changes nothing: no choice, no page setup, no print.
class UnattendedDocumentDialogs final : public DocumentDialogs
{
public:
    QString askSaveBeforeClose(QObject*, const QString&) override
    {
        App::debugLog(QStringLiteral("save-before-close question without a dialog: the document stays open"));
        // The empty string is the "closed without a choice" answer, which keeps the document open.
        return QString();
    }
    // Returning false leaves the page settings as they were. runPrint never calls printPage, so
    // nothing is painted.
    bool runPageSetup(QString&, QObject*) override { return false; }
    bool runPrint(const QString*, QObject*, const std::function<void(QPainter*)>&) override { return false; }
};

// This single instance has static lifetime, so the reference that current() returns to it stays
// valid for the rest of the program.
UnattendedDocumentDialogs g_unattendedDialogs;

} // namespace

DocumentDialogs::~DocumentDialogs() = default;

void DocumentDialogs::askSaveBeforeCloseInTurn(QObject* window, const QString& documentName,
                                               std::function<void(const QString& choice)> answered,
                                               std::function<bool()> stillMatters)
{
    // The question is shown only when `stillMatters` is empty or answers true. When it answers
    // false, the answer is "not asked" and askSaveBeforeClose is not called.
    const QString choice = stillMatters && !stillMatters() ? QStringLiteral("not asked")
                                                           : askSaveBeforeClose(window, documentName);
    if (answered)
        answered(choice);
}

void DocumentDialogs::runPageSetupInTurn(QObject* window, const QString& pageSettings,
                                         std::function<void(bool, const QString&)> answered)
{
    // The copy is needed because runPageSetup writes its result into its argument. `answered`
    // receives that copy along with whether the user accepted.
    QString settings = pageSettings;
    const bool accepted = runPageSetup(settings, window);
    if (answered)
        answered(accepted, settings);
}

void DocumentDialogs::runPrintInTurn(QObject* window, const std::optional<QString>& pageSettings,
                                     std::function<void(QPainter*)> printPage, std::function<void(bool)> answered)
{
    // An empty optional becomes nullptr, meaning the printer's defaults. Otherwise the pointer
    // refers into `pageSettings`, which outlives this synchronous call.
    const bool printed = runPrint(pageSettings ? &*pageSettings : nullptr, window, printPage);
    if (answered)
        answered(printed);
}

DocumentDialogs& DocumentDialogs::current()
{
    DocumentDialogs* installed = AppServices::part(&AppServices::dialogs);
    // A null part falls back to the unattended dialogs, so callers always get an object to call.
    return installed ? *installed : g_unattendedDialogs;
}

DocumentDialogs* DocumentDialogs::install(DocumentDialogs* dialogs)
{
    // change() returns the services as they were before the edit, so `.dialogs` is the replaced
    // implementation. ScopedDocumentDialogs puts that one back.
    return AppServices::change([dialogs](AppServices& s) { s.dialogs = dialogs; }).dialogs;
}

// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#include "foundation/DocumentDialogs.h"

#include "foundation/Log.h"

#include <atomic>

namespace {

class UnattendedDocumentDialogs final : public DocumentDialogs
{
public:
    QString askSaveBeforeClose(QObject*) override
    {
        App::debugLog(QStringLiteral("save-before-close question without a dialog: the document stays open"));
        return QString();
    }
    bool runPageSetup(QString&, QObject*) override { return false; }
    bool runPrint(const QString*, QObject*, const std::function<void(QPainter*)>&) override { return false; }
};

UnattendedDocumentDialogs g_fallback;
std::atomic<DocumentDialogs*> g_installed{nullptr};

} // namespace

DocumentDialogs::~DocumentDialogs() = default;

DocumentDialogs& DocumentDialogs::current()
{
    DocumentDialogs* installed = g_installed.load(std::memory_order_acquire);
    return installed ? *installed : g_fallback;
}

DocumentDialogs* DocumentDialogs::install(DocumentDialogs* dialogs)
{
    return g_installed.exchange(dialogs, std::memory_order_acq_rel);
}

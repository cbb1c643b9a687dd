// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#include "session/SessionViews.h"

#include <atomic>

namespace {

class HeadlessSessionViews final : public SessionViews
{
public:
    std::shared_ptr<iSessionWindow> createSessionWindow(cSuperSessionDoc&) override { return nullptr; }
    iCurveView* curveView() override { return nullptr; }
    iSinglaneExtractChooser* singlaneChooser() override { return nullptr; }
    void processEvents(int) override {}
    std::unique_ptr<iOpenProgress> openProgress() override { return nullptr; }
    QString chooseSessionSaveFile(const QString&, QObject*) override { return QString(); }
};

HeadlessSessionViews g_fallback;
std::atomic<SessionViews*> g_installed{nullptr};

} // namespace

SessionViews::~SessionViews() = default;

SessionViews& SessionViews::current()
{
    SessionViews* installed = g_installed.load(std::memory_order_acquire);
    return installed ? *installed : g_fallback;
}

SessionViews* SessionViews::install(SessionViews* views)
{
    return g_installed.exchange(views, std::memory_order_acq_rel);
}

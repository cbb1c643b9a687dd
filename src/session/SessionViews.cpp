// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/SessionViews.h"

#include "foundation/AppServices.h"


namespace {

// Answers every request with nothing: no window, curve view, chooser or progress window, no pause,
// and a cancelled save dialog.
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

// Lives as long as the program, so current() can return a reference even when nothing is
// installed.
HeadlessSessionViews g_fallback;

} // namespace

SessionViews::~SessionViews() = default;

SessionViews& SessionViews::current()
{
    SessionViews* installed = AppServices::part(&AppServices::views);
    return installed ? *installed : g_fallback;
}

SessionViews* SessionViews::install(SessionViews* views)
{
    // Returns the views member of what change() gives back; ScopedSessionViews keeps it to restore
    // on destruction, and nullptr there brings back the fallback.
    return AppServices::change([views](AppServices& s) { s.views = views; }).views;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "session/SessionViews.h"
#include "ui/session/wTonvale2.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace sessionwindowtest {

// The session's windows for run-pane tests and benchmarks: real session windows (so each
// run gets its real pane), no progress windows, `chooser` for combined
// targets, and a save dialog answered
// with `saveAs` (empty: cancelled). `whilePaused`, when set, runs wherever the
// model lets events run.
class PaneViews final : public SessionViews
{
public:
    std::shared_ptr<iSessionWindow> createSessionWindow(cSuperSessionDoc& session) override
    {
        auto window = wTonvale2::create(session);
        last = static_cast<wTonvale2*>(window.get());
        return window;
    }
    iCurveView* curveView() override { return nullptr; }
    iSinglaneExtractChooser* singlaneChooser() override { return chooser; }
    void processEvents(int) override
    {
        if (whilePaused)
            whilePaused();
    }
    std::unique_ptr<iOpenProgress> openProgress() override { return nullptr; }
    QString chooseSessionSaveFile(const QString&, QObject*) override { return saveAs; }

    QPointer<wTonvale2> last;
    QString saveAs;
    // What asks which part of a combined target to take; none by default.
    iSinglaneExtractChooser* chooser = nullptr;
    std::function<void()> whilePaused;
};

// One of the three sheets of the warm-gray sample press run.
inline QString sample(int sheet)
{
    return QStringLiteral(TONVALE_SAMPLES_DIR "/P2P25_highTVI_warmgray_sheet%1.txt").arg(sheet);
}

} // namespace sessionwindowtest

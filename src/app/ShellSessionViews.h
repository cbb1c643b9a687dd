// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "session/SessionViews.h"
#include "ui/graphs/wSinglaneExtract.h"

#include <functional>

// A declaration is enough because windowMade only passes a pointer.
class wTonvale2;

// Makes a session window for every session that is displayed.
class ShellSessionViews final : public SessionViews
{
public:
    // Builds the window with wTonvale2::create, then calls windowMade with it if set.
    std::shared_ptr<iSessionWindow> createSessionWindow(cSuperSessionDoc& session) override;
    iCurveView* curveView() override;
    // The chooser is a member, so the returned pointer is valid as long as this object lives.
    iSinglaneExtractChooser* singlaneChooser() override { return &m_singlaneChooser; }
    bool curveViewRequested() override;
    void processEvents(int milliseconds) override;
    // No progress object is given; callers receive null.
    std::unique_ptr<iOpenProgress> openProgress() override { return nullptr; }
    QString chooseSessionSaveFile(const QString& suggestedName, QObject* window) override;
    void chooseSessionSaveFileInTurn(const QString& suggestedName, QObject* window,
                                     std::function<void(const QString& path)> answered) override;
    // Asked off the main thread, this returns at once and never calls answered. The answer runs
    // while messages speak for the window, if the window still exists.
    void chooseRawSlicesFileInTurn(const QString& suggestedName, QObject* window,
                                   std::function<void(const QString& path)> answered) override;

    // Called with each window made (the application keeps its sessions).
    std::function<void(wTonvale2*)> windowMade;

private:
    SinglaneExtractChooser m_singlaneChooser;
};

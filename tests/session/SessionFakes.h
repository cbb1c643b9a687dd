// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Fakes of the windows a session talks to, and a fixture that installs them
// with a recording UserMessages and a scratch folder of printed targets.

#include "measurement/SinglaneExtraction.h"
#include "session/cSessionDocCurve.h"
#include "session/SessionViews.h"
#include "support/RecordingUserMessages.h"
#include "support/TargetPrinter.h"

#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

class cSessionDocCurve;
class cSuperSessionDoc;

// A run pane that redraws only from its run's change notices, as the
// windows do: it counts each notice and keeps what it would show.
class FakeRunPane final : public iRunPane
{
public:
    explicit FakeRunPane(const std::shared_ptr<cSessionDocCurve>& run);

    std::weak_ptr<cSessionDocCurve> run;
    int curvesNotices = 0;
    int setsNotices = 0;
    int optionsNotices = 0;
    int nameNotices = 0;
    int sourceNotices = 0;
    int shownOutputCurveSet = -1;
    int columnSort = 0; // a run's 0 leaves the table's sort alone
    const cSessionDocCurve* marovelText = nullptr;

private:
    QObject m_context; // ends the connections with the pane
};

// The fake pane the fake windows made for a run.
inline std::shared_ptr<FakeRunPane> paneOf(const cSessionDocCurve& run)
{
    return std::static_pointer_cast<FakeRunPane>(run.pane());
}

// A session window; the run list and the Verify pane follow the session's
// notices.
class FakeSessionWindow final : public iSessionWindow
{
public:
    explicit FakeSessionWindow(cSuperSessionDoc& session);

    QString title;
    REALEasyPrefs::WindowBounds windowBounds{10, 20, 800, 600};
    bool shown = false;
    int setupSelections = 0;
    int runListNotices = 0;
    int recalculatedNotices = 0;
    int recalculationStartNotices = 0;
    int methodNotices = 0;
    int nameNotices = 0;
    std::vector<bool> dirtyNotices;
    std::vector<std::shared_ptr<FakeRunPane>> panes;

    QObject* windowObject() override { return nullptr; }
    void setTitle(const QString& t) override { title = t; }
    void show() override { shown = true; }
    REALEasyPrefs::WindowBounds bounds() const override { return windowBounds; }
    void setBounds(const REALEasyPrefs::WindowBounds& b) override { windowBounds = b; }
    void ensureOnscreen() override
    {
        if (windowBounds.top < -1000 || windowBounds.left < -1000) {
            windowBounds.left = 40;
            windowBounds.top = 40;
        }
    }
    void selectSetupPane() override { ++setupSelections; }
    std::shared_ptr<iRunPane> displayRun(const std::shared_ptr<cSessionDocCurve>& run) override
    {
        auto pane = std::make_shared<FakeRunPane>(run);
        panes.push_back(pane);
        return pane;
    }

private:
    QObject m_context;
};

class FakeCurveView final : public iCurveView
{
public:
    std::vector<std::shared_ptr<cCurve>> curves;
    int clears = 0;
    void addCurve(const std::shared_ptr<cCurve>& curve) override { curves.push_back(curve); }
    void clearAllCurves() override
    {
        curves.clear();
        ++clears;
    }
};

class FakeSinglaneChooser final : public iSinglaneExtractChooser
{
public:
    Choice answer = Choice::ContinueWithP2P;
    int asked = 0;
    Choice chooseSinglane(const cSinglaneExtraction&) override
    {
        ++asked;
        return answer;
    }
};

class FakeOpenProgress final : public iOpenProgress
{
public:
    explicit FakeOpenProgress(std::vector<int>& values) : m_values(values) {}
    void setMax(int) override {}
    void setValue(int value) override { m_values.push_back(value); }

private:
    std::vector<int>& m_values;
};

class FakeSessionViews final : public SessionViews
{
public:
    bool withWindows = true;
    std::vector<std::shared_ptr<FakeSessionWindow>> windows;
    FakeCurveView view;
    FakeSinglaneChooser* chooser = nullptr;
    std::vector<int> pauses;
    // Runs at every pause, as a user's action would while events are processed.
    std::function<void()> duringPause;
    std::vector<int> progressValues;
    QString saveFile;      // the save dialog's answer
    QString suggestedName; // what the save dialog offered
    bool curveViewWanted = false;

    std::shared_ptr<iSessionWindow> createSessionWindow(cSuperSessionDoc& session) override
    {
        if (!withWindows)
            return nullptr;
        windows.push_back(std::make_shared<FakeSessionWindow>(session));
        return windows.back();
    }
    iCurveView* curveView() override { return &view; }
    iSinglaneExtractChooser* singlaneChooser() override { return chooser; }
    void processEvents(int milliseconds) override
    {
        pauses.push_back(milliseconds);
        if (duringPause)
            duringPause();
    }
    std::unique_ptr<iOpenProgress> openProgress() override
    {
        return std::make_unique<FakeOpenProgress>(progressValues);
    }
    bool curveViewRequested() override { return curveViewWanted; }
    QString chooseSessionSaveFile(const QString& suggested, QObject*) override
    {
        suggestedName = suggested;
        return saveFile;
    }
};

// Texts from literals (the model builds without implicit ASCII casts).
inline QString qs(const char* text)
{
    return QString::fromUtf8(text);
}
inline QStringList qsl(const std::vector<const char*>& texts)
{
    QStringList list;
    for (const char* t : texts)
        list.append(QString::fromUtf8(t));
    return list;
}
inline QStringList qsl(std::initializer_list<const char*> texts)
{
    return qsl(std::vector<const char*>(texts));
}

// Writes a session file by hand: each item is a path inside the container
// ("run0/prefsFile") and its bytes; folders are made on the way.
bool writeContainer(const QString& file, const std::vector<std::pair<QString, QByteArray>>& items);
// Key/value entry text: name line, value line.
QByteArray entryText(std::initializer_list<std::pair<const char*, const char*>> keys);
QByteArray fileBytes(const QString& path);
// Every text item of a container's folder and of the folders in it, by its
// path ("run0/prefsFile"), in the file's order.
class SessionContainerItem;
using ContainerTextItems = std::vector<std::pair<QString, QByteArray>>;
ContainerTextItems textItemsOf(const SessionContainerItem& folder);
// The runs' names that "four runs.sess2" (saved by an earlier version)
// stores, by folder number.
const QStringList& fourRunsStoredNames();
// Each run of the session as "name: set, set…", in the session's order.
QStringList runsAndSets(const cSuperSessionDoc& session);

// Installs the fakes for one test and gives it a scratch folder.
class SessionFixture : public ::testing::Test
{
protected:
    SessionFixture() : m_messagesScope(messages), m_viewsScope(views) {}

    // A print of the target on the simulated press, written as a measurement
    // file (CMYK and L*a*b*) in the scratch folder.
    QString printedFile(const QString& fileName, TargetPrinter::PrintedTarget target,
                        const PressCondition& condition = {});
    QString path(const QString& fileName) const { return scratch.filePath(fileName); }

    RecordingUserMessages messages;
    FakeSessionViews views;
    QTemporaryDir scratch;

private:
    ScopedUserMessages m_messagesScope;
    ScopedSessionViews m_viewsScope;
};

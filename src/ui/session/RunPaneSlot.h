// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "session/SessionViews.h"
#include "ui/compare/ccCurveCompTool.h"
#include "ui/controls/iCurvePane.h"
#include "ui/graphs/cQVGraphCanvas2.h"
#include "ui/session/SessionDrops.h"

#include <QHash>
#include <QPoint>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class cSessionDocCurve;
class QLabel;

// What the session window needs of a run's pane. The window makes a run's
// pane through the installed maker the first time the run is shown, places
// it in the pane area and shows the current run's pane; the others stay
// hidden and redraw once when shown again.
class RunPaneView : public iRunPane, public iCurvePane
{
public:
    ~RunPaneView() override = default;

    virtual QWidget* widget() = 0;
    // Lays out the pane's graphs for its present size.
    virtual void centerSeparators() {}
    // The run's new name, as the pane's title.
    virtual void setName(const QString& name) = 0;
    // Re-colours the measurement lists and graphs with the delta-E
    // thresholds now in the preferences.
    virtual void refreshDEprefs() {}
    // The tabs the user chose in the pane; given to the pane shown next when
    // the arrow keys step to another run (it takes over the tabs of the one
    // shown before). Part of the view state below.
    struct Tabs
    {
        int page = -1;
        int output = -1;
        QString test;
        bool operator==(const Tabs&) const = default;
    };
    virtual Tabs tabs() const { return {}; }
    virtual void showTabs(const Tabs& tabs) { Q_UNUSED(tabs); }
    // Everything the user chose or scrolled in the pane, as a plain value
    // the window keeps for a run whose pane it lets go: a pane made again
    // from it looks as the one let go did. Showing it changes nothing in the
    // run or the session.
    struct ViewState
    {
        Tabs tabs;
        ccCurveCompTool::ViewState analyze;
        QHash<QString, cQVGraphCanvas2::ViewState> graphs; // by the graph's name
        int grayPage = 0;
        bool aimsAsL = false;
        bool grayRecalcOffered = false;
        std::optional<double> controlPoint; // the point of the selected row
        int controlColumn = 0;
        int setsSortColumn = -1;
        bool setsSortDescending = false;
        bool setsSorted = false; // the sets' rows are in that order
        int exportForm = 0; // the checked export radio, in the group's order
        int exportFormat = -1;
        int notesCursor = 0;
        QHash<QString, QPoint> scrolled; // by the list's or field's name
        bool operator==(const ViewState&) const = default;
    };
    virtual ViewState viewState() const { return {}; }
    virtual void showViewState(const ViewState& state) { Q_UNUSED(state); }
    // Refills the pane's Based On choices; `expert` shows the advanced
    // slice options.
    virtual void populateBasedOnPopup(bool expert) { Q_UNUSED(expert); }
    // Files dropped or chosen for the run are being read: the window offers
    // no command that would save, close or quit until they are in. The pane
    // has the menus brought up to date as a read begins and ends.
    virtual bool isReadingFiles() const { return false; }
    // Files and folders dropped anywhere on the session window while the
    // run's pane is shown, as the platform gave them: they go the road of a
    // drop on the pane's measurement list. A stand-in pane takes none.
    virtual void addDroppedFiles(const QStringList& paths) { Q_UNUSED(paths); }
    // A drop sorted already (the window made the run for it): its files are
    // read and added, what gave nothing named, as for addDroppedFiles.
    virtual void addSortedDrop(const SessionDrops::Drop& drop) { Q_UNUSED(drop); }
    // The window closes, or the run is removed: gives up the read of files
    // under way, as its Cancel does (nothing of it reaches the run), and
    // answers what is to be said of it, empty when no read was under way.
    enum class GiveUp { WindowCloses, RunRemoved };
    virtual QString giveUpReading(GiveUp why)
    {
        Q_UNUSED(why);
        return {};
    }
    // A pane of the window began or ended reading files: while one reads, no
    // other pane starts a read of its own.
    virtual void windowReadingChanged() {}
};

// What a listed run holds as its pane until the pane is made: the run is
// shown in a window, its pane comes when the user first shows the run.
class RunPaneSlot final : public iRunPane
{
};

using RunPaneMaker = std::function<std::shared_ptr<RunPaneView>(const std::shared_ptr<cSessionDocCurve>& run,
                                                                 QWidget* parent)>;

// Stands in the pane area for a run until the calibration run pane is
// plugged in: the run's name and its measurement count, redrawn from the
// run's notices.
class RunPanePlaceholder final : public QWidget, public RunPaneView
{
    Q_OBJECT
public:
    RunPanePlaceholder(const std::shared_ptr<cSessionDocCurve>& run, QWidget* parent);

    QWidget* widget() override { return this; }
    void setName(const QString& name) override;
    bool handlePaneChange(int code) override;

    // How often the run announced new curves (each recalculation does).
    int outputRefreshes() const { return m_outputRefreshes; }
    int lastPaneKey() const { return m_lastKey; }

private:
    void redraw();
    std::weak_ptr<cSessionDocCurve> m_run;
    QLabel* m_title;
    QLabel* m_info;
    int m_outputRefreshes = 0;
    int m_lastKey = 0;
};

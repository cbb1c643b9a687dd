// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/shell/MenuBarCurve.h"

#include <QImage>
#include <QWidget>

#include <memory>
#include <vector>

class cSessionDocRoot;
class cSurface;

// One gray-balance slice of a run as a surface: the 25 patches of the slice
// with a* across, b* in depth and L* upwards. The arrow keys step through
// the run's slices (left and up back, right and down on), dragging turns
// the view (one degree a pixel). The window reads the run's slice list at
// every drawing, so a recalculated run shows in the same window.
class wSliceView : public QWidget, public iMenuHandler
{
    Q_OBJECT
public:
    static constexpr int kWidth = 900;
    static constexpr int kHeight = 667;

    explicit wSliceView(QWidget* parent = nullptr);

    // What the run pane's slice-view button does: a new window, shown, on
    // the run's slices at the middle one; blank when the run has none.
    static wSliceView* openOn(const std::shared_ptr<cSessionDocRoot>& run);

    // Shows the run's slices from `index` on.
    void setRun(const std::shared_ptr<cSessionDocRoot>& run, int index);

    int curSliceNum = 0;
    double elevation = 20.0;
    double rotation = 30.0;
    int xStart = 0;
    int yStart = 0;

    // Builds the chart of the current slice at the window's size and shows it.
    void draw();
    const QImage& picture() const { return m_picture; }
    // The number of slices the run has now (0 without a run).
    int sliceCount() const;
    // Whether the last drawing showed a surface.
    bool showsSurface() const { return m_showsSurface; }

    // The handlers in the window's own terms; the Qt events call them.
    void keyDown(int key);
    void mouseDownAt(int x, int y);
    void mouseDragAt(int x, int y);
    void mouseUpAt(int x, int y);

    // File > Close closes the window.
    bool menuAction(const QString& item, QAction* action) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const std::vector<std::shared_ptr<cSurface>>* slices() const;

    std::weak_ptr<cSessionDocRoot> m_run;
    QImage m_picture;
    bool m_showsSurface = false;
    bool m_dragging = false;
};

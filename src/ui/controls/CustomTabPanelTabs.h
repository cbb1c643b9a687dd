// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/controls/CustomTab.h"
#include "ui/controls/LittleMiscButton.h"

#include <QImage>
#include <QPointer>
#include <QStackedWidget>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QMenu;

// The drawn tab strip: a row (or column) of overlapping tabs facing north
// (0), south (1), east (2) or west (3). The selected tab is the front tab.
// A click selects a tab, a click on its close box removes it (after asking
// `cancelRemoveTab`), and tabs that do not fit are reached through the
// overflow button's menu. A bound page panel (a QStackedWidget) gets one
// page per appended tab and always shows the selected tab's page.
//
// The strip is ready when constructed: set facing and separator first, bind
// the panel, append the tabs, then set `value` (0) to select the first.
// Indices are 0-based; -1 means none.
class CustomTabPanelTabs : public QWidget
{
    Q_OBJECT

public:
    explicit CustomTabPanelTabs(QWidget* parent = nullptr);
    ~CustomTabPanelTabs() override;

    void appendTab(const QString& caption, bool closeBox = false);
    void appendTab(const QString& caption, const QImage& icon, bool closeBox = false);

    // Binds the page panel (null is ignored). Binding adds or removes no page.
    void attachPanel(QStackedWidget* panel);
    void detachPanel();
    QStackedWidget* panel() const { return panel_; }

    // Indexed reads answer "", false or a null image outside the tabs;
    // indexed changes outside them are ignored.
    QString caption(int index) const;
    void setCaption(int index, const QString& text);
    bool closeBox(int index) const;
    void setCloseBox(int index, bool on);
    QImage icon(int index) const;
    void setIcon(int index, const QImage& icon);
    bool tabEnabled(int index) const;
    void setTabEnabled(int index, bool on);

    int tabCount() const { return static_cast<int>(tabs_.size()); }
    // Empties the strip; the bound panel keeps its pages. No event.
    void clear();
    // The selected tab's caption; "" on an empty strip.
    QString currentCaption() const;
    // Selects every tab whose caption matches regardless of letter case, in
    // order, so the last match ends selected.
    void selectByname(const QString& name);
    void nextTab(bool wrap);
    void previousTab(bool wrap);
    // Asks `cancelRemoveTab`, slides the following tabs into the gap, drops
    // the panel's page and tells `tabRemoved`. An index outside the tabs
    // does nothing and asks nothing.
    void removeTab(int index);

    int facing() const { return tabFacing_; }
    // Set before tabs are added; existing tabs keep their facing.
    void setFacing(int facing);
    bool drawSeparator() const { return drawSeparator_; }
    void setDrawSeparator(bool on);

    // The selected tab's index, -1 with no tabs. Setting beyond the last
    // selects tab 0, below 0 the last tab; a disabled tab is not selected.
    int value() const;
    void setValue(int v);

    // Lays out visibility and repaints at once.
    void repaintStrip();

    // Answers true to keep the tab (the default keeps none).
    std::function<bool(int index)> cancelRemoveTab;
    // Waits between slide frames (about one 60th of a second by default).
    std::function<void()> frameWait;
    // Answers whether the strip's window counts as active (the inactive
    // strip is veiled); defaults to the window's activation.
    std::function<bool()> windowActive;

    // Inspection.
    const CustomTab* tab(int index) const;
    int hiddenIndex() const { return hiddenIndex_; }
    int nextLoc() const { return nextLoc_; }
    const LittleMiscButton* overflowButton() const { return scrollRightIcn_.get(); }
    // The strip's thickness across its axis for its facing and separator.
    int stripThickness() const;

signals:
    void panelPageAdded(QStackedWidget* panel, int index);
    void tabChanged(int index);
    void tabRemoved(int index);
    // Each frame of the removal slide, 1 to 7, after it was drawn.
    void slideFrame(int frame);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool horizontal() const { return tabFacing_ == 0 || tabFacing_ == 1; }
    void appendTab(std::unique_ptr<CustomTab> tab);
    void moveTabToFront(int index);
    void doTabChange(int index);
    void doTabRemove(int index);
    void doContextualMissingTabs();
    void animateTabs(int first, int target);
    void fitSize();
    void sizeChanged();
    void fixLocations();
    bool tabFits(const CustomTab& tab) const;
    void updateVisibility();
    void paintStrip(QPainter& g);
    void checkSize();

    CustomTab* currentActionTab_ = nullptr;
    std::vector<CustomTab*> drawOrder_;
    bool drawSeparator_ = true;
    int hiddenIndex_ = 0;
    int lastHeight_ = 0;
    int lastWidth_ = 0;
    int nextLoc_ = 0;
    QPointer<QStackedWidget> panel_;
    std::unique_ptr<LittleMiscButton> scrollRightIcn_;
    int tabFacing_ = 0;
    std::vector<std::unique_ptr<CustomTab>> tabs_;
};

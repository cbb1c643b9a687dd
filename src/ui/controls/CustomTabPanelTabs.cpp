// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/CustomTabPanelTabs.h"

#include "ui/controls/ControlPictures.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace {

// Looks up a shared control picture by its Latin-1 name; the reference is owned by
// ControlPictures.
const QImage& panelTabPic(const char* name)
{
    return ControlPictures::picture(QString::fromLatin1(name));
}

// Neighbouring tabs overlap by the width of the right end cap. Layout, the removal slide and the
// free-length sum all subtract this amount.
int overlap()
{
    return panelTabPic("rightTabOutline").width();
}

// The inactive veil lets this much of white over the strip (mask 0x88).
constexpr double kVeilOpacity = (255.0 - 0x88) / 255.0;

} // namespace

// Mouse tracking is on so hover states follow the pointer with no button held. fitSize runs first,
// so the recorded last width and height already include the strip's fixed thickness.
CustomTabPanelTabs::CustomTabPanelTabs(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    fitSize();
    // The overflow button starts hidden; updateVisibility shows it once some tab does not fit.
    scrollRightIcn_ = std::make_unique<LittleMiscButton>(panelTabPic("moreTabsData"), panelTabPic("moreTabsMask"),
                                                         panelTabPic("moreTabsMaskOver"), panelTabPic("moreTabsMaskClicked"));
    scrollRightIcn_->visible = false;
    lastWidth_ = width();
    lastHeight_ = height();
    // The default pacing keeps one timer that is shared by copies of the lambda. Each call sleeps
    // for the rest of a 17 ms tick since the previous call, so after 5 ms it sleeps 12 ms. The
    // first call only starts the timer.
    frameWait = [timer = std::make_shared<QElapsedTimer>()] {
        constexpr qint64 tickMs = 17;
        if (timer->isValid()) {
            const qint64 left = tickMs - timer->elapsed();
            if (left > 0)
                QThread::msleep(static_cast<unsigned long>(left));
        }
        timer->start();
    };
    // The lambda captures this, so it must not be called after the strip is destroyed.
    windowActive = [this] { return isActiveWindow(); };
}

CustomTabPanelTabs::~CustomTabPanelTabs() = default;

// For a horizontal strip with no separator, the thickness is the tab background's height alone.
// Every other case adds the separator band's height.
int CustomTabPanelTabs::stripThickness() const
{
    const int tabDepth = panelTabPic("tabBackground").height();
    const int band = panelTabPic("tabSeparator").height();
    if (horizontal())
        return drawSeparator_ ? tabDepth + band : tabDepth;
    return tabDepth + band;
}

// Only the size across the axis is fixed. The size along the axis is freed so the parent's layout
// can stretch the strip.
void CustomTabPanelTabs::fitSize()
{
    const int thickness = stripThickness();
    if (horizontal()) {
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        setFixedHeight(thickness);
    } else {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        setFixedWidth(thickness);
    }
}

void CustomTabPanelTabs::setFacing(int facing)
{
    if (facing == tabFacing_)
        return;
    // Only the strip's own size follows the new facing; tabs already added keep the facing they
    // were built with.
    tabFacing_ = facing;
    fitSize();
}

void CustomTabPanelTabs::setDrawSeparator(bool on)
{
    drawSeparator_ = on;
    fitSize();
    repaintStrip();
}

void CustomTabPanelTabs::appendTab(const QString& caption, bool closeBox)
{
    appendTab(std::make_unique<CustomTab>(caption, QImage(), closeBox, tabFacing_, drawSeparator_));
}

void CustomTabPanelTabs::appendTab(const QString& caption, const QImage& icon, bool closeBox)
{
    appendTab(std::make_unique<CustomTab>(caption, icon, closeBox, tabFacing_, drawSeparator_));
}

// The new tab goes at nextLoc_ along the axis. Across the axis, a south strip leaves room above it
// for the separator and an east strip leaves room to its left, where paintStrip draws them. An
// unknown facing leaves the tab's position untouched.
void CustomTabPanelTabs::appendTab(std::unique_ptr<CustomTab> tab)
{
    switch (tabFacing_) {
    case 0:
        tab->setX(nextLoc_);
        tab->setY(0);
        break;
    case 1:
        tab->setX(nextLoc_);
        tab->setY(panelTabPic("tabSeparatorS").height());
        break;
    case 2:
        tab->setX(panelTabPic("tabSeparatorW").width());
        tab->setY(nextLoc_);
        break;
    case 3:
        tab->setX(0);
        tab->setY(nextLoc_);
        break;
    default:
        break;
    }
    CustomTab* added = tab.get();
    tabs_.push_back(std::move(tab));
    // The newest tab is pushed last in draw order, so it paints on top and value() reports it as
    // selected. This emits no tabChanged and does not switch the panel's page.
    drawOrder_.push_back(added);
    // The index is the tab's position in tabs_; sizeChanged then re-shares lengths and
    // fixLocations renumbers every tab.
    added->setIndex(tabCount() - 1);
    sizeChanged();
    repaintStrip();
    // Each appended tab gets an empty page owned by the panel. The signal's index is value(),
    // which is the new tab's index because that tab is now last in draw order.
    if (panel_) {
        panel_->addWidget(new QWidget(panel_));
        emit panelPageAdded(panel_, value());
    }
}

void CustomTabPanelTabs::attachPanel(QStackedWidget* panel)
{
    if (panel)
        panel_ = panel;
}

void CustomTabPanelTabs::detachPanel()
{
    panel_ = nullptr;
}

// A bounds-checked lookup; every indexed read and write goes through it, so out-of-range indices
// are ignored.
const CustomTab* CustomTabPanelTabs::tab(int index) const
{
    if (index < 0 || index >= tabCount())
        return nullptr;
    return tabs_[static_cast<size_t>(index)].get();
}

QString CustomTabPanelTabs::caption(int index) const
{
    const CustomTab* t = tab(index);
    return t ? t->caption() : QString();
}

void CustomTabPanelTabs::setCaption(int index, const QString& text)
{
    if (!tab(index))
        return;
    tabs_[static_cast<size_t>(index)]->setCaption(text);
    // Anything that can change a tab's face re-shares the free length and then repaints.
    sizeChanged();
    repaintStrip();
}

bool CustomTabPanelTabs::closeBox(int index) const
{
    const CustomTab* t = tab(index);
    return t && t->closeBox();
}

void CustomTabPanelTabs::setCloseBox(int index, bool on)
{
    if (!tab(index))
        return;
    tabs_[static_cast<size_t>(index)]->setCloseBox(on);
    sizeChanged();
    repaintStrip();
}

QImage CustomTabPanelTabs::icon(int index) const
{
    const CustomTab* t = tab(index);
    return t ? t->icon() : QImage();
}

void CustomTabPanelTabs::setIcon(int index, const QImage& icon)
{
    if (!tab(index))
        return;
    tabs_[static_cast<size_t>(index)]->setIcon(icon);
    sizeChanged();
    repaintStrip();
}

bool CustomTabPanelTabs::tabEnabled(int index) const
{
    const CustomTab* t = tab(index);
    return t && t->enabled;
}

void CustomTabPanelTabs::setTabEnabled(int index, bool on)
{
    if (!tab(index))
        return;
    // Enabling changes only mouse handling and the veil, not lengths, so no re-share pass runs.
    tabs_[static_cast<size_t>(index)]->enabled = on;
    repaintStrip();
}

void CustomTabPanelTabs::clear()
{
    // Cleared before the tabs are destroyed, so the pressed-tab pointer cannot outlive its tab.
    currentActionTab_ = nullptr;
    drawOrder_.clear();
    tabs_.clear();
    repaintStrip();
}

QString CustomTabPanelTabs::currentCaption() const
{
    return caption(value());
}

void CustomTabPanelTabs::selectByname(const QString& name)
{
    for (int i = 0; i < tabCount(); ++i) {
        // Each match calls setValue, so several matches can emit tabChanged several times.
        if (caption(i).compare(name, Qt::CaseInsensitive) == 0)
            setValue(i);
    }
}

void CustomTabPanelTabs::nextTab(bool wrap)
{
    if (value() < tabCount() - 1)
        setValue(value() + 1);
    else if (wrap)
        setValue(0);
}

void CustomTabPanelTabs::previousTab(bool wrap)
{
    if (value() > 0)
        setValue(value() - 1);
    else if (wrap)
        setValue(tabCount() - 1);
}

// The selected tab is always the last one in draw order, which is the one painted on top.
int CustomTabPanelTabs::value() const
{
    return drawOrder_.empty() ? -1 : drawOrder_.back()->index();
}

void CustomTabPanelTabs::setValue(int v)
{
    // Out-of-range values wrap: with 4 tabs (last is 3), 5 selects 0 and -2 selects 3. Asking for
    // the value already current returns early, so re-selecting the shown tab emits nothing.
    const int last = tabCount() - 1;
    const int current = value();
    int target = 0;
    if (v >= 0 && v <= last) {
        if (v == current)
            return;
        target = v;
    } else if (v > last) {
        if (v == current)
            return;
        target = 0;
    } else {
        if (v == current)
            return;
        target = last;
    }
    // A disabled target stays unselected, but the strip still repaints.
    if (tabEnabled(target)) {
        moveTabToFront(target);
        doTabChange(target);
    }
    repaintStrip();
}

// Removing the pointer and appending it again makes this tab draw last, so it becomes the front
// tab.
void CustomTabPanelTabs::moveTabToFront(int index)
{
    CustomTab* t = tabs_[static_cast<size_t>(index)].get();
    drawOrder_.erase(std::remove(drawOrder_.begin(), drawOrder_.end(), t), drawOrder_.end());
    drawOrder_.push_back(t);
}

// The panel follows the selection by index, which relies on page i belonging to tab i.
void CustomTabPanelTabs::doTabChange(int index)
{
    if (panel_)
        panel_->setCurrentIndex(index);
    emit tabChanged(index);
}

void CustomTabPanelTabs::removeTab(int index)
{
    if (index < 0 || index >= tabCount())
        return;
    // The hook can refuse the removal before anything changes.
    if (cancelRemoveTab && cancelRemoveTab(index))
        return;
    // The removed tab stays alive in `removed` until the method returns, so the pointer
    // comparisons below still refer to a live object.
    std::unique_ptr<CustomTab> removed = std::move(tabs_[static_cast<size_t>(index)]);
    tabs_.erase(tabs_.begin() + index);
    drawOrder_.erase(std::remove(drawOrder_.begin(), drawOrder_.end(), removed.get()), drawOrder_.end());
    if (currentActionTab_ == removed.get())
        currentActionTab_ = nullptr;
    // The slide target is where the first following tab should start. That is the end of the tab
    // before the gap minus the overlap, or 0 when the first tab is removed.
    int target = 0;
    if (index > 0) {
        const CustomTab& before = *tabs_[static_cast<size_t>(index - 1)];
        target =
            horizontal() ? before.x() + before.width() - overlap() : before.y() + before.height() - overlap();
    }
    // The slide is drawn before the page is dropped and before tabRemoved is emitted.
    animateTabs(index, target);
    doTabRemove(index);
}

void CustomTabPanelTabs::doTabRemove(int index)
{
    // The page at the same index is removed and deleted; if the panel has fewer pages than that
    // index needs, no page is touched.
    if (panel_ && index < panel_->count()) {
        QWidget* page = panel_->widget(index);
        panel_->removeWidget(page);
        delete page;
    }
    sizeChanged();
    // After a removal, the tab now last in draw order is the selected one. The panel switches to
    // its page, but no tabChanged is emitted.
    if (panel_ && value() >= 0)
        panel_->setCurrentIndex(value());
    emit tabRemoved(index);
}

void CustomTabPanelTabs::animateTabs(int first, int target)
{
    // When no tab follows the gap, there is nothing to slide, so the strip only repaints.
    if (first > tabCount() - 1) {
        repaintStrip();
        return;
    }
    const CustomTab& lead = *tabs_[static_cast<size_t>(first)];
    // The distance is split into seven integer steps. From 255 to 180 the step is 10, so the tabs
    // move 70, and the remaining 5 is closed by fixLocations when doTabRemove calls sizeChanged.
    const int step = ((horizontal() ? lead.x() : lead.y()) - target) / 7;
    for (int frame = 1; frame <= 7; ++frame) {
        for (size_t i = static_cast<size_t>(first); i < tabs_.size(); ++i) {
            CustomTab& t = *tabs_[i];
            if (horizontal())
                t.setX(t.x() - step);
            else
                t.setY(t.y() - step);
        }
        // The first frame has no wait, so the first move is drawn at once.
        if (frame > 1 && frameWait)
            frameWait();
        repaintStrip();
        emit slideFrame(frame);
    }
}

// The free length after the last shown tab is divided by the total tab count and added to each
// shown tab. For a width of 600, a last tab at x 400 that is 120 long, and an overlap of 10, free
// is 70; with 4 tabs the share is round(17.5) = 18 each. A negative share shrinks the tabs.
void CustomTabPanelTabs::sizeChanged()
{
    // While the overflow button shows, only the tabs before the first hidden one are resized. The
    // min keeps a stale hiddenIndex_ inside the tabs after a removal.
    int last = scrollRightIcn_ && scrollRightIcn_->visible ? hiddenIndex_ - 1 : tabCount() - 1;
    last = std::min(last, tabCount() - 1);
    // With no tabs, only nextLoc_ is reset.
    if (last < 0) {
        fixLocations();
        return;
    }
    const CustomTab& end = *tabs_[static_cast<size_t>(last)];
    const int free = horizontal() ? width() - end.width() - end.x() - overlap()
                                  : height() - end.height() - end.y() - overlap();
    const int share = static_cast<int>(std::lround(static_cast<double>(free) / tabCount()));
    if (share != 0) {
        for (int i = 0; i <= last; ++i) {
            CustomTab& t = *tabs_[static_cast<size_t>(i)];
            if (horizontal())
                t.setWidth(t.width() + share);
            else
                t.setHeight(t.height() + share);
        }
    }
    fixLocations();
}

// Lays the tabs end to end, each overlapping the previous one by overlap(), and renumbers each tab
// to its vector position. nextLoc_ ends where the next appended tab will go.
void CustomTabPanelTabs::fixLocations()
{
    nextLoc_ = 0;
    for (size_t i = 0; i < tabs_.size(); ++i) {
        CustomTab& t = *tabs_[i];
        if (horizontal()) {
            t.setX(nextLoc_);
            nextLoc_ += t.width() - overlap();
        } else {
            t.setY(nextLoc_);
            nextLoc_ += t.height() - overlap();
        }
        t.setIndex(static_cast<int>(i));
    }
}

// A tab fits only when its far end is inside the strip.
bool CustomTabPanelTabs::tabFits(const CustomTab& t) const
{
    if (horizontal())
        return width() >= t.x() + t.width();
    return height() >= t.y() + t.height();
}

// Tabs that do not fit are hidden. hiddenIndex_ becomes the lowest hidden index, or the last
// position when every tab fits. The overflow button is placed 17 px from the right edge.
void CustomTabPanelTabs::updateVisibility()
{
    if (drawOrder_.empty()) {
        scrollRightIcn_->visible = false;
        return;
    }
    hiddenIndex_ = static_cast<int>(drawOrder_.size()) - 1;
    bool anyHidden = false;
    for (CustomTab* t : drawOrder_) {
        t->visible = tabFits(*t);
        if (!t->visible) {
            hiddenIndex_ = std::min(hiddenIndex_, t->index());
            anyHidden = true;
        }
    }
    LittleMiscButton& more = *scrollRightIcn_;
    more.x = width() - 17;
    switch (tabFacing_) {
    case 0:
        more.y = 2;
        break;
    case 3:
        // On a west strip the separator sits at the right side, so the button moves left past it
        // by its width plus 1.
        more.x = width() - 17 - panelTabPic("tabSeparatorW").width() - 1;
        more.y = height() - more.height() - 2;
        break;
    default:
        more.y = height() - more.height() - 2;
        break;
    }
    more.visible = anyHidden;
}

void CustomTabPanelTabs::repaintStrip()
{
    // A size change since the last pass re-shares lengths before visibility is worked out from
    // them.
    checkSize();
    updateVisibility();
    if (isVisible())
        repaint();
}

// Compares against the last size seen. Both resize and paint events call this, so the layout
// catches up whichever event arrives first.
void CustomTabPanelTabs::checkSize()
{
    if (width() != lastWidth_ || height() != lastHeight_) {
        lastWidth_ = width();
        lastHeight_ = height();
        sizeChanged();
        updateVisibility();
    }
}

void CustomTabPanelTabs::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    checkSize();
}

void CustomTabPanelTabs::paintEvent(QPaintEvent*)
{
    checkSize();
    QPainter g(this);
    paintStrip(g);
}

// Paints in this order: the separator band, the tabs in draw order, the overflow button, and last
// the veil.
void CustomTabPanelTabs::paintStrip(QPainter& g)
{
    const int W = width();
    const int H = height();
    // Grey end lines close the separator band at both ends of the strip.
    const QColor endLine(0xaa, 0xaa, 0xaa);
    if (drawSeparator_) {
        g.save();
        g.setPen(endLine);
        switch (tabFacing_) {
        case 0: {
            const QImage& s = panelTabPic("tabSeparator");
            g.drawImage(QRect(0, H - s.height(), W, s.height()), s);
            g.drawLine(0, H - s.height(), 0, H);
            g.drawLine(W - 1, H - s.height(), W - 1, H);
            break;
        }
        case 1: {
            const QImage& s = panelTabPic("tabSeparatorS");
            g.drawImage(QRect(0, 0, W, s.height()), s);
            g.drawLine(0, 0, 0, s.height() - 1);
            g.drawLine(W - 1, 0, W - 1, s.height() - 1);
            break;
        }
        case 2: {
            const QImage& s = panelTabPic("tabSeparatorE");
            g.drawImage(QRect(0, 0, s.width(), H), s);
            g.drawLine(0, 0, s.width() - 1, 0);
            g.drawLine(0, H - 1, s.width() - 1, H - 1);
            break;
        }
        case 3: {
            const QImage& s = panelTabPic("tabSeparatorW");
            g.drawImage(QRect(W - s.width(), 0, s.width(), H), s);
            g.drawLine(W - s.width(), 0, W, 0);
            g.drawLine(W - s.width(), H - 1, W, H - 1);
            break;
        }
        default:
            break;
        }
        g.restore();
    }
    if (drawOrder_.empty())
        return;
    updateVisibility();
    for (size_t i = 0; i < drawOrder_.size(); ++i)
        drawOrder_[i]->paint(g, i + 1 == drawOrder_.size(), size());
    scrollRightIcn_->paint(g, 0, 0);
    // The veil is white at (255 - 0x88) / 255, about 0.47 opacity, over the whole strip. It shows
    // when the strip is disabled or when the windowActive hook says the window is inactive.
    if (!isEnabled() || (windowActive && !windowActive())) {
        g.save();
        g.setOpacity(kVeilOpacity);
        g.fillRect(rect(), Qt::white);
        g.restore();
    }
}

void CustomTabPanelTabs::doContextualMissingTabs()
{
    // A popup that nothing waits for: the tab chosen in it is selected
    // then, if the strip is still there and still has it. The menu goes
    // once closed, and with the strip.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("moreTabsMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Lists every tab from the first hidden one to the end, checking the tab that is selected.
    for (int i = std::max(0, hiddenIndex_); i < tabCount(); ++i) {
        QAction* item = menu->addAction(caption(i));
        item->setData(i);
        item->setCheckable(true);
        item->setChecked(i == value());
    }
    connect(menu, &QMenu::triggered, this, [this](QAction* chosen) {
        const int index = chosen->data().toInt();
        if (index >= 0 && index < tabCount() && chosen->text() == caption(index))
            setValue(index);
    });
    // Opens at the strip's right edge, level with the overflow button.
    menu->popup(mapToGlobal(QPoint(width(), scrollRightIcn_->y)));
}

void CustomTabPanelTabs::mousePressEvent(QMouseEvent* event)
{
    // Only a left press on an enabled strip is handled. The overflow button is tried before any
    // tab.
    if (!isEnabled() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPoint p = event->position().toPoint();
    currentActionTab_ = nullptr;
    if (scrollRightIcn_->mouseDown(p.x(), p.y())) {
        repaintStrip();
        doContextualMissingTabs();
        event->accept();
        return;
    }
    // Tabs are tried in reverse draw order, so where tabs overlap the one drawn on top takes the
    // press.
    for (auto it = drawOrder_.rbegin(); it != drawOrder_.rend(); ++it) {
        if ((*it)->mouseDown(p.x(), p.y())) {
            currentActionTab_ = *it;
            break;
        }
    }
    repaintStrip();
    // A press that hits no tab is ignored, so it reaches the parent widget.
    if (currentActionTab_)
        event->accept();
    else
        event->ignore();
}

void CustomTabPanelTabs::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // While the left button is held, only the pressed tab sees the drag. Otherwise every tab gets
    // a hover update, and the overflow button gets one only when no tab changed.
    if (event->buttons() & Qt::LeftButton) {
        if (currentActionTab_ && currentActionTab_->mouseDrag(p.x(), p.y()))
            repaintStrip();
        return;
    }
    bool changed = false;
    for (auto& t : tabs_)
        changed = t->mouseMove(p.x(), p.y()) || changed;
    if (!changed)
        changed = scrollRightIcn_->mouseMove(p.x(), p.y());
    if (changed)
        repaintStrip();
}

void CustomTabPanelTabs::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    // The closing state is read before mouseUp. A release over the pressed tab removes it when its
    // close box was pressed, and selects it otherwise.
    if (CustomTab* t = currentActionTab_) {
        const bool closing = t->isClosing();
        const bool onTarget = t->mouseUp(p.x(), p.y());
        if (closing && onTarget)
            removeTab(t->index());
        else if (!closing && onTarget)
            setValue(t->index());
        repaintStrip();
        return;
    }
    scrollRightIcn_->mouseUp(p.x(), p.y());
    repaintStrip();
}

void CustomTabPanelTabs::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // (-1, -1) lies outside the button, so it drops its hover state.
    if (scrollRightIcn_->mouseMove(-1, -1))
        repaintStrip();
}

void CustomTabPanelTabs::wheelEvent(QWheelEvent* event)
{
    // Wheel events pass on to the parent.
    event->ignore();
}

void CustomTabPanelTabs::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The veil follows the window's activation and the strip's enabling.
    if (event->type() == QEvent::ActivationChange || event->type() == QEvent::EnabledChange)
        update();
}

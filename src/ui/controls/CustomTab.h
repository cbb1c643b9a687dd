// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/controls/LittleMiscButton.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

class QPainter;

// One tab of the drawn tab strip: caption, optional icon and close box, the
// side of its page it faces (0 above, 1 below, 2 right, 3 left), and its
// place in the strip. Not a widget: the strip positions it, routes the mouse
// to it in the strip's coordinates and has it paint into the strip.
//
// The tab renders its face once per change of caption, icon, close box or
// length; a paint only lays the state washes over that face.
class CustomTab
{
public:
    // Lengths along the strip are clamped to at least this many pixels by
    // a requested length.
    static constexpr int kMinimumLength = 80;
    static constexpr int kIconBox = 16;
    static constexpr int kCaptionSize = 11;

    CustomTab(const QString& caption, bool closeBox, int facing, bool drawSeparator);
    CustomTab(const QString& caption, const QImage& icon, bool closeBox, int facing, bool drawSeparator);
    ~CustomTab();
    CustomTab(const CustomTab&) = delete;
    CustomTab& operator=(const CustomTab&) = delete;

    QString caption() const { return captionStr_; }
    // A change of letter case alone is not a change.
    void setCaption(const QString& text);
    bool closeBox() const { return closeBoxButton_ != nullptr; }
    void setCloseBox(bool on);
    QImage icon() const { return iconPic_; }
    void setIcon(const QImage& icon);
    int index() const { return tabIndex_; }
    void setIndex(int i) { tabIndex_ = i; }
    int x() const { return locX_; }
    void setX(int v) { locX_ = v; }
    int y() const { return locY_; }
    void setY(int v) { locY_ = v; }
    int width() const { return tabPicture_.width(); }
    int height() const { return tabPicture_.height(); }
    // Length along the strip of a horizontal tab; rebuilds when it differs.
    void setWidth(int length);
    // Length along the strip of an upright tab; rebuilds when it differs.
    void setHeight(int length);
    int facing() const { return facing_; }

    bool enabled = true;
    bool visible = true;
    bool drawSeparator = true;

    // The length a request resolves to: no request (0 or less) gives the
    // preferred length; a request shortens down to 80, never lengthens.
    static int clampedLength(int requested, int preferred);

    // The length that fits the tab's contents; replaces an icon larger than
    // 16 x 16 by a fitted copy.
    int optimumSize();

    bool isClosing() const { return closing_; }
    bool isMouseHit() const { return mouseHit_; }
    bool mouseDown(int px, int py);
    bool mouseDrag(int px, int py);
    bool mouseMove(int px, int py);
    bool mouseUp(int px, int py);

    // Draws the tab at (x, y) into the strip's drawing of the given size, its
    // close box over it, and under the front tab the piece that joins it to
    // its page.
    void paint(QPainter& g, bool front, QSize surface);

    // What the last build produced, for the strip and for inspection.
    const LittleMiscButton* closeBoxButton() const { return closeBoxButton_.get(); }
    const QImage& face() const { return tabData_; }
    int captionStart() const { return captionStart_; }
    int captionLimit() const { return captionLimit_; }
    int buildCount() const { return builds_; }

private:
    bool hit(int px, int py) const;
    bool takesMouse() const { return visible && enabled; }
    void makeCloseBox();
    QImage backPattern() const;
    void buildTab(int length = 0, bool force = false);
    void buildHorizontal(int length, bool force);
    void buildVertical(int length, bool force);
    int resolveLength(int requested);
    // The upright face, W long and `depth` deep, with the close box placed for
    // a horizontal tab.
    QImage buildFace(int W, int depth);

    QString captionStr_;
    std::unique_ptr<LittleMiscButton> closeBoxButton_;
    bool closing_ = false;
    int facing_ = 0;

    QImage iconPic_;
    int locX_ = 0;
    int locY_ = 0;
    bool mouseHit_ = false;
    QImage tabData_;
    int tabIndex_ = 0;
    QImage tabPicture_;
    QColor overlayFill_ = Qt::black;
    int captionStart_ = 0;
    int captionLimit_ = 0;
    int builds_ = 0;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/CustomTab.h"

#include "ui/controls/ControlPictures.h"
#include "ui/controls/CustomTabGlobals.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTransform>

#include <algorithm>

namespace {

const QImage& tabPic(const char* name)
{
    // Returns a reference into the shared picture cache; unknown names give a null image, whose
    // width and height are 0.
    return ControlPictures::picture(QString::fromLatin1(name));
}

int lw()
{
    // Sizes are read from the pictures themselves (8, 8 and 18 here), so the layout follows the
    // drawn sizes rather than separate constants.
    return tabPic("leftTabOutline").width();
}
int rw()
{
    return tabPic("rightTabOutline").width();
}
int depth()
{
    return tabPic("tabBackground").height();
}

// The washes cover the tab at this opacity (a mask grey of 136).
constexpr double kWashOpacity = 119.0 / 255.0;
// The wash laid over a back tab that the mouse is not over.
const QColor kWashGrey(136, 136, 136);

// Copies a grey mask into another at a place (black opaque).
void copyMask(QImage& into, const QImage& part, int atX, int atY)
{
    // A Grayscale8 target with an opaque grey source, so the part's levels replace what is beneath
    // at that place.
    QPainter g(&into);
    g.drawImage(atX, atY, part.convertToFormat(QImage::Format_Grayscale8));
}

} // namespace

CustomTab::CustomTab(const QString& caption, bool closeBox, int facing, bool drawSeparator)
    : CustomTab(caption, QImage(), closeBox, facing, drawSeparator)
{
}

CustomTab::CustomTab(const QString& caption, const QImage& icon, bool closeBox, int facing, bool separator)
    : captionStr_(caption), facing_(facing)
{
    // Made before buildTab, because optimumSize and buildFace reserve room for the close box and
    // place it.
    if (closeBox)
        makeCloseBox();
    iconPic_ = icon;
    drawSeparator = separator;
    buildTab();
}

CustomTab::~CustomTab() = default;

void CustomTab::makeCloseBox()
{
    closeBoxButton_ = std::make_unique<LittleMiscButton>(tabPic("closeBoxData"), tabPic("closeBoxMask"),
                                                         tabPic("closeBoxMaskOver"), tabPic("closeBoxMaskClicked"));
}

void CustomTab::setCaption(const QString& text)
{
    if (text.compare(captionStr_, Qt::CaseInsensitive) == 0)
        return;
    captionStr_ = text;
    // Length 0 makes clampedLength use the optimum length; force rebuilds even when the length is
    // unchanged, since the text differs.
    buildTab(0, true);
}

void CustomTab::setCloseBox(bool on)
{
    if (on == closeBox())
        return;
    if (on)
        makeCloseBox();
    else
        closeBoxButton_.reset();
    // The optimum length includes the close box width, so the tab is rebuilt.
    buildTab();
}

void CustomTab::setIcon(const QImage& icon)
{
    iconPic_ = icon;
    // Forced, since a new icon can change the face without changing the length.
    buildTab(0, true);
}

void CustomTab::setWidth(int length)
{
    // Only a change of length rebuilds; resolveLength may still clamp the request, so width() can
    // end up different from length.
    if (length != width())
        buildTab(length, false);
}

void CustomTab::setHeight(int length)
{
    if (length != height())
        buildTab(length, false);
}

int CustomTab::optimumSize()
{
    // An oversized icon is replaced by its scaled copy, so it stays reduced for later builds. A
    // full kIconBox is reserved whenever there is an icon, even a smaller one.
    if (!iconPic_.isNull() && (iconPic_.width() > kIconBox || iconPic_.height() > kIconBox))
        iconPic_ = CustomTabGlobals::scaleToFit(iconPic_, kIconBox, kIconBox, 1, Qt::white);
    const int ia = iconPic_.isNull() ? 0 : kIconBox;
    const int cb = closeBoxButton_ ? tabPic("closeBoxData").width() : 0;
    // Left end, icon box, a 7-pixel gap, close box, right end and caption width. With no icon, a
    // close box and a 60-pixel caption: 8 + 0 + 7 + 12 + 8 + 60 = 95.
    return lw() + ia + 7 + cb + rw() +
           CustomTabGlobals::stringWidth(captionStr_, kCaptionSize, QStringLiteral("System"));
}

QImage CustomTab::backPattern() const
{
    // Only facing 1 uses the flipped background; east and west faces are drawn in the north layout
    // and turned by buildVertical.
    return facing_ == 1 ? tabPic("tabBackgroundS") : tabPic("tabBackground");
}

void CustomTab::buildTab(int length, bool force)
{
    // Facings 0 and 1 lay the tab along x, and 2 and 3 along y; any other value builds nothing, so
    // tabPicture_ stays as it was.
    if (facing_ == 0 || facing_ == 1)
        buildHorizontal(length, force);
    else if (facing_ == 2 || facing_ == 3)
        buildVertical(length, force);
}

int CustomTab::clampedLength(int requested, int preferred)
{
    // Zero or less means the preferred length; otherwise the request is capped at the preferred
    // length and floored at kMinimumLength. With preferred 95: 0 gives 95, 200 gives 95, 50 gives
    // 50.
    if (requested <= 0)
        return preferred;
    return std::max(kMinimumLength, std::min(requested, preferred));
}

int CustomTab::resolveLength(int requested)
{
    return clampedLength(requested, optimumSize());
}

QImage CustomTab::buildFace(int W, int D)
{
    // Always laid out horizontally, W long and D deep; buildVertical turns it afterwards.
    QImage face(W, D, QImage::Format_ARGB32_Premultiplied);
    face.fill(Qt::white);
    QPainter g(&face);
    g.drawImage(QRect(0, 0, W, D), backPattern());
    const QImage& left = CustomTabGlobals::leftTabImg(facing_);
    const QImage& right = CustomTabGlobals::rightTabImg(facing_);
    // Left end at the top-left, right end flush with the bottom-right; both ends are D deep, so
    // each covers a full end of the tab.
    g.drawImage(0, 0, left);
    g.drawImage(W - right.width(), D - right.height(), right);

    int start = lw() + 3;
    if (!iconPic_.isNull()) {
        // Centred across the depth and one pixel lower: with D 18 and a 16-pixel icon, y = 2.
        g.drawImage(lw(), static_cast<int>((D - iconPic_.height()) / 2.0 + 1), iconPic_);
        start = lw() + iconPic_.width() + 3;
    }
    const int ia = iconPic_.isNull() ? 0 : kIconBox;
    int cb = 0;
    if (closeBoxButton_) {
        const QImage& box = tabPic("closeBoxData");
        cb = box.width();
        // The close box position is in tab coordinates: with W 95, x = 95 - 8 - 12 = 75 and y =
        // (18 - 12) / 2 + 1 = 4. The mouse handlers subtract locX_ and locY_ to match.
        closeBoxButton_->x = W - rw() - box.width();
        closeBoxButton_->y = static_cast<int>((D - box.height()) / 2.0 + 1);
    }
    const QFont font = CustomTabGlobals::captionFont(kCaptionSize, QStringLiteral("System"));
    const QFontMetrics metrics(font);
    captionStart_ = start;
    // The same sum as optimumSize without the caption, so at the optimum length the limit equals
    // the caption's measured width.
    captionLimit_ = W - (lw() + ia + 7 + cb + rw());
    // The limit is counted from a truncated width; one pixel of slack keeps a
    // caption that exactly fits from losing its last letter.
    const QString shown = metrics.elidedText(captionStr_, Qt::ElideRight, std::max(0, captionLimit_ + 1));
    g.setFont(font);
    g.setPen(Qt::black);
    // The baseline sits at (D + ascent) / 2, which centres the ascent within the depth.
    g.drawText(start, static_cast<int>((D + metrics.ascent()) / 2.0), shown);
    return face;
}

void CustomTab::buildHorizontal(int length, bool force)
{
    const int L = resolveLength(length);
    // Already built at this length: nothing to do unless forced.
    if (!tabPicture_.isNull() && tabPicture_.width() == L && !force)
        return;
    const int D = depth();
    QImage shape(L, D, QImage::Format_Grayscale8);
    // Starts black (fully opaque); only the two end masks make the corners clear.
    shape.fill(0);
    const QImage& leftMask = facing_ == 0 ? tabPic("leftTabMask") : tabPic("leftTabMaskS");
    const QImage& rightMask = facing_ == 0 ? tabPic("rightTabMask") : tabPic("rightTabMaskS");
    copyMask(shape, leftMask, 0, 0);
    copyMask(shape, rightMask, L - rightMask.width(), 0);
    tabData_ = buildFace(L, D);
    // tabData_ keeps the unmasked face; paint uses tabPicture_.
    tabPicture_ = ControlPictures::masked(tabData_, shape);
    // overlayFill_ starts black after each build, and builds_ counts the rebuilds.
    overlayFill_ = Qt::black;
    ++builds_;
}

void CustomTab::buildVertical(int length, bool force)
{
    const int L = resolveLength(length);
    if (!tabPicture_.isNull() && tabPicture_.height() == L && !force)
        return;
    const int D = depth();
    const int H = L;
    QImage shape(D, H, QImage::Format_Grayscale8);
    shape.fill(0);
    // East puts the left end at the top and west puts it at the bottom, matching the way the face
    // is turned below.
    if (facing_ == 2) {
        copyMask(shape, tabPic("leftTabMaskE"), 0, 0);
        copyMask(shape, tabPic("rightTabMaskE"), 0, H - tabPic("rightTabMaskE").height());
    } else {
        copyMask(shape, tabPic("rightTabMaskW"), 0, 0);
        copyMask(shape, tabPic("leftTabMaskW"), 0, H - tabPic("leftTabMaskW").height());
    }
    const QImage face = buildFace(H, D);
    // Runs after buildFace so these upright positions replace the horizontal ones buildFace set.
    // Centred across the depth (one pixel right for west), near the bottom for east and near the
    // top for west. With H 95 on east: y = 95 - 8 - 12 = 75.
    if (closeBoxButton_) {
        const QImage& box = tabPic("closeBoxData");
        closeBoxButton_->x = static_cast<int>((D - box.width()) / 2.0) + (facing_ == 3 ? 1 : 0);
        closeBoxButton_->y = facing_ == 2 ? H - rw() - box.width() : rw();
    }
    // The face turned a quarter turn about its centre onto the upright
    // picture: clockwise for east (reads top to bottom), anticlockwise for
    // west (reads bottom to top). Centred exactly, so no row or column of
    // the tab is left uncovered.
    tabData_ = QImage(D, H, QImage::Format_ARGB32_Premultiplied);
    tabData_.fill(Qt::white);
    {
        QPainter g(&tabData_);
        g.translate(D / 2.0, H / 2.0);
        g.rotate(facing_ == 2 ? 90.0 : -90.0);
        // After translate and rotate, the face is drawn centred on the origin.
        g.drawImage(QPointF(-H / 2.0, -D / 2.0), face);
    }
    tabPicture_ = ControlPictures::masked(tabData_, shape);
    overlayFill_ = Qt::black;
    ++builds_;
}

bool CustomTab::hit(int px, int py) const
{
    if (!takesMouse())
        return false;
    // Inclusive on both ends: a 95-wide tab at x 0 answers for px 0 through 95.
    return locX_ <= px && px <= locX_ + width() && locY_ <= py && py <= locY_ + height();
}

bool CustomTab::mouseDown(int px, int py)
{
    // A hidden or disabled tab cannot be closed through its close box either.
    closing_ = closeBoxButton_ && takesMouse() && closeBoxButton_->mouseDown(px - locX_, py - locY_);
    // closing_ records whether the press began on the close box, which steers the later drag and
    // release.
    return hit(px, py) || closing_;
}

bool CustomTab::mouseDrag(int px, int py)
{
    if (!takesMouse())
        return false;
    // A press that began on the close box forwards the drag only while the close box reports the
    // pointer over it.
    if (closeBoxButton_ && closing_) {
        if (closeBoxButton_->mouseMove(px - locX_, py - locY_)) {
            closeBoxButton_->mouseDrag(px - locX_, py - locY_);
            return true;
        }
        return false;
    }
    const bool was = mouseHit_;
    // Otherwise tracks whether the pointer is over the tab and reports true only when that state
    // flips.
    mouseHit_ = hit(px, py);
    return was != mouseHit_;
}

bool CustomTab::mouseMove(int px, int py)
{
    if (!takesMouse())
        return false;
    if (closeBoxButton_)
        return closeBoxButton_->mouseMove(px - locX_, py - locY_);
    return false;
}

bool CustomTab::mouseUp(int px, int py)
{
    // Hover is cleared on every release; a press that began on the close box ends there, and its
    // result is the close box's answer.
    mouseHit_ = false;
    if (closeBoxButton_ && closing_) {
        closing_ = false;
        return closeBoxButton_->mouseUp(-1, -1);
    }
    return hit(px, py);
}

void CustomTab::paint(QPainter& g, bool front, QSize surface)
{
    // Nothing is drawn while hidden or before the first build.
    if (!visible || tabPicture_.isNull())
        return;
    // Washes go on a copy, so tabPicture_ stays unwashed for the next paint.
    QImage composed = tabPicture_;
    {
        QPainter w(&composed);
        // SourceAtop keeps the tab's own alpha, so a wash tints only the tab and leaves the clear
        // corners clear.
        w.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        w.setOpacity(kWashOpacity);
        if (!front) {
            // A hovered back tab keeps overlayFill_, which the enabled branch below and every
            // build reset to black, so it gets a black wash instead of grey.
            if (!mouseHit_)
                overlayFill_ = kWashGrey;
            w.fillRect(composed.rect(), overlayFill_);
        }
        // Disabled tabs get a white wash on top of any back-tab wash, which fades them.
        if (!enabled) {
            overlayFill_ = Qt::white;
            w.fillRect(composed.rect(), overlayFill_);
        } else if (overlayFill_ != QColor(Qt::black)) {
            overlayFill_ = Qt::black;
        }
    }
    g.drawImage(locX_, locY_, composed);
    if (closeBoxButton_)
        closeBoxButton_->paint(g, locX_, locY_);
    if (!front || !drawSeparator)
        return;
    switch (facing_) {
    case 0: {
        const QImage& s = tabPic("tabTopMostSeparator");
        // Stretched along the tab less one pixel at each end, on the band at the surface's bottom
        // edge: with locX_ 20 and width 95 it runs from x 21, 93 pixels wide.
        g.drawImage(QRect(locX_ + 1, surface.height() - s.height(), width() - 2, s.height()), s);
        break;
    }
    case 1: {
        const QImage& s = tabPic("tabTopMostSeparatorS");
        // South tabs have their band at the top of the surface.
        g.drawImage(QRect(locX_ + 1, 0, width() - 2, s.height()), s);
        break;
    }
    case 2: {
        const QImage& s = tabPic("tabTopMostSeparatorE");
        // East tabs have their band on the surface's left edge, stretched along the tab's height.
        g.drawImage(QRect(0, locY_ + 1, s.width(), height() - 2), s);
        break;
    }
    case 3: {
        const QImage& s = tabPic("tabTopMostSeparatorW");
        // West tabs have their band on the surface's right edge.
        g.drawImage(QRect(surface.width() - s.width(), locY_ + 1, s.width(), height() - 2), s);
        break;
    }
    default:
        break;
    }
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/graphs/cCurveColorPatch.h"

#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "ui/graphs/ChartSeams.h"

#include <QMouseEvent>
#include <QPointer>
#include <QPainter>

namespace {
// The session colour the swatch's name stands for; nullptr for none (an
// unknown name, or a swatch without a run or session).
RGBColor* sessionColour(cSessionDocCurve* run, const QString& name)
{
    if (!run)
        return nullptr;
    const std::shared_ptr<cSuperSessionDoc> session = run->superDoc();
    if (!session)
        return nullptr;
    if (name.compare(QLatin1String("Ideal Curve"), Qt::CaseInsensitive) == 0)
        return &session->idealCurveColor;
    if (name.compare(QLatin1String("Averaged Curve"), Qt::CaseInsensitive) == 0)
        return &session->averagedCurveColor;
    if (name.compare(QLatin1String("Selected Curve"), Qt::CaseInsensitive) == 0)
        return &session->selectedCurveColor;
    return nullptr;
}
} // namespace

cCurveColorPatch::cCurveColorPatch(QWidget* parent) : cBackingCanvas(parent)
{
    setToolTip(QStringLiteral("click to change color"));
}

void cCurveColorPatch::open()
{
    if (m_opened)
        return;
    m_opened = true;
    emit Open(this);
    setup();
}

void cCurveColorPatch::showEvent(QShowEvent* event)
{
    cBackingCanvas::showEvent(event);
    open();
}

void cCurveColorPatch::setup()
{
    if (const RGBColor* c = sessionColour(mySessionDoc.get(), patchName))
        myColor = QColor(c->red, c->green, c->blue);
    setCursor(Qt::PointingHandCursor);
}

void cCurveColorPatch::paintContent(QPainter& g)
{
    g.fillRect(0, 0, width(), height(), myColor);
}

void cCurveColorPatch::mousePressEvent(QMouseEvent* event)
{
    event->ignore(); // no drag or release follows
    // In its turn, the patch's: the colour is taken once chosen, if the
    // patch is still there then.
    const QPointer<cCurveColorPatch> self(this);
    iColorPicker::current().pickColorInTurn(
        this, myColor, QStringLiteral("Select color for ") + patchName, [self](std::optional<QColor> chosen) {
            if (self && chosen)
                self->takeColor(*chosen);
        });
}

void cCurveColorPatch::takeColor(const QColor& chosen)
{
    myColor = chosen;
    if (RGBColor* c = sessionColour(mySessionDoc.get(), patchName))
        *c = RGBColor{std::uint8_t(chosen.red()), std::uint8_t(chosen.green()), std::uint8_t(chosen.blue())};
    update();
    if (mySessionDoc)
        mySessionDoc->refreshMeasLists();
}

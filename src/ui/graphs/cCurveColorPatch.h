// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/graphs/cQVGraphCanvas.h"

#include <QColor>
#include <QString>

#include <memory>

class cSessionDocCurve;

// A small swatch showing one of the session's three curve colours ("Ideal
// Curve", "Averaged Curve", "Selected Curve"); a click opens the colour
// picker and writes the chosen colour to the session.
class cCurveColorPatch : public cBackingCanvas
{
    Q_OBJECT
public:
    explicit cCurveColorPatch(QWidget* parent = nullptr);

    QColor myColor = Qt::white;
    std::shared_ptr<cSessionDocCurve> mySessionDoc;
    QString patchName;

    // Loads myColor from the session colour patchName names.
    virtual void setup();
    // Raises Open, then setup; showing the swatch does it once.
    void open();

signals:
    void Open(cCurveColorPatch* patch);

protected:
    void paintContent(QPainter& g) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The colour chosen for the patch, taken into the session.
    void takeColor(const QColor& chosen);
    bool m_opened = false;
};

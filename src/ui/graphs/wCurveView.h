// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "session/SessionViews.h"

#include "ui/shell/MenuBarCurve.h"

#include <QWidget>

#include <memory>
#include <vector>

class QCheckBox;
class QVlistBox;
class cCurve;
class cQVGraphCanvas;

// The diagnostic curve view: collects the curves a run's G7 calculation
// hands it (with Alt held as the calculation starts), lists them by name,
// and shows the selected one's points in a table and in the curve graph.
// There is at most one; it stays open after the calculation that fed it.
class wCurveView : public QWidget, public iCurveView, public iMenuHandler
{
    Q_OBJECT
public:
    // The open curve view, made (and shown) when there is none. Closing the
    // window discards it; the next feed makes a fresh, empty one.
    static wCurveView* instance();
    // The open one, or nullptr.
    static wCurveView* existing();

    explicit wCurveView(QWidget* parent = nullptr);
    ~wCurveView() override;

    // Appends the curve (each addition is listed, the same curve twice
    // twice) and rebuilds the list; no row is selected afterwards.
    void addCurve(const std::shared_ptr<cCurve>& curve) override;
    // Names the curve itself, then adds it.
    void addCurve(const std::shared_ptr<cCurve>& curve, const QString& name, const QString& xName,
                  const QString& yName);
    // Empties the collection only: the list keeps showing its rows, each
    // with its curve, until the next addition.
    void clearAllCurves() override;
    void refreshCurves();
    void refreshCurveValues();

    bool showControl = false;
    const std::vector<std::shared_ptr<cCurve>>& curves() const { return m_curves; }

    QVlistBox* curveList() const { return m_list; }
    QVlistBox* valueTable() const { return m_values; }
    QCheckBox* showControlBox() const { return m_showControl; }
    cQVGraphCanvas* graph() const { return m_graph; }

    // File > Close closes the window; Select All is there while the value
    // table has the focus.
    bool menuAction(const QString& item, QAction* action) override;
    void enableMenuItems(MenuBarCurve& bar) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<std::shared_ptr<cCurve>> m_curves;
    // The curve of each row of the list: rows outlive clearAllCurves.
    std::vector<std::shared_ptr<cCurve>> m_rowCurves;
    QVlistBox* m_list = nullptr;
    QVlistBox* m_values = nullptr;
    QCheckBox* m_showControl = nullptr;
    cQVGraphCanvas* m_graph = nullptr;
};

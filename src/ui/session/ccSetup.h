// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/controls/iCurvePane.h"

#include <QWidget>

#include <array>
#include <memory>

class cCompToolDatum;
class cSuperSessionDoc;
class cTVIcurveCanvas;
class ProgressWheel;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QStackedWidget;
class QVpopupMenu;

// The Setup pane: the job notes, the curve method and, for the TVI method,
// one TVI reference curve per channel with a graph of the four. It stores
// the user's choices on the session and asks the session to recalculate;
// it computes nothing.
class ccSetup final : public QWidget, public iCurvePane
{
    Q_OBJECT
public:
    static constexpr QSize kDesignSize{738, 439};

    explicit ccSetup(QWidget* parent = nullptr);
    ~ccSetup() override;

    // Fills the controls from the session without writing anything back.
    // A TVI session then takes its TVI state (which recalculates it).
    void open(const std::shared_ptr<cSuperSessionDoc>& session);

    bool handlePaneChange(int code) override;

    void doFullRecalc();
    void setupForTVI(bool unused);
    void setupTVIgraph();
    // The method buttons and the four TVI pop-ups show what the session's
    // curves use (a reopened session's saved references among them).
    void showMethod();
    bool isRecalculating() const { return m_recalculating; }
    int fullRecalcCount() const { return m_fullRecalcs; }

    QLineEdit* fieldCompany() const { return m_fields[0]; }
    QLineEdit* fieldOperator() const { return m_fields[1]; }
    QLineEdit* fieldPress() const { return m_fields[2]; }
    QLineEdit* fieldPaper() const { return m_fields[3]; }
    QLineEdit* fieldInkSet() const { return m_fields[4]; }
    QPlainTextEdit* fieldNotes() const { return m_notes; }
    QComboBox* popupPrintSystemType() const { return m_systemType; }
    QRadioButton* radioG7() const { return m_radioG7; }
    QRadioButton* radioTVI() const { return m_radioTVI; }
    QCheckBox* checkBoxMeasured() const { return m_measured; }
    QVpopupMenu* popupG7target() const { return m_target; }
    QVpopupMenu* popupTVIcurve(int ink) const { return m_tviPopups[static_cast<std::size_t>(ink)]; }
    QStackedWidget* pagePanelCurveSettings() const { return m_curvePages; }
    QStackedWidget* pagePanel2() const { return m_graphPages; }
    cTVIcurveCanvas* tviCurveGraph() const { return m_graph; }
    // The "calculating" label and its wheel, shown while a full
    // recalculation of the session runs.
    QLabel* progressFullRecalc() const { return m_busy; }
    ProgressWheel* progressWheel1() const { return m_wheel; }

signals:
    void companyNameUpdate(const QString& text);
    void pressNameUpdate(const QString& text);
    // The session's curve method became 1 (G7) or 2 (TVI).
    void curveMethodChanged(int method);
    // A full recalculation starts (true) or has ended (false).
    void recalculating(bool running);

private:
    void buildControls();
    void wireControls();
    void chooseG7();
    void chooseTVIcurve(int ink);
    void chooseTarget();
    void storeText(int field);
    void showPages(int page);
    void showRecalculating(bool running);

    std::shared_ptr<cSuperSessionDoc> session() const { return m_session.lock(); }

    std::weak_ptr<cSuperSessionDoc> m_session;
    std::array<QLineEdit*, 5> m_fields{};
    QPlainTextEdit* m_notes = nullptr;
    QComboBox* m_systemType = nullptr;
    QRadioButton* m_radioG7 = nullptr;
    QRadioButton* m_radioTVI = nullptr;
    QCheckBox* m_measured = nullptr;
    QVpopupMenu* m_target = nullptr;
    std::array<QVpopupMenu*, 4> m_tviPopups{};
    QStackedWidget* m_curvePages = nullptr;
    QStackedWidget* m_graphPages = nullptr;
    cTVIcurveCanvas* m_graph = nullptr;
    QLabel* m_busy = nullptr;
    ProgressWheel* m_wheel = nullptr;
    bool m_recalculating = false;
    bool m_loading = false;
    int m_fullRecalcs = 0;
};

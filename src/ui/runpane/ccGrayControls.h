// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "session/GrayPrintAims.h"

#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>

class CustomTabPanelTabs;
class EdgeLayout;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QStackedWidget;
class QVlistBox;
class cSessionDocCurve;
struct cRunOptions;

// One run's gray-balance settings and gray print aims, on three tabs:
//
//   [Gray Print Aims][Gray Aim Setup][Gray Balance Control]
//   page 1: the aims at 25/50/75 % (paper excluded, paper included) as
//           density or L*, and the "Gray Balance" switch
//   page 2: the white aim point (paper white or a custom a*, b*)
//   page 3: the start of the gray correction feather-off, precision gray
//           balance and blended gray samples
//
// Every edit goes to the run at once through its options (the run then
// recalculates what the option steers); the "recalc" buttons, offered after
// any edit, ask the host pane to recalculate the run in full. Loading shows
// the run's values and never writes them back: opening a session leaves it
// unchanged. Text that is not a number is refused and the field shows the
// run's value again. The aims follow the run's change notices.
class ccGrayControls : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize kDesignSize{509, 122};

    explicit ccGrayControls(QWidget* parent = nullptr);
    ~ccGrayControls() override;

    // The run the controls show and edit; the host sets it when the
    // container opens. Setting it does not load the controls.
    std::shared_ptr<cSessionDocCurve> mySessionDoc() const { return m_run.lock(); }
    void setSessionDoc(const std::shared_ptr<cSessionDocCurve>& run);

    // Raises Open (the host sets the run there), then loads the controls.
    void open();
    // Shows the run's values; afterwards nothing is edited and both
    // "recalc" buttons are disabled. Nothing without a run.
    void loadPrefsIntoControls();
    // Fills both aims lists and the paper-white values from the run.
    void refreshPressAims();

    // True once the user has edited a value since the last load.
    bool dirty() const { return m_dirty; }
    // Shows what the user chose here before: the page (a page whose tab is
    // off stays unshown), the units of the aims and whether the
    // recalculation was offered after an edit. Nothing reaches the run.
    void showViewChoices(int page, bool aimsAsL, bool recalcOffered);
    GrayAimsDisplay aimsDisplay() const;

    // --- controls ------------------------------------------------------------
    CustomTabPanelTabs* tabPanelOutput1() const { return m_tabs; }
    QStackedWidget* PagePanel1() const { return m_pages; }
    QRadioButton* radioAimsAsDensity() const { return m_aimsAsDensity; }
    QRadioButton* radioAimsAsL() const { return m_aimsAsL; }
    QVlistBox* ListBox50aimsPX() const { return m_aimsPX; }
    QVlistBox* ListBox50aimsPI() const { return m_aimsPI; }
    QCheckBox* CheckBoxGrayBalance() const { return m_grayBalance; }
    QGroupBox* GroupBox1() const { return m_whiteGroup; }
    QLineEdit* editGrayAim_a() const { return m_aimA; }
    QLineEdit* editGrayAim_b() const { return m_aimB; }
    QRadioButton* radioGrayAimPaper() const { return m_aimPaper; }
    QRadioButton* radioGrayAimCustom() const { return m_aimCustom; }
    QLabel* textPaperWhiteValues() const { return m_paperWhite; }
    QPushButton* PushButtonRecalcAims() const { return m_recalcAims; }
    QPushButton* PushButtonRecalcControl() const { return m_recalcControl; }
    QLineEdit* editCyanStart() const { return m_start; }
    QLineEdit* editCyanStop() const { return m_stop; }
    QCheckBox* CheckBoxPrecisionGray() const { return m_precision; }
    QCheckBox* CheckBoxGrayErrorSupression() const { return m_blend; }
    QSlider* SliderStart() const { return m_sliderStart; }
    QSlider* SliderStop() const { return m_sliderStop; }

signals:
    // Raised first thing by open(): the host assigns the run here.
    void Open();
    // A "recalc" button: the host pane recalculates the run in full and
    // refreshes its lists, graphs and control-point table.
    void recalcRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    void buildAimsPage(QWidget* page, EdgeLayout* layout);
    void buildWhitePage(QWidget* page, EdgeLayout* layout);
    void buildControlPage(QWidget* page, EdgeLayout* layout);

    // The user's edits.
    void grayBalanceClicked(bool on);
    void whiteAimChosen(bool custom);
    void aimAEdited();
    void aimBEdited();
    void startTyped();
    void startEdited();
    void startSliderMoved(int value);
    void startSliderChanged(int value);
    void precisionClicked(bool on);
    void blendClicked(bool on);
    void doRecalc();

    // Offers the recalculation after an edit.
    void updateControls();
    // Enables the white-aim fields by the radios.
    void enableWhiteAimFields();
    // Tabs 2 and 3 and the strip's help tag follow the "Gray Balance" box.
    void followGrayBalance(bool on);
    void setRecalcEnabled(bool on);
    void updateSliders();
    void placeCheckBoxes();
    void updatePaperWhiteValues(const GrayPrintAimsResult* aims);
    void connectRun();
    // The run's values in the controls, nothing reaching the run.
    void showRunValues();
    // One change of the run's options; false when the run refused it.
    bool changeOptions(const std::shared_ptr<cSessionDocCurve>& run,
                       const std::function<void(cRunOptions&)>& change);

    std::weak_ptr<cSessionDocCurve> m_run;
    QObject* m_runConnections = nullptr; // ends the connections to the previous run
    bool m_dirty = false;
    bool m_applying = false; // an edit of these controls is going to the run

    CustomTabPanelTabs* m_tabs = nullptr;
    QStackedWidget* m_pages = nullptr;
    EdgeLayout* m_layout = nullptr;
    EdgeLayout* m_controlLayout = nullptr;

    QRadioButton* m_aimsAsDensity = nullptr;
    QRadioButton* m_aimsAsL = nullptr;
    QVlistBox* m_aimsPX = nullptr;
    QVlistBox* m_aimsPI = nullptr;
    QCheckBox* m_grayBalance = nullptr;

    QGroupBox* m_whiteGroup = nullptr;
    QLineEdit* m_aimA = nullptr;
    QLineEdit* m_aimB = nullptr;
    QRadioButton* m_aimPaper = nullptr;
    QRadioButton* m_aimCustom = nullptr;
    QLabel* m_paperWhite = nullptr;
    QPushButton* m_recalcAims = nullptr;

    QPushButton* m_recalcControl = nullptr;
    QLineEdit* m_start = nullptr;
    QLineEdit* m_stop = nullptr;
    QCheckBox* m_precision = nullptr;
    QCheckBox* m_blend = nullptr;
    QSlider* m_sliderStart = nullptr;
    QSlider* m_sliderStop = nullptr;
};

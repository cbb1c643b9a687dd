// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/controls/iCurvePane.h"
#include "ui/verify/VprWindows.h"
#include "verify/VirtualPressRun.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class cSessionDocCurve;
class cSuperSessionDoc;
class EdgeLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;

// What the pane asks of the user and the desktop; tests answer at once.
class iVprChoices
{
public:
    virtual ~iVprChoices();
    // "" when cancelled.
    virtual QString chooseMeasurementFile(QWidget* parent);
    virtual QString chooseOutputFile(QWidget* parent, const QString& suggestedName);
    // The "Expert tools" preference ("ExpertTools"): the Null Curves and
    // Invert boxes show, and Alt held on "Curve & Export..." asks for the
    // regression weights.
    virtual bool expertTools() const;
    virtual bool altKeyDown() const;
    // The two weights, or nothing when the dialog was closed (asked at once
    // nothing is shown: the program asks in turn).
    virtual std::optional<std::pair<double, double>> askWeights(QWidget* parent);

    // The same in turn with the program's boxes, within `pane`'s window and
    // going with the pane; the pane goes on from the answer. The defaults
    // ask the ones above and answer at once; the program's own choices show
    // the dialogs in turn.
    using Answered = std::function<void(const QString& path)>;
    virtual void chooseMeasurementFileInTurn(QWidget* pane, Answered answered);
    virtual void chooseOutputFileInTurn(QWidget* pane, const QString& suggestedName, Answered answered);
    virtual void askWeightsInTurn(QWidget* pane,
                                  std::function<void(std::optional<std::pair<double, double>>)> answered);

    // The program's own choices (the dialogs, in turn).
    static iVprChoices& program();
};

// The virtual press run pane: a run of the session, the target to curve,
// an optional training target and the method; "Curve & Export..." starts
// the run, which reads, curves and regresses off the GUI thread.
class ccVPRmodule final : public QWidget, public iCurvePane
{
    Q_OBJECT
public:
    static constexpr QSize kDesignSize{960, 547};

    explicit ccVPRmodule(QWidget* parent = nullptr);
    ~ccVPRmodule() override;

    // The session whose runs the pop-up offers; before the pane is shown.
    void setSession(std::shared_ptr<cSuperSessionDoc> session);
    // Not owned; null: the Qt dialogs.
    void setChoices(iVprChoices* choices) { m_choices = choices; }

    std::shared_ptr<cSessionDocCurve> mySourceSess;
    QString targetToCurve;
    QString targetToTrain;

    QComboBox* popupBasedOn() const { return m_popup; }
    QLabel* textFileName() const { return m_fileName; }
    QLabel* textFileName1() const { return m_fileName1; }
    QPushButton* PushButton1() const { return m_open1; }
    QPushButton* PushButton2() const { return m_open2; }
    QRadioButton* radioCurveCMYK() const { return m_cmyk; }
    QRadioButton* radioCurveLab() const { return m_lab; }
    QPushButton* buttonDoCurve() const { return m_doCurve; }
    QCheckBox* CheckBoxInvertG7Curves() const { return m_invert; }
    QCheckBox* CheckBoxNullCurves() const { return m_null; }
    QSlider* sliderSmoothness() const { return m_slider; }
    // The pane's picture, in the corner its locks give it, narrowed so that
    // it never covers a control; hidden where too little room is left.
    QWidget* Canvas1() const { return m_picture; }
    // The page that holds the controls, and scrolls where the pane is
    // smaller than they reach.
    QScrollArea* scrollControls() const { return m_scroll; }
    // Where the picture may go on the pane's page of controls (the pane,
    // or more where the page scrolls): its locked corner rectangle less the
    // columns that visible controls take.
    QRect pictureRect() const;
    wVPRprogress* progressWindow() const { return m_progress; }
    cVirtualPressRun& job() { return *m_job; }

    // Refills the pop-up with the session's runs; a run no longer in the
    // session is let go. The expert boxes follow the preference.
    void populateBasedOnPopup();
    void activate() { populateBasedOnPopup(); }
    bool handlePaneChange(int) override { return true; }
    void applyVPR();
    // Asks where the curved target goes, then starts the run.
    void chooseOutputAndRun(double lambdaIn, double lambdaOut);
    // The progress timer: after a CMYK result was written it carries the
    // progress window's bar on by 10 every 500 ms and closes the window
    // once the bar is full (on AppServices::taskClock).
    void timerProgress_Action();
    // A measurement file for the target to curve (or the training target),
    // as the Open... buttons and drops on them give it.
    void setTarget(bool training, const QString& path);
    // Items dropped on an Open... button (`training`: the training target's):
    // the first measurement text file (.txt) becomes the target; every other
    // item is named, with its reason, in one message once the drop is over.
    // While a press run is under way nothing is taken, and that is said.
    void dropTargets(bool training, const QStringList& paths);

    static QString selectFileText() { return QStringLiteral("<select file>"); }

    // The window closes: a press run under way ends now, its file not
    // written; what is to be said of it, empty when none was under way.
    QString stopForClose();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(bool training);
    void showExpertTools();
    void updateState();
    void placePicture();
    void fitPageToControls();
    void armProgressTimer();
    iVprChoices& choices();

    std::weak_ptr<cSuperSessionDoc> mySuperDoc;
    iVprChoices* m_choices = nullptr;
    QScrollArea* m_scroll;
    QWidget* m_page;
    EdgeLayout* m_layout;
    QComboBox* m_popup;
    QLabel* m_fileName;
    QLabel* m_fileName1;
    QPushButton* m_open1;
    QPushButton* m_open2;
    QRadioButton* m_cmyk;
    QRadioButton* m_lab;
    QPushButton* m_doCurve;
    QCheckBox* m_null;
    QCheckBox* m_invert;
    QSlider* m_slider;
    QWidget* m_picture = nullptr;
    QPointer<wVPRprogress> m_progress;
    bool m_runIsCMYK = false;
    // Counts the runs started, so that the timer of an earlier run stops.
    int m_runNumber = 0;
    std::unique_ptr<cVirtualPressRun> m_job;
};

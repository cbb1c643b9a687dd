// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "measurement/SampleFileReader.h"
#include "ui/controls/ProgressWheel.h"
#include "ui/controls/iCurvePane.h"
#include "ui/session/SampleDropResult.h"
#include "verify/VerificationSamples.h"

#include <QWidget>

#include <functional>
#include <memory>

class ccCurveCompTool;
class ccOverLay;
class EdgeLayout;
class QLabel;
class QShortcut;
class QVlistBox;
class QVpopupMenu;
class UtilityButton;
class cSuperSessionDoc;

// The verification pane: measurement files of verification prints loaded as
// samples, one chosen in the list, and the comparison container beside it
// judging that print against the ink and paper of a colour standard and
// against the G7 aims its own measurements give.
//
//   G7 / TVI Verify
//   +---------+  +- comparison container --------------------------+
//   | Samples |  | Tests: [Ink & Paper][G7]     Compare To: [...] |
//   | a.txt   |  | results list | graphs                           |
//   | b.txt   |  |              |                                  |
//   +---------+  |              |                                  |
//   [+][-]       |              |                                  |
//   P2P target format not required                                 |
//
// Each sample is a run of its own that belongs to no session and is never
// saved; the samples live as long as the pane.
class ccPostQual final : public QWidget, public iCurvePane
{
    Q_OBJECT
public:
    static constexpr QSize kDesignSize{978, 547};

    explicit ccPostQual(std::shared_ptr<cSuperSessionDoc> session = nullptr, QWidget* parent = nullptr);
    ~ccPostQual() override;

    // Asks for a measurement file ("" when cancelled); the Qt dialog by default.
    void setFileChooser(std::function<QString(QWidget*)> chooser) { m_chooser = std::move(chooser); }

    cVerificationSamples& samples() { return m_samples; }
    ccCurveCompTool* ccCurveCompTool1() const { return m_tool; }
    QVlistBox* listSamples() const { return m_list; }
    UtilityButton* buttonMeasPlus() const { return m_plus; }
    UtilityButton* buttonMeasMinus() const { return m_minus; }
    ccOverLay* ccOverLay1() const { return m_overlay; }
    QVpopupMenu* popupBasedOn() const { return m_basedOn; }
    ProgressWheel* ProgressWheel1() const { return m_wheel; }

    // Reads the files dropped off the window's thread; each becomes a
    // sample, listed and selected as soon as it is read (many read at once
    // are listed a group at a time), in the order given; files given while
    // others are read follow them. Escape stops the read. Only measurement
    // text files (".txt") are read: every item left out (a folder, a file of
    // another kind, one that cannot be read or is refused) is named with its
    // reason in one message once the read has ended.
    void addSampleFiles(const QStringList& paths);
    // Files are being read, or wait to be: the pane is busy.
    bool isReading() const;
    // The window closes: the read under way stops now, as Escape stops it
    // (what is listed stays), and nothing more of it is said. Answers what
    // is to be said of it (how many files were added, every item left out),
    // empty when no read was under way.
    QString stopReadingForClose();
    void openSampleFile();
    void addChosenFile(const QString& path);
    void removeSampleFile();
    // Fills the (hidden) Based On pop-up with the session's runs.
    void populateBasedOnPopup();
    bool handlePaneChange(int key) override;
    void activate() {}

    static QString promptText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void updateSampleList();
    void selectionChanged();
    void showOverlay();
    void isoGraphRefreshCurves();
    void abGraphRefreshCurves();
    void setLoading(bool loading);
    // A file the reader hands on.
    void takeReadFile(SampleFileReader::File file);
    // True when the file became a sample.
    bool takeSampleFile(const QString& path, std::shared_ptr<QVcolorList> set, const QString& error);
    void listTakenSamples();

    cVerificationSamples m_samples;
    std::unique_ptr<SampleFileReader> m_reader;
    // What the read under way gave, said once it has ended.
    SampleDropResult m_dropResult;
    // Samples were added since the list was last drawn.
    bool m_samplesUnlisted = false;
    QShortcut* m_stopReading = nullptr;
    std::function<QString(QWidget*)> m_chooser;
    EdgeLayout* m_layout = nullptr;
    ccCurveCompTool* m_tool = nullptr;
    QVpopupMenu* m_basedOn = nullptr;
    QLabel* m_basedOnLabel = nullptr;
    UtilityButton* m_plus = nullptr;
    QVlistBox* m_list = nullptr;
    UtilityButton* m_minus = nullptr;
    ProgressWheel* m_wheel = nullptr;
    ccOverLay* m_overlay = nullptr;
};

// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#pragma once

#include "verify/VerificationSamples.h"

#include <QWidget>

#include <functional>
#include <memory>

class EdgeLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QTabBar;
class QTreeWidget;
class cSuperSessionDoc;

// The verification pane: verification prints loaded as samples, one chosen,
// and its comparison results (Ink & Paper, G7) listed beside it. The results
// list stands in for the comparison container until that window exists.
class ccPostQual final : public QWidget
{
    Q_OBJECT
public:
    explicit ccPostQual(std::shared_ptr<cSuperSessionDoc> session = nullptr, QWidget* parent = nullptr);
    ~ccPostQual() override;

    // Asks for a measurement file ("" when cancelled); the Qt dialog by default.
    void setFileChooser(std::function<QString(QWidget*)> chooser) { m_chooser = std::move(chooser); }

    cVerificationSamples& samples() { return m_samples; }
    QListWidget* listSamples() const { return m_list; }
    QPushButton* buttonMeasPlus() const { return m_plus; }
    QPushButton* buttonMeasMinus() const { return m_minus; }
    QTreeWidget* results() const { return m_results; }
    QTabBar* tests() const { return m_tabs; }

    void addSampleFile(const QString& path);
    void openSampleFile();
    void removeSampleFile();
    bool handlePaneChange(int key);
    void activate() {}

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void updateSampleList();
    void showResults();

    cVerificationSamples m_samples;
    std::function<QString(QWidget*)> m_chooser;
    EdgeLayout* m_layout;
    QListWidget* m_list;
    QPushButton* m_plus;
    QPushButton* m_minus;
    QLabel* m_prompt;
    QTabBar* m_tabs;
    QTreeWidget* m_results;
};

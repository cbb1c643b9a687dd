// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>

class QLabel;
class QPushButton;
class QUrl;
class cVersionChecker;

// "Software Update Available": the running and the announced version, the
// type of release and the release notes of a check that found a newer
// version, with buttons that open the download and information pages. Not
// modal; a new window for every such check. Only https pages on the host the
// description came from are opened, and the address is shown before it is.
class wUpdateWindow final : public QDialog
{
    Q_OBJECT
public:
    // `openUrl` hands an address to the user's browser.
    wUpdateWindow(std::function<bool(const QUrl&)> openUrl, QWidget* parent = nullptr);

    // Fills the window from the finished check and shows it.
    void display(cVersionChecker* checker);

    QString URLdownloadPage() const { return m_download; }
    QString URLmoreInfo() const { return m_moreInfo; }

    QPushButton* buttonDownload() const { return m_buttonDownload; }
    QPushButton* buttonMoreInfo() const { return m_buttonMoreInfo; }
    QPushButton* closeButton() const { return m_buttonClose; }
    QLabel* textReleaseNotes() const { return m_textReleaseNotes; }

private:
    void openPage(const QString& address);

    std::function<bool(const QUrl&)> m_openUrl;
    QPointer<cVersionChecker> m_checker;
    QString m_download;
    QString m_moreInfo;
    QLabel* m_textThisVer = nullptr;
    QLabel* m_textCurVer = nullptr;
    QLabel* m_textReleaseType = nullptr;
    QLabel* m_textReleaseNotes = nullptr;
    QLabel* m_pageAddress = nullptr;
    QPushButton* m_buttonDownload = nullptr;
    QPushButton* m_buttonMoreInfo = nullptr;
    QPushButton* m_buttonClose = nullptr;
};

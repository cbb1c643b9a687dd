// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/web/wUpdateWindow.h"

#include "ui/web/VersionChecker.h"
#include "web/VersionCheck.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace {

// Builds a right-aligned label placed at a fixed pixel rectangle, so the captions line up against
// the value column that starts at x=179.
QLabel* caption(QWidget* parent, const QString& text, const QRect& frame, const QFont& font)
{
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setGeometry(frame);
    return l;
}

// The "v" text is only a placeholder until `display` sets the real value; mouse selection lets the
// user copy version numbers and notes.
QLabel* value(QWidget* parent, const QRect& frame, const QFont& font)
{
    auto* l = new QLabel(QStringLiteral("v"), parent);
    l->setFont(font);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l->setGeometry(frame);
    // Text from the network is shown as text, never as markup.
    l->setTextFormat(Qt::PlainText);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// Turning off auto-default means Enter never presses a focused button, so no page can be opened by
// accident.
QPushButton* button(QWidget* parent, const QString& text, const QRect& frame)
{
    auto* b = new QPushButton(text, parent);
    b->setGeometry(frame);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

} // namespace

// The layout uses fixed pixel geometry, so moving one widget means adjusting its neighbours by
// hand; `openUrl` is kept and called only from `openPage`.
wUpdateWindow::wUpdateWindow(std::function<bool(const QUrl&)> openUrl, QWidget* parent)
    : QDialog(parent), m_openUrl(std::move(openUrl))
{
    setWindowTitle(QStringLiteral("Software Update Available"));
    // With delete-on-close, closing the window destroys it, together with a checker it took as a
    // child in `display`.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFixedSize(503, 297);
    setWindowFlags((windowFlags() | Qt::WindowMinimizeButtonHint) & ~Qt::WindowMaximizeButtonHint
                   & ~Qt::WindowContextHelpButtonHint);

    QFont small = QApplication::font();
    // Scaling the application font by 0.85 turns, for example, 10 pt into 8.5 pt.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    QFont smallBold = small;
    smallBold.setBold(true);

    caption(this, QStringLiteral("Version of this copy:"), {3, 21, 172, 20}, small);
    caption(this, QStringLiteral("Most recent version:"), {25, 53, 150, 20}, small);
    caption(this, QStringLiteral("Type of release:"), {25, 82, 150, 20}, small);
    QLabel* notes = caption(this, QStringLiteral("Release notes:"), {25, 111, 150, 20}, small);
    notes->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_textThisVer = value(this, {179, 21, 100, 20}, smallBold);
    m_textCurVer = value(this, {179, 50, 100, 20}, smallBold);
    m_textReleaseType = value(this, {179, 79, 100, 20}, smallBold);
    m_textReleaseNotes = value(this, {179, 111, 286, 124}, smallBold);
    m_textReleaseNotes->setWordWrap(true);
    m_textReleaseNotes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Where a button would take the user, or why it will not.
    m_pageAddress = new QLabel(this);
    m_pageAddress->setGeometry(20, 233, 463, 18);
    m_pageAddress->setFont(small);
    m_pageAddress->setTextFormat(Qt::PlainText);
    m_pageAddress->setStyleSheet(QStringLiteral("color: #555"));

    m_buttonMoreInfo = button(this, QStringLiteral("More Info"), {76, 253, 130, 20});
    m_buttonDownload = button(this, QStringLiteral("Go To Download"), {214, 253, 130, 20});
    m_buttonClose = button(this, QStringLiteral("Close"), {353, 253, 130, 20});
    // Tab moves Download, then More Info, then Close, not in the left-to-right order of the
    // buttons.
    setTabOrder(m_buttonDownload, m_buttonMoreInfo);
    setTabOrder(m_buttonMoreInfo, m_buttonClose);

    connect(m_buttonDownload, &QPushButton::clicked, this, [this] { openPage(m_download); });
    connect(m_buttonMoreInfo, &QPushButton::clicked, this, [this] { openPage(m_moreInfo); });
    // QDialog's Escape rejects, which closes the window like this button.
    connect(m_buttonClose, &QPushButton::clicked, this, &QDialog::reject);
}

// May be called with a null checker; every value field is then empty, and both page addresses are
// empty, so each button only reports that no address was given.
void wUpdateWindow::display(cVersionChecker* checker)
{
    m_checker = checker;
    // A checker with no parent is adopted. One that already has a parent stays with it;
    // `m_checker` is a QPointer, so it becomes null if that parent deletes it.
    if (checker && !checker->parent())
        checker->setParent(this); // the window keeps its check alive until it closes
    m_textThisVer->setText(VersionCheck::programVersion());
    m_textCurVer->setText(checker ? checker->ProgramVersion() : QString());
    m_textReleaseType->setText(checker ? checker->ProgramReleaseStatus() : QString());
    m_textReleaseNotes->setText(checker ? checker->ProgramChangeInfo() : QString());
    // Addresses are trimmed here, so the allowance test and the opened URL see the same text.
    m_moreInfo = checker ? checker->ApplicationInfoURL().trimmed() : QString();
    m_download = checker ? checker->PrimaryDownloadURL().trimmed() : QString();
    // Clears any message left from an earlier call to `display`.
    m_pageAddress->clear();
    show();
}

void wUpdateWindow::openPage(const QString& address)
{
    // Once the checker is gone, the origin is empty and the allowance test gets no server to
    // compare with.
    const QString origin = m_checker ? m_checker->url() : QString();
    if (!VersionCheck::isAllowedPageAddress(address, origin)) {
        // A refused address is shown cut to 200 characters, so a long value cannot overflow the
        // one-line label.
        m_pageAddress->setText(address.isEmpty()
                                   ? QStringLiteral("The release description gives no address for this page.")
                                   : QStringLiteral("Not opened (not a secure page of the update server): ")
                                         + address.left(200));
        return;
    }
    m_pageAddress->setText(QStringLiteral("Opening ") + address);
    // Strict parsing keeps malformed addresses from being silently corrected. With no callback
    // set, the label still reads "Opening" but nothing opens.
    if (m_openUrl)
        m_openUrl(QUrl(address, QUrl::StrictMode));
}

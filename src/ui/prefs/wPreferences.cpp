// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/prefs/wPreferences.h"

#include "foundation/NumberText.h"
#include "foundation/REALEasyPrefs.h"
#include "web/VersionCheck.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTimer>

#include <cmath>

namespace {

// A QPointer turns null when the window deletes itself on close (WA_DeleteOnClose), and instance()
// then builds a new one.
QPointer<wPreferences> g_instance;

// How long the file waits after the last keystroke before it is written.
constexpr int kWriteDelayMs = 400;

// The check for one numeric field: its store key, an inclusive range, whether only whole numbers
// are allowed, and the message shown when its text is refused.
struct FieldRule
{
    const char* key;
    double defaultValue;
    double minimum;
    double maximum;
    bool whole;
    const char* reason;
};

const FieldRule kWarn{"MeasurementWarning", 2.5, 0.0, 100.0, false,
                      "The delta-E warning threshold must be a number from 0 to 100."};
const FieldRule kCritical{"MeasurementCritical", 5.0, 0.0, 100.0, false,
                          "The delta-E critical threshold must be a number from 0 to 100."};
const FieldRule kGray{"defaultGrayCusp", 50.0, 0.0, 100.0, false,
                      "The gray correction threshold must be a number from 0 to 100 (percent)."};
const FieldRule kPrecision{"savingPrecision", 2.0, 0.0, 10.0, true,
                           "The curve table precision must be a whole number of decimal places from 0 to 10."};

// A number at the start of the text, as the store reads numbers; nothing when
// the text does not start with one.
std::optional<double> leadingNumber(const QString& text)
{
    // Only the start of the text is matched, so "2.5x" still passes, while "abc", "." or "-" do
    // not. The value itself comes from NumberText::val.
    static const QRegularExpression number(QStringLiteral(R"(^\s*[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?)"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    const double v = NumberText::val(text);
    // A result that is not finite is treated as no number at all.
    if (!std::isfinite(v))
        return std::nullopt;
    return v;
}

QString thresholdOrderProblem(double critical, double warn)
{
    // Shared by numberEdited and closeWindow, so both show the same message for a pair in the
    // wrong order.
    return QStringLiteral("The delta-E critical threshold (%1) must not be below the warning "
                          "threshold (%2). Correct one of them before closing.")
        .arg(NumberText::toText(critical), NumberText::toText(warn));
}

QString dateText(const QDateTime& when)
{
    const QLocale locale;
    // The date is shown in the locale's short format and the time in its long format, joined by a
    // comma.
    return locale.toString(when.date(), QLocale::ShortFormat) + QStringLiteral(", ")
        + locale.toString(when.time(), QLocale::LongFormat);
}

} // namespace

wPreferences* wPreferences::instance(PreferencesHost& host)
{
    // Only one window exists at a time. The host is used only when the window is created; a later
    // call returns the existing window, still bound to its first host.
    if (!g_instance)
        g_instance = new wPreferences(host);
    return g_instance;
}

wPreferences* wPreferences::openInstance()
{
    // Unlike instance(), this never creates a window; it answers null when none is open.
    return g_instance;
}

wPreferences::wPreferences(PreferencesHost& host) : QWidget(nullptr, Qt::Window), m_host(host)
{
    setObjectName(QStringLiteral("wPreferences"));
    setWindowTitle(QStringLiteral("Preferences"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Every control below sits at absolute coordinates within this fixed 585 by 300 area.
    setFixedSize(585, 300);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    QFont small = QApplication::font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    QFont smallBold = small;
    smallBold.setBold(true);
    QFont bold = QApplication::font();
    bold.setBold(true);

    // The tab panel: a tab bar over a framed page; the controls of both pages
    // are children of the window at their own coordinates and show with their
    // page.
    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    // The panel starts at x = -3 and is 596 wide, 11 more than the window, so its side edges lie
    // outside the window.
    panel->setGeometry(-3, 45, 596, 203);
    m_tabs = new QTabBar(this);
    m_tabs->addTab(QStringLiteral("Prefs"));
    m_tabs->addTab(QStringLiteral("Updates"));
    QFont tabFont = smallBold;
    m_tabs->setFont(tabFont);
    m_tabs->setDrawBase(false);
    m_tabs->adjustSize();
    // Centred over the window, with the bar's own width taken once adjustSize has sized it.
    m_tabs->move((585 - m_tabs->width()) / 2, 23);

    auto label = [&](QList<QWidget*>& page, const QString& text, const QRect& frame, Qt::Alignment align,
                     const QFont& font) {
        auto* l = new QLabel(text, this);
        l->setFont(font);
        l->setAlignment(align | Qt::AlignVCenter);
        l->setGeometry(frame);
        // Putting the control in a page list is what lets showPage show or hide it with its tab.
        page.append(l);
        return l;
    };
    auto field = [&](QList<QWidget*>& page, const QRect& frame, const QString& name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setFont(small);
        // An edit field grows one pixel above and one below its frame: {122, 102, 38, 20} becomes
        // y 101 with height 22.
        e->setGeometry(frame.adjusted(0, -1, 0, 1));
        page.append(e);
        return e;
    };

    // Page "Updates".
    label(m_updatesPage, QStringLiteral("Version of this copy:"), {28, 79, 172, 20}, Qt::AlignRight, small);
    label(m_updatesPage, QStringLiteral("Last check performed:"), {50, 102, 150, 20}, Qt::AlignRight, small);
    label(m_updatesPage, QStringLiteral("Version status:"), {50, 122, 150, 20}, Qt::AlignRight, small);
    m_thisVersion = label(m_updatesPage, QStringLiteral("v"), {204, 79, 100, 20}, Qt::AlignLeft, smallBold);
    m_lastChecked = label(m_updatesPage, QStringLiteral("v"), {204, 99, 250, 20}, Qt::AlignLeft, smallBold);
    // What went wrong with a check can take two lines: they wrap within
    // the room down to the check box.
    m_status = label(m_updatesPage, QStringLiteral("v"), {204, 121, 371, 34}, Qt::AlignLeft, smallBold);
    // Plain text, so a status string from the store is shown exactly as stored and never read as
    // markup.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_status->setWordWrap(true);
    m_checkNow = new QPushButton(QStringLiteral("Check Now..."), this);
    m_checkNow->setObjectName(QStringLiteral("PushButton2"));
    m_checkNow->setGeometry(255, 204, 100, 24);
    // Not an auto-default button, so focus on it does not make it the default; Return reaches
    // keyPressEvent, which closes.
    m_checkNow->setAutoDefault(false);
    m_updatesPage.append(m_checkNow);
    m_checkDaily = new QCheckBox(QStringLiteral("Check for new versions daily"), this);
    m_checkDaily->setObjectName(QStringLiteral("CheckBox1"));
    m_checkDaily->setFont(small);
    m_checkDaily->setGeometry(212, 155, 220, 20);
    m_updatesPage.append(m_checkDaily);
    label(m_updatesPage, QStringLiteral("(if application running)"), {230, 172, 150, 20}, Qt::AlignHCenter, small);

    // Page "Prefs".
    auto* warnings = new QGroupBox(QStringLiteral("Measurement Warnings"), this);
    warnings->setFont(small);
    warnings->setGeometry(24, 73, 222, 100);
    m_prefsPage.append(warnings);
    auto* gray = new QGroupBox(QStringLiteral("Default GrayBalance"), this);
    gray->setFont(small);
    gray->setGeometry(316, 73, 222, 100);
    m_prefsPage.append(gray);
    label(m_prefsPage, QStringLiteral("dE warn:"), {32, 102, 87, 20}, Qt::AlignRight, small);
    label(m_prefsPage, QStringLiteral("dE critical:"), {32, 128, 87, 20}, Qt::AlignRight, small);
    // Coloured rules under the two captions: the colours the lists use.
    auto rule = [&](const QRect& frame, const QColor& colour) {
        auto* line = new QFrame(this);
        line->setGeometry(frame);
        line->setStyleSheet(QStringLiteral("background: %1").arg(colour.name()));
        m_prefsPage.append(line);
    };
    rule({60, 121, 59, 2}, QColor(238, 238, 0));
    rule({60, 147, 59, 2}, QColor(255, 0, 0));
    m_warn = field(m_prefsPage, {122, 102, 38, 20}, QStringLiteral("EditField1"));
    m_critical = field(m_prefsPage, {122, 128, 38, 20}, QStringLiteral("EditField2"));
    label(m_prefsPage, QStringLiteral("Gray correction threshold:"), {327, 102, 157, 20}, Qt::AlignRight, small);
    m_gray = field(m_prefsPage, {487, 102, 38, 20}, QStringLiteral("fieldGrayThreshold"));
    // Named for what it governs: the two curve exports that write tables of
    // numbers. Measurement files keep their own decimals (other programs read
    // them), and the other curve forms have fixed formats.
    QLabel* precisionLabel = label(m_prefsPage, QStringLiteral("Curve table precision:"), {19, 197, 145, 20},
                                   Qt::AlignRight, small);
    m_precision = field(m_prefsPage, {168, 197, 38, 20}, QStringLiteral("EditField4"));
    const QString precisionTip =
        QStringLiteral("Decimal places of the values in the \"CGATS\" and \"Single channel file set\" curve "
                       "exports. Measurement files, the virtual press run's file and the other curve forms keep "
                       "their own number formats.");
    precisionLabel->setToolTip(precisionTip);
    m_precision->setToolTip(precisionTip);
    label(m_prefsPage, QStringLiteral("dec. pts."), {213, 197, 57, 20}, Qt::AlignLeft, small);
    label(m_prefsPage, QStringLiteral("Reports prepared by:"), {316, 181, 117, 20}, Qt::AlignRight, small);
    m_preparer = field(m_prefsPage, {323, 203, 215, 20}, QStringLiteral("fieldReportPreparer"));
    label(m_prefsPage, QStringLiteral("(appears on all reports)"), {357, 222, 131, 20}, Qt::AlignLeft, small);
    for (QLineEdit* e : {m_warn, m_critical, m_gray, m_precision})
        e->setAlignment(Qt::AlignRight);
    // Controls for experienced users (advanced slice options, the virtual
    // press run's options) show only with this switched on.
    m_expert = new QCheckBox(QStringLiteral("Show expert tools"), this);
    m_expert->setObjectName(QStringLiteral("checkExpertTools"));
    m_expert->setFont(small);
    m_expert->setGeometry(24, 222, 240, 20);
    m_prefsPage.append(m_expert);

    // The problem line belongs to neither page, so it stays visible whichever tab is shown.
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("problem"));
    m_problem->setGeometry(14, 252, 450, 40);
    m_problem->setWordWrap(true);
    m_problem->setFont(small);
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setStyleSheet(QStringLiteral("color: #b00000"));

    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("cancelButton"));
    m_close->setGeometry(477, 265, 88, 24);
    m_close->setDefault(true);

    // The tab order runs through the edit fields to Close; the check boxes are not placed in the
    // chain.
    setTabOrder(m_warn, m_critical);
    setTabOrder(m_critical, m_gray);
    setTabOrder(m_gray, m_precision);
    setTabOrder(m_precision, m_preparer);
    setTabOrder(m_preparer, m_close);

    // Below its bar, like every window of the program: Close and Quit by
    // their keys.
    MenuBarCurve::installAbove(this);

    m_writeTimer = new QTimer(this);
    m_writeTimer->setSingleShot(true);
    // The timer is single-shot; scheduleWrite starts it and writeNow stops it, so at most one
    // write is ever pending.
    m_writeTimer->setInterval(kWriteDelayMs);
    connect(m_writeTimer, &QTimer::timeout, this, &wPreferences::writeNow);

    // Fill the controls from the store; nothing is written back while loading.
    m_loading = true;
    m_warn->setText(NumberText::toText(REALEasyPrefs::GetPrefDouble(u"MeasurementWarning", 2.5)));
    m_critical->setText(NumberText::toText(REALEasyPrefs::GetPrefDouble(u"MeasurementCritical", 5.0)));
    m_gray->setText(NumberText::toText(REALEasyPrefs::GetPrefDouble(u"defaultGrayCusp", 50.0)));
    // Precision is read as a number and shown without decimals.
    m_precision->setText(QString::number(REALEasyPrefs::GetPrefNumber(u"savingPrecision", 2)));
    m_preparer->setText(REALEasyPrefs::GetPrefString(u"reportPreparer", QString()));
    // The daily check box follows the host's setting, not a key read here.
    m_checkDaily->setChecked(!m_host.versionCheckingDisabled());
    m_expert->setChecked(REALEasyPrefs::GetPrefBoolean(u"ExpertTools", false));
    m_loading = false;

    for (QLineEdit* e : {m_warn, m_critical, m_gray, m_precision})
        connect(e, &QLineEdit::textEdited, this, [this, e] { numberEdited(e); });
    connect(m_preparer, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The preparer name is stored as typed, empty text included, with no check.
        REALEasyPrefs::SetPrefString(QStringLiteral("reportPreparer"), text);
        scheduleWrite();
    });
    connect(m_checkDaily, &QCheckBox::clicked, this, [this](bool checked) {
        m_host.setVersionCheckingDisabled(!checked);
        // The setting goes both to the host and to the store under the version check's own key.
        REALEasyPrefs::SetPrefBoolean(QString::fromLatin1(VersionCheck::kKeyDisabled), !checked);
    });
    connect(m_expert, &QCheckBox::clicked, this, [this](bool checked) {
        REALEasyPrefs::SetPrefBoolean(QStringLiteral("ExpertTools"), checked);
        scheduleWrite();
    });
    connect(m_checkNow, &QPushButton::clicked, this, &wPreferences::checkVersion);
    connect(m_close, &QPushButton::clicked, this, &wPreferences::closeWindow);
    connect(m_tabs, &QTabBar::currentChanged, this, &wPreferences::showPage);
    // The bar's current index is already 0, so currentChanged does not fire; the pages are set
    // here directly.
    showPage(0);
}

wPreferences::~wPreferences()
{
    // An edit still waiting for its write is not lost when the window goes.
    if (m_writeTimer->isActive())
        writeNow();
}

void wPreferences::showPage(int index)
{
    // Page 0 is "Prefs" and page 1 is "Updates", matching the order the tabs were added.
    for (QWidget* w : m_prefsPage)
        w->setVisible(index == 0);
    for (QWidget* w : m_updatesPage)
        w->setVisible(index == 1);
}

void wPreferences::numberEdited(QLineEdit* field)
{
    if (m_loading)
        return;
    // Any field other than the first three is taken as the precision field; numberEdited is
    // connected only to these four.
    const FieldRule& rule = field == m_warn       ? kWarn
                            : field == m_critical ? kCritical
                            : field == m_gray     ? kGray
                                                  : kPrecision;
    const QString text = field->text();
    if (field == m_warn || field == m_critical)
        m_refreshDEprefs = true;
    if (text.trimmed().isEmpty()) {
        // Half-way through an edit: nothing to store yet.
        m_problem->clear();
        return;
    }
    const std::optional<double> v = leadingNumber(text);
    // For precision "3" and "3.0" pass, since both equal their floor, while "2.5" is refused.
    const bool wholeOk = !rule.whole || (v && *v == std::floor(*v));
    // For example, a warning of "150" is over 100: the message shows, the field gets a red border,
    // and the store keeps its old value.
    if (!v || *v < rule.minimum || *v > rule.maximum || !wholeOk) {
        m_problem->setText(QString::fromLatin1(rule.reason) + QStringLiteral(" \"") + text.left(40)
                           + QStringLiteral("\" was not stored."));
        field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #c00000; }"));
        return;
    }
    // Clearing the style sheet removes any red border left by an earlier refusal.
    field->setStyleSheet(QString());
    m_problem->clear();
    if (field == m_warn || field == m_critical) {
        // The two thresholds are stored as a pair, and only a pair whose
        // critical value is not below its warning value: a half-made change
        // (the warning raised before the critical) waits in its field.
        const std::optional<double> warn = leadingNumber(m_warn->text());
        const std::optional<double> critical = leadingNumber(m_critical->text());
        // If the other field is empty or out of range, nothing is stored and no message is shown;
        // that field showed its own message when it was edited.
        if (!warn || !critical || *warn < kWarn.minimum || *warn > kWarn.maximum || *critical < kCritical.minimum ||
            *critical > kCritical.maximum)
            return;
        if (*critical < *warn) {
            // With warning 2.5 and critical 5, typing 6 as the warning stores neither value.
            // Typing 8 as the critical value afterwards stores both.
            m_problem->setText(thresholdOrderProblem(*critical, *warn));
            return;
        }
        REALEasyPrefs::SetPrefDouble(QString::fromLatin1(kWarn.key), *warn);
        REALEasyPrefs::SetPrefDouble(QString::fromLatin1(kCritical.key), *critical);
        scheduleWrite();
        return;
    }
    // Gray threshold and precision are stored on their own, with no pairing.
    REALEasyPrefs::SetPrefDouble(QString::fromLatin1(rule.key), *v);
    scheduleWrite();
}

void wPreferences::scheduleWrite()
{
    // A running timer is not restarted, so later edits join the pending write. Edits at 0, 100 and
    // 300 ms give one write at 400 ms; an edit at 500 ms gives another at 900 ms.
    if (!m_writeTimer->isActive())
        m_writeTimer->start();
}

void wPreferences::writeNow()
{
    // Stopping first means a direct call, from Close or the destructor, also cancels the pending
    // timed write.
    m_writeTimer->stop();
    REALEasyPrefs::WritePrefsFile();
}

void wPreferences::fillUpdates()
{
    m_thisVersion->setText(VersionCheck::programVersion());
    m_status->setText(REALEasyPrefs::GetPrefString(QString::fromLatin1(VersionCheck::kKeyStatus), QString()));
    // The time of the last check that succeeded: a failed one never counts.
    const QDateTime last = REALEasyPrefs::GetPrefDate(QString::fromLatin1(VersionCheck::kKeyLast), QDateTime());
    // A missing or invalid date shows "Never"; a valid one is shown in local time.
    m_lastChecked->setText(last.isValid() ? dateText(last.toLocalTime()) : QStringLiteral("Never"));
}

void wPreferences::display()
{
    // The Updates page is refilled from the store every time the window is shown.
    fillUpdates();
    show();
    raise();
    activateWindow();
}

void wPreferences::checkVersion()
{
    display();
    m_status->setText(QStringLiteral("Checking..."));
    // The window may be closed, and so deleted, before the check reports back; the guarded pointer
    // then makes the callback do nothing.
    const QPointer<wPreferences> self(this);
    m_host.checkVersion([self] {
        if (self)
            self->fillUpdates();
    });
}

bool wPreferences::closeWindow()
{
    // What the fields show is what the user means to keep: a pair in the
    // wrong order is refused here although the store never took it.
    const std::optional<double> warn = leadingNumber(m_warn->text());
    const std::optional<double> critical = leadingNumber(m_critical->text());
    if (warn && critical && *critical < *warn) {
        m_tabs->setCurrentIndex(0);
        m_problem->setText(thresholdOrderProblem(*critical, *warn));
        return false;
    }
    // The file is written even when no timed write is pending.
    writeNow();
    hide();
    if (m_refreshDEprefs)
        m_host.refreshDEprefs();
    // With WA_DeleteOnClose the window is deleted after this. The timer was stopped by writeNow,
    // so the destructor writes nothing more.
    close();
    return true;
}

void wPreferences::fileClose()
{
    // Skips the order check, the direct write and the refresh. The destructor still writes if a
    // timed write is pending.
    close();
}

bool wPreferences::menuAction(const QString& item, QAction*)
{
    if (item != u"FileClose")
        return false;
    fileClose();
    return true;
}

void wPreferences::keyPressEvent(QKeyEvent* event)
{
    // Escape, Return and Enter all go through closeWindow, so none of them discards edits. While
    // the thresholds are out of order the window stays open.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        closeWindow();
        return;
    }
    QWidget::keyPressEvent(event);
}

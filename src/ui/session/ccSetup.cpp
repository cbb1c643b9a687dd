// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/session/ccSetup.h"

#include "color/Curve.h"
#include "compare/ColorStandardsRegistry.h"
#include "compare/CompToolDatum.h"
#include "foundation/UserMessages.h"
#include "plot/PlotItems.h"
#include "session/cSuperSessionDoc.h"
#include "ui/controls/EdgeLayout.h"
#include "ui/controls/ProgressWheel.h"
#include "ui/controls/QVpopupMenu.h"
#include "ui/foundation/KeyboardFocus.h"
#include "ui/graphs/Backdrops.h"
#include "ui/graphs/GraphCanvases.h"
#include "ui/session/TVIlineStyles.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStackedWidget>

namespace {

using L = EdgeLayout;

// One plot colour per ink, indexed as the channel popups are (0 Cyan to 3 Black); chooseTVIcurve
// gives it to the session's copy of the chosen curve.
const RGBColor kChannelRGB[4] = {{0x00, 0xFF, 0xFF}, {0xFF, 0x00, 0xFF}, {0xFF, 0xFF, 0x00}, {0x00, 0x00, 0x00}};
// Colour of the registry's standard curves, which setupTVIgraph adds after the session's
// references.
const RGBColor kStandardGrey{0xD2, 0xD2, 0xD2};

// Right-aligned by default, so a label's text ends against the control placed to its right.
QLabel* label(QWidget* parent, const QString& text, Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(align);
    return l;
}

// 85 % of the widget's point size: a 12-point font gives 10.2 points.
QFont smallFont(const QWidget* w)
{
    QFont f = w->font();
    f.setPointSizeF(f.pointSizeF() * 0.85);
    return f;
}

} // namespace

// Controls are built before any signal is connected, so filling them here reaches no handler; the
// pane shows no session until open is called.
ccSetup::ccSetup(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ccSetup1"));
    resize(kDesignSize);
    setFocusPolicy(Qt::NoFocus);
    buildControls();
    wireControls();
}

ccSetup::~ccSetup() = default;

// Every control is placed in the design coordinates of kDesignSize, with the edges its lock flags
// name.
void ccSetup::buildControls()
{
    auto* layout = new EdgeLayout(this, kDesignSize);
    const auto none = L::LockNone;
    const auto bottom = L::LockBottom;

    auto* heading = label(this, QStringLiteral("Setup"), Qt::AlignLeft | Qt::AlignVCenter);
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSize(14);
    heading->setFont(bold);
    layout->add(heading, QRect(4, 0, 195, 20), none);

    // The trailing blanks leave room for the wheel at the label's right end;
    // the wheel is the label's child, shown and hidden with it.
    m_busy = label(this, QStringLiteral("calculating       "));
    m_busy->setObjectName(QStringLiteral("ProgressWheelFullRecalc"));
    QFont italic = smallFont(this);
    italic.setItalic(true);
    m_busy->setFont(italic);
    m_busy->setStyleSheet(QStringLiteral("color: #050505"));
    m_busy->hide();
    layout->add(m_busy, QRect(266, 1, 133, 20), L::LockLeft | L::LockTop);
    m_wheel = new ProgressWheel(m_busy);
    m_wheel->setObjectName(QStringLiteral("ProgressWheel1"));
    // The wheel's geometry is in the label's coordinates: the design position 381, 3 less the
    // label's 266, 1 gives 115, 2.
    m_wheel->setGeometry(QRect(381 - 266, 3 - 1, 16, 16));

    layout->add(label(this, QStringLiteral("Curve Method:")), QRect(9, 20, 141, 20), none);
    m_radioG7 = new QRadioButton(QStringLiteral("G7"), this);
    m_radioG7->setObjectName(QStringLiteral("radioG7"));
    // Checked before any session is opened, to match page 0 of both stacked panels.
    m_radioG7->setChecked(true);
    layout->add(m_radioG7, QRect(165, 21, 49, 20), none);
    m_radioTVI = new QRadioButton(QStringLiteral("TVI"), this);
    m_radioTVI->setObjectName(QStringLiteral("radioTVI"));
    layout->add(m_radioTVI, QRect(219, 21, 49, 20), none);
    // The group makes the two method buttons exclusive.
    auto* group = new QButtonGroup(this);
    group->addButton(m_radioG7);
    group->addButton(m_radioTVI);
    m_measured = new QCheckBox(QStringLiteral("\"Measured\""), this);
    m_measured->setObjectName(QStringLiteral("CheckBoxMeasured"));
    m_measured->setFont(smallFont(this));
    layout->add(m_measured, QRect(296, 21, 100, 20), none);

    layout->add(label(this, QStringLiteral("Target Color Space:")), QRect(7, 48, 141, 20), none);
    m_target = new QVpopupMenu(this);
    m_target->setObjectName(QStringLiteral("popupG7target"));
    // Stays disabled until open fills it with the registry's colour standards.
    m_target->setEnabled(false);
    layout->add(m_target, QRect(150, 48, 246, 20), none);

    // The two page panels turn together: page 0 for G7 (nothing shown), page 1
    // for TVI.
    m_curvePages = new QStackedWidget(this);
    m_curvePages->setObjectName(QStringLiteral("PagePanelCurveSettings"));
    // Page 0 is an empty widget; showPages always turns both panels to the same index.
    m_curvePages->addWidget(new QWidget);
    auto* tviPage = new QWidget;
    m_curvePages->addWidget(tviPage);
    layout->add(m_curvePages, QRect(0, 78, 408, 126), L::LockAll);
    const QString channelNames[4] = {QStringLiteral("Cyan:"), QStringLiteral("Magenta:"), QStringLiteral("Yellow:"),
                                     QStringLiteral("Black:")};
    const int labelTops[4] = {93, 117, 143, 168};
    const int popupTops[4] = {91, 117, 143, 168};
    const char* popupNames[4] = {"popupTVIcurveCyan", "popupTVIcurveMagenta", "popupTVIcurveYellow",
                                 "popupTVIcurveBlack"};
    for (int ink = 0; ink < 4; ++ink) {
        auto* l = label(tviPage, channelNames[ink]);
        l->setFont(smallFont(this));
        // The TVI page starts 78 down the pane, so design tops are shifted up by 78: the cyan
        // label at 93 lands at 15 on the page.
        l->setGeometry(28, labelTops[ink] - 78, 80, 20);
        auto* popup = new QVpopupMenu(tviPage);
        popup->setObjectName(QString::fromLatin1(popupNames[ink]));
        popup->setGeometry(112, popupTops[ink] - 78, 197, 20);
        // Indexed by ink, the same index wireControls hands to chooseTVIcurve and the session's
        // TVIreferenceCurve takes.
        m_tviPopups[static_cast<std::size_t>(ink)] = popup;
    }

    m_graphPages = new QStackedWidget(this);
    m_graphPages->setObjectName(QStringLiteral("PagePanel2"));
    m_graphPages->addWidget(new QWidget);
    auto* graphPage = new QWidget;
    m_graphPages->addWidget(graphPage);
    layout->add(m_graphPages, QRect(408, 9, 324, 195), L::LockAll);
    m_graph = new cTVIcurveCanvas(graphPage);
    m_graph->setObjectName(QStringLiteral("TVIcurveGraph"));
    m_graph->setFocusPolicy(Qt::NoFocus);
    m_graph->setBackdrop(backdrops::density());
    // The curves' own ranges, except the top, which the graph fixes when it
    // opens: TVI percent up to 30.
    m_graph->graphMaxY = 30.0;
    // Set again on every Open, so the 30 % top holds for each opening and not only the first.
    connect(m_graph, &cQVGraphCanvas2::Open, this, [this] { m_graph->graphMaxY = 30.0; });
    // The graph page has its own layout of the page's size, so the canvas follows the page rather
    // than the pane.
    auto* graphLayout = new EdgeLayout(graphPage, QSize(324, 195));
    graphLayout->add(m_graph, QRect(4, 4, 316, 174), L::LockAll);

    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("color: #000000"));
    // A rule across the pane's width, between the curve settings above and the session notes
    // below.
    layout->add(rule, QRect(-2, 206, 742, 1), L::LockLeft | L::LockRight | L::LockBottom);

    // The name, label and position arrays are parallel, one index per field; storeText maps the
    // same index to the session's note members in this order.
    const char* fieldNames[5] = {"fieldCompany", "fieldOperator", "fieldPress", "fieldPaper", "fieldInkSet"};
    const QString fieldLabels[5] = {QStringLiteral("Company:"), QStringLiteral("Operator:"),
                                    QStringLiteral("Printing Device:"), QStringLiteral("Paper:"),
                                    QStringLiteral("Inkset:")};
    const QRect labelRects[5] = {{50, 238, 100, 20}, {50, 269, 100, 20}, {26, 314, 124, 20}, {26, 345, 124, 20},
                                 {26, 376, 124, 20}};
    const int fieldTops[5] = {237, 268, 313, 344, 375};
    for (int i = 0; i < 5; ++i) {
        layout->add(label(this, fieldLabels[i]), labelRects[i], bottom);
        auto* field = new QLineEdit(this);
        field->setObjectName(QString::fromLatin1(fieldNames[i]));
        layout->add(field, QRect(155, fieldTops[i], 247, 22), bottom);
        m_fields[static_cast<std::size_t>(i)] = field;
    }
    layout->add(label(this, QStringLiteral("System Type:")), QRect(9, 406, 141, 20), bottom);
    m_systemType = new QComboBox(this);
    m_systemType->setObjectName(QStringLiteral("popupPrintSystemType"));
    // Nine rows; the row number is what the session stores as notePrintSystemType, which is why
    // open accepts only 0 to 8.
    m_systemType->addItems({QStringLiteral("unknown"), QStringLiteral("Inkjet"), QStringLiteral("Dot Proof"),
                            QStringLiteral("Digital Press"), QStringLiteral("Offset Litho"),
                            QStringLiteral("Gravure"), QStringLiteral("Flexo"), QStringLiteral("Screen"),
                            QStringLiteral("other")});
    layout->add(m_systemType, QRect(155, 405, 247, 20), bottom);

    layout->add(label(this, QStringLiteral("Notes:"), Qt::AlignLeft | Qt::AlignVCenter), QRect(425, 216, 100, 20),
                bottom);
    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(QStringLiteral("fieldNotes"));
    m_notes->setFont(smallFont(this));
    m_notes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->add(m_notes, QRect(425, 239, 296, 188), L::LockLeft | L::LockRight | L::LockBottom);

    // Tab order runs from the notes through the five fields, the system type, the method buttons,
    // the four TVI popups, the check box and the target menu.
    setTabOrder(m_notes, m_fields[0]);
    for (int i = 0; i < 4; ++i)
        setTabOrder(m_fields[static_cast<std::size_t>(i)], m_fields[static_cast<std::size_t>(i + 1)]);
    setTabOrder(m_fields[4], m_systemType);
    setTabOrder(m_systemType, m_radioG7);
    setTabOrder(m_radioG7, m_radioTVI);
    setTabOrder(m_radioTVI, m_tviPopups[0]);
    for (int i = 0; i < 3; ++i)
        setTabOrder(m_tviPopups[static_cast<std::size_t>(i)], m_tviPopups[static_cast<std::size_t>(i + 1)]);
    setTabOrder(m_tviPopups[3], m_measured);
    setTabOrder(m_measured, m_target);

    // The choices come from the standards registry; rows carry the entry's
    // position in the registry's list, which never changes.
    const ColorStandardsRegistry::StandardList& tvi = ColorStandardsRegistry::shared().TVIStandards();
    // Every popup lists all TVI standards; an empty registry leaves each without a current row
    // (-1).
    for (QVpopupMenu* popup : m_tviPopups) {
        for (std::size_t i = 0; i < tvi.size(); ++i)
            popup->addItem(tvi[i]->name, static_cast<int>(i));
        popup->setListIndex(tvi.empty() ? -1 : 0, false);
    }
}

void ccSetup::wireControls()
{
    // Each lambda captures its field's slot in storeText's table; the notes take slot 5.
    for (int i = 0; i < 5; ++i)
        connect(m_fields[static_cast<std::size_t>(i)], &QLineEdit::textChanged, this, [this, i] { storeText(i); });
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] { storeText(5); });
    // Ignored with no session, while open fills the controls, or when the row is the one already
    // stored, so only a new choice marks the session dirty.
    connect(m_systemType, &QComboBox::currentIndexChanged, this, [this](int row) {
        const auto s = session();
        if (!s || m_loading || row == s->notePrintSystemType)
            return;
        s->notePrintSystemType = row;
        s->setDirty(true);
    });
    // Only the user's click chooses a method; setChecked from code is silent.
    connect(m_radioG7, &QRadioButton::clicked, this, [this] { chooseG7(); });
    connect(m_radioTVI, &QRadioButton::clicked, this, [this] { setupForTVI(false); });
    // clicked carries the new checked state, stored in the session before every run is
    // recalculated for it.
    connect(m_measured, &QCheckBox::clicked, this, [this](bool ticked) {
        if (const auto s = session()) {
            s->displayAsMeasured = ticked;
            doFullRecalc();
        }
    });
    for (int ink = 0; ink < 4; ++ink)
        connect(m_tviPopups[static_cast<std::size_t>(ink)], &QVpopupMenu::change, this,
                [this, ink] { chooseTVIcurve(ink); });
    connect(m_target, &QVpopupMenu::change, this, [this] { chooseTarget(); });
}

// The session is kept even when null, so every handler that asks session() then returns at once.
void ccSetup::open(const std::shared_ptr<cSuperSessionDoc>& session)
{
    m_session = session;
    if (!session)
        return;
    // The flag and the blockers together keep the field handlers from writing back what is being
    // read from the session.
    m_loading = true;
    {
        const QSignalBlocker b0(m_fields[0]), b1(m_fields[1]), b2(m_fields[2]), b3(m_fields[3]), b4(m_fields[4]),
            b5(m_notes), b6(m_systemType);
        m_fields[0]->setText(session->noteCompany);
        m_fields[1]->setText(session->noteOperator);
        m_fields[2]->setText(session->notePress);
        m_fields[3]->setText(session->notePaper);
        m_fields[4]->setText(session->noteInkset);
        m_notes->setPlainText(session->noteAdditionals);
        // A stored type outside the nine rows shows no selection rather than an index the combo
        // box lacks.
        m_systemType->setCurrentIndex(session->notePrintSystemType >= 0 && session->notePrintSystemType < 9
                                          ? session->notePrintSystemType
                                          : -1);
        m_measured->setChecked(session->displayAsMeasured);
    }
    m_loading = false;
    // Emitted by hand because the blockers silenced the textChanged signals that storeText would
    // turn into these.
    emit companyNameUpdate(session->noteCompany);
    emit pressNameUpdate(session->notePress);

    {
        // Filled with signals blocked; chooseTarget is then called directly, so on every open with
        // a non-empty registry the session's selected standard becomes the registry's first.
        const QSignalBlocker block(m_target);
        m_target->clear();
        const ColorStandardsRegistry::StandardList& standards = ColorStandardsRegistry::shared().colorStandards();
        for (std::size_t i = 0; i < standards.size(); ++i)
            m_target->addItem(standards[i]->name, static_cast<int>(i));
    }
    m_target->setEnabled(true);
    m_target->setListIndex(m_target->count() > 0 ? 0 : -1, false);
    chooseTarget();

    // Throughout this pane 1 is G7 and 2 is TVI.
    const std::int32_t method = session->curveCalcMethod();
    if (method != 1 && method != 2) {
        // The runs cannot be calculated with an unknown method: say so and
        // fall back to G7, which is what the pane shows.
        UserMessages::show(QStringLiteral("The session's curve method (%1) is unknown; it now uses G7.").arg(method),
                           UserMessages::Kind::Caution);
        session->setCurveCalcMethod(1);
    }
    // The G7 page and signal come first; a TVI session then gets a second signal and its graph, so
    // listeners see 1 and then 2.
    showPages(0);
    emit curveMethodChanged(1);
    // Opening shows the session as it is: the references it holds, no
    // recalculation and no change.
    showMethod();
    if (session->curveCalcMethod() == 2) {
        emit curveMethodChanged(2);
        setupTVIgraph();
    }
    // UniqueConnection keeps a second open of the same session from connecting showMethod twice.
    connect(session.get(), &cSuperSessionDoc::methodChanged, this, &ccSetup::showMethod, Qt::UniqueConnection);
    // Whoever starts a full recalculation, the pane shows it while it runs.
    connect(session.get(), &cSuperSessionDoc::recalculationStarted, this, [this] { showRecalculating(true); });
    connect(session.get(), &cSuperSessionDoc::runsRecalculated, this, [this] { showRecalculating(false); });
}

void ccSetup::showRecalculating(bool running)
{
    // The method buttons and the check box would start another one; the one
    // the user has just clicked or stepped keeps the focus.
    KeyboardFocus::setEnabledKeepingFocus(m_radioG7, !running);
    KeyboardFocus::setEnabledKeepingFocus(m_radioTVI, !running);
    KeyboardFocus::setEnabledKeepingFocus(m_measured, !running);
    m_busy->setVisible(running);
    // Drawn at once instead of by pumping events: nothing the user does can
    // reach the pane before the recalculation has started. The wheel turns
    // whenever the recalculation lets events run.
    if (running)
        m_busy->repaint();
}

// Turns the buttons and pages to the session's method, then for each ink with a reference curve
// selects the first popup row whose standard, or the standard's curve, has that curve's name; an
// ink without a curve, or with no matching row, keeps its row.
void ccSetup::showMethod()
{
    const auto s = session();
    if (!s)
        return;
    const bool tvi = s->curveCalcMethod() == 2;
    m_radioG7->setChecked(!tvi);
    m_radioTVI->setChecked(tvi);
    showPages(tvi ? 1 : 0);
    const ColorStandardsRegistry::StandardList& standards = ColorStandardsRegistry::shared().TVIStandards();
    for (int ink = 0; ink < 4; ++ink) {
        const std::shared_ptr<cCurve>& used = s->TVIreferenceCurve(ink);
        if (!used)
            continue;
        QVpopupMenu* popup = m_tviPopups[static_cast<std::size_t>(ink)];
        for (int row = 0; row < popup->count(); ++row) {
            const int tag = popup->itemData(row).toInt();
            // A row whose tag is not a registry position is passed over.
            if (tag < 0 || static_cast<std::size_t>(tag) >= standards.size())
                continue;
            const auto& standard = standards[static_cast<std::size_t>(tag)];
            if (standard->name == used->name || (standard->curve && standard->curve->name == used->name)) {
                popup->setListIndex(row, false);
                break;
            }
        }
    }
}

bool ccSetup::handlePaneChange(int code)
{
    // Every change of pane is accepted; the code is not looked at.
    Q_UNUSED(code);
    return true;
}

// field is 0 to 4 for the line edits in m_fields' order and 5 for the notes; the table below must
// keep that order.
void ccSetup::storeText(int field)
{
    const auto s = session();
    if (!s || m_loading)
        return;
    QString* targets[6] = {&s->noteCompany, &s->noteOperator, &s->notePress, &s->notePaper, &s->noteInkset,
                           &s->noteAdditionals};
    const QString text =
        field == 5 ? m_notes->toPlainText() : m_fields[static_cast<std::size_t>(field)]->text();
    *targets[field] = text;
    s->setDirty(true);
    // Only the company (0) and the press (2) are announced, as open announces them.
    if (field == 0)
        emit companyNameUpdate(text);
    else if (field == 2)
        emit pressNameUpdate(text);
}

void ccSetup::showPages(int page)
{
    m_curvePages->setCurrentIndex(page);
    m_graphPages->setCurrentIndex(page);
}

// The page turns even without a session; with one, the method is stored, announced and every run
// recalculated.
void ccSetup::chooseG7()
{
    showPages(0);
    const auto s = session();
    if (!s)
        return;
    s->setCurveCalcMethod(1);
    emit curveMethodChanged(1);
    doFullRecalc();
}

void ccSetup::setupForTVI(bool unused)
{
    Q_UNUSED(unused);
    const auto s = session();
    if (!s)
        return;
    const ColorStandardsRegistry::StandardList& tvi = ColorStandardsRegistry::shared().TVIStandards();
    // Only ink 0 is tested: when cyan has a reference, all four inks keep theirs; otherwise each
    // ink gets a clone of the registry's first TVI curve.
    if (!s->TVIreferenceCurve(0) && !tvi.empty() && tvi.front()->curve) {
        // Each channel gets its own copy; the registry's curve stays shared.
        for (int ink = 0; ink < 4; ++ink)
            s->setTVIreferenceCurve(ink, tvi.front()->curve->clone2D());
    }
    // The method is stored before showMethod reads it, so the popups match the curves before the
    // recalculation and the graph use them.
    showPages(1);
    m_radioTVI->setChecked(true);
    s->setCurveCalcMethod(2);
    showMethod();
    emit curveMethodChanged(2);
    doFullRecalc();
    setupTVIgraph();
}

void ccSetup::chooseTVIcurve(int ink)
{
    const auto s = session();
    if (!s)
        return;
    // Cleared at once; setupTVIgraph below adds every series again.
    m_graph->clearPlotItems();
    const QVpopupMenu* popup = m_tviPopups[static_cast<std::size_t>(ink)];
    const ColorStandardsRegistry::StandardList& tvi = ColorStandardsRegistry::shared().TVIStandards();
    const QVariant tag = popup->currentData();
    // The row's tag is checked against the registry before use; a standard without a curve leaves
    // the ink's reference as it was, but the graph is still rebuilt and the runs recalculated.
    if (popup->currentIndex() >= 0 && tag.isValid() && tag.toInt() >= 0 &&
        static_cast<std::size_t>(tag.toInt()) < tvi.size() && tvi[static_cast<std::size_t>(tag.toInt())]->curve) {
        std::shared_ptr<cCurve> copy = tvi[static_cast<std::size_t>(tag.toInt())]->curve->clone2D();
        copy->curvePlotColor = kChannelRGB[ink];
        // The copy carries the ink's own colour; the registry's curve keeps its colour.
        s->setTVIreferenceCurve(ink, std::move(copy));
    }
    setupTVIgraph();
    doFullRecalc();
    m_graph->redrawChart();
}

// Stores in the session the colour standard whose registry position the current row carries; with
// no valid row, nothing changes.
void ccSetup::chooseTarget()
{
    const auto s = session();
    if (!s)
        return;
    const ColorStandardsRegistry::StandardList& standards = ColorStandardsRegistry::shared().colorStandards();
    const QVariant tag = m_target->currentData();
    if (m_target->currentIndex() >= 0 && tag.isValid() && tag.toInt() >= 0 &&
        static_cast<std::size_t>(tag.toInt()) < standards.size())
        s->setSelectedColorStd(standards[static_cast<std::size_t>(tag.toInt())]);
}

// Rebuilds the graph from nothing: one series per ink that has a reference curve, then a grey
// series for each registry standard that has a curve.
void ccSetup::setupTVIgraph()
{
    m_graph->clearPlotItems();
    const auto s = session();
    if (!s)
        return;
    QStringList names;
    std::vector<std::shared_ptr<cPlotItem_TVI>> references;
    // Dash codes are given only when all four inks have a curve; with any ink missing, each
    // reference keeps its own line style.
    bool everyCurve = true;
    for (int ink = 0; ink < 4; ++ink) {
        const std::shared_ptr<cCurve>& curve = s->TVIreferenceCurve(ink);
        if (!curve) {
            everyCurve = false;
            continue;
        }
        auto series = std::make_shared<cPlotItem_TVI>(curve);
        series->dropShadow = false;
        references.push_back(series);
        names.append(curve->name);
        m_graph->addPlotItem(series);
    }
    // Four inks all using one standard make a group of four, so each ink takes its own column of
    // that row and the four lines take turns; two pairs of names get two-series codes per pair.
    if (everyCurve) {
        const auto codes = TVIlineStyles::forCurveNames(names);
        for (std::size_t i = 0; i < references.size(); ++i)
            if (codes[i])
                references[i]->plotLineStyle = static_cast<std::int32_t>(*codes[i]);
    }
    // The standards are drawn light grey through their series; the
    // registry's curves are shared with every caller and keep their colour.
    for (const auto& standard : ColorStandardsRegistry::shared().TVIStandards()) {
        // A standard without a curve has nothing to draw.
        if (!standard->curve)
            continue;
        auto series = std::make_shared<cPlotItem_TVI>(standard->curve);
        series->plotColor = kStandardGrey;
        series->dropShadow = false;
        m_graph->addPlotItem(series);
    }
    m_graph->redrawChart();
}

// The flag turns a call made while a recalculation runs into nothing; listeners of recalculating
// see true, then false, around the one that runs.
void ccSetup::doFullRecalc()
{
    const auto s = session();
    if (!s || m_recalculating)
        return;
    m_recalculating = true;
    emit recalculating(true);
    // The session's notices show the busy label and its wheel meanwhile.
    if (s->recalcSessions(true))
        ++m_fullRecalcs;
    // m_fullRecalcs counts only recalculations the session reports as done; the session is marked
    // dirty either way.
    s->setDirty(true);
    m_recalculating = false;
    emit recalculating(false);
}

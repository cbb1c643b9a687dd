// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/runpane/ccGrayControls.h"

#include "foundation/NumberText.h"
#include "session/cSessionDocCurve.h"
#include "ui/controls/CustomTabPanelTabs.h"
#include "ui/controls/EdgeLayout.h"
#include "ui/controls/QVlistBox.h"
#include "ui/foundation/KeyboardFocus.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using L = EdgeLayout;

// The page panel's place in the container; the tables of controls give
// places in the container's coordinates, so page controls are moved by it.
constexpr QRect kPagesRect(3, 27, 503, 110);
// The "White Aimpoint" frame, in the container's coordinates. Its bottom
// edge is the last row the container shows in the run pane (126 high);
// one pixel more and the container would cut the frame's bottom line.
constexpr QRect kWhiteGroupRect(6, 29, 218, 97);
// The track both feather-off sliders share, in page coordinates.
constexpr QRect kSliderTrack(15, 40, 471, 16);
constexpr int kStopSliderTop = 57;
// The check boxes at the right of their pages, in the container's
// coordinates; placed by placeCheckBoxes.
constexpr QRect kGrayBalanceRect(335, 58, 100, 20);
constexpr QRect kPrecisionRect(18, 90, 289, 20);
constexpr QRect kBlendRect(319, 90, 134, 20);

QRect onPage(int left, int top, int width, int height)
{
    return QRect(left, top, width, height).translated(-kPagesRect.topLeft());
}

QRect inWhiteGroup(int left, int top, int width, int height)
{
    return QRect(left, top, width, height).translated(-kWhiteGroupRect.topLeft());
}

// The small system font of the design: 11 pixels.
QFont smallerFont(QFont f)
{
    f.setPixelSize(11);
    return f;
}

QLabel* makeLabel(QWidget* parent, const QString& text, Qt::Alignment align = Qt::AlignLeft)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(align | Qt::AlignVCenter);
    return label;
}

// The grey captions beside the aims lists.
QLabel* makeCaption(QWidget* parent, const QString& text, int pixels, bool italic, Qt::Alignment align)
{
    QLabel* label = makeLabel(parent, text, align);
    QFont f = label->font();
    f.setPixelSize(pixels);
    f.setBold(true);
    f.setItalic(italic);
    label->setFont(f);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor(0x70, 0x70, 0x70));
    label->setPalette(p);
    return label;
}

QLineEdit* makeField(QWidget* parent, const QString& name)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setAlignment(Qt::AlignRight);
    return field;
}

QVlistBox* makeAimsList(QWidget* parent, const QString& name)
{
    auto* list = new QVlistBox(parent);
    list->setObjectName(name);
    list->setColumnCount(2);
    list->setRowCount(3);
    list->setHorizontalHeaderLabels({QStringLiteral("CMY"), QStringLiteral("K")});
    list->verticalHeader()->hide();
    list->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    list->horizontalHeader()->setSectionsClickable(false);
    list->horizontalHeader()->setFixedHeight(16);
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setFocusPolicy(Qt::NoFocus);
    list->setGridStyle(Qt::DotLine);
    list->setShadeAlternateRows(true);
    QFont f = list->font();
    f.setPixelSize(12); // the system font, not the small one
    list->setFont(f);
    list->horizontalHeader()->setFont(smallerFont(f));
    for (int column = 0; column < 2; ++column) {
        list->setColumnAlignment(column, Qt::AlignHCenter);
        for (int row = 0; row < 3; ++row) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            list->setItem(row, column, item);
        }
    }
    return list;
}

// The control after `from` in the tab order that is on the same page and
// takes the focus by Tab, the page's first one after its last; null when
// there is none.
QWidget* grayControlsNextOnPage(QWidget* from)
{
    QWidget* page = from->parentWidget();
    if (!page)
        return nullptr;
    for (QWidget* w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain())
        if (page->isAncestorOf(w) && w->isEnabled() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus))
            return w;
    return nullptr;
}

QPushButton* makeRecalcButton(QWidget* parent, const QString& name)
{
    auto* button = new QPushButton(QStringLiteral("recalc"), parent);
    button->setObjectName(name);
    button->setEnabled(false);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// The number of a text field, or nothing when its text is no number.
std::optional<double> fieldNumber(const QLineEdit& field)
{
    if (!NumberText::startsWithNumber(field.text()))
        return std::nullopt;
    const double value = NumberText::val(field.text());
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

// A value the user set, shown without decimals when it has none.
QString editedText(double value)
{
    return value == std::floor(value) ? NumberText::toText(value) : NumberText::format(value, u"##.0#");
}

} // namespace

ccGrayControls::ccGrayControls(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ccGrayControls"));
    setFocusPolicy(Qt::NoFocus);
    setFont(smallerFont(font()));
    resize(kDesignSize);
    buildControls();
}

ccGrayControls::~ccGrayControls() = default;

// --- building ----------------------------------------------------------------

void ccGrayControls::buildControls()
{
    m_layout = new EdgeLayout(this, kDesignSize);

    m_tabs = new CustomTabPanelTabs(this);
    m_tabs->setObjectName(QStringLiteral("tabPanelOutput1"));
    m_tabs->setFacing(0);
    m_tabs->setDrawSeparator(true);
    m_tabs->setFocusPolicy(Qt::NoFocus);
    m_layout->add(m_tabs, QRect(0, 0, 509, 20), L::LockLeft | L::LockTop | L::LockRight);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("PagePanel1"));
    m_layout->add(m_pages, kPagesRect, L::LockAll);

    // The strip makes one page per tab in its bound panel.
    m_tabs->attachPanel(m_pages);
    m_tabs->appendTab(QStringLiteral("Gray Print Aims"));
    m_tabs->appendTab(QStringLiteral("Gray Aim Setup"));
    m_tabs->appendTab(QStringLiteral("Gray Balance Control"));
    m_tabs->setValue(0);

    const QStringList pageNames{QStringLiteral("pageGrayPrintAims"), QStringLiteral("pageGrayAimSetup"),
                                QStringLiteral("pageGrayBalanceControl")};
    std::vector<EdgeLayout*> layouts;
    for (int i = 0; i < 3; ++i) {
        QWidget* page = m_pages->widget(i);
        page->setObjectName(pageNames[i]);
        layouts.push_back(new EdgeLayout(page, kPagesRect.size()));
    }
    buildAimsPage(m_pages->widget(0), layouts[0]);
    buildWhitePage(m_pages->widget(1), layouts[1]);
    buildControlPage(m_pages->widget(2), layouts[2]);
    m_controlLayout = layouts[2];
    updateSliders();
    placeCheckBoxes();
}

void ccGrayControls::buildAimsPage(QWidget* page, EdgeLayout* layout)
{
    m_aimsAsDensity = new QRadioButton(QStringLiteral("Neutral "), page);
    m_aimsAsDensity->setObjectName(QStringLiteral("radioAimsAsDensity"));
    m_aimsAsDensity->setChecked(true);
    layout->add(m_aimsAsDensity, onPage(233, 85, 70, 20), L::LockNone);

    m_aimsAsL = new QRadioButton(QStringLiteral("Lab"), page);
    m_aimsAsL->setObjectName(QStringLiteral("radioAimsAsL"));
    layout->add(m_aimsAsL, onPage(233, 58, 70, 20), L::LockNone);

    QLabel* density = makeLabel(page, QStringLiteral("Density"));
    density->setObjectName(QStringLiteral("StaticText1"));
    layout->add(density, onPage(253, 103, 45, 18), L::LockNone);

    QLabel* excluded = makeCaption(page, QStringLiteral("Paper Excluded"), 10, true, Qt::AlignLeft);
    excluded->setObjectName(QStringLiteral("StaticText19"));
    layout->add(excluded, onPage(142, 33, 100, 20), L::LockNone);

    m_aimsPX = makeAimsList(page, QStringLiteral("ListBox50aimsPX"));
    layout->add(m_aimsPX, onPage(138, 52, 86, 69), L::LockNone);

    QLabel* included = makeCaption(page, QStringLiteral("Paper Included"), 10, true, Qt::AlignLeft);
    included->setObjectName(QStringLiteral("StaticText18"));
    layout->add(included, onPage(46, 33, 100, 20), L::LockNone);

    struct RowLabel
    {
        const char16_t* name;
        const char16_t* text;
        int top;
    };
    for (const RowLabel& r : {RowLabel{u"StaticText70", u"75", 100}, RowLabel{u"StaticText69", u"50", 83},
                              RowLabel{u"StaticText14", u"25", 67}, RowLabel{u"StaticText71", u"%", 52}}) {
        QLabel* label = makeCaption(page, QString::fromUtf16(r.text), 12, false, Qt::AlignRight);
        label->setObjectName(QString::fromUtf16(r.name));
        layout->add(label, onPage(12, r.top, 22, 20), L::LockNone);
    }

    m_aimsPI = makeAimsList(page, QStringLiteral("ListBox50aimsPI"));
    layout->add(m_aimsPI, onPage(41, 52, 86, 69), L::LockNone);

    m_grayBalance = new QCheckBox(QStringLiteral("Gray Balance"), page);
    m_grayBalance->setObjectName(QStringLiteral("CheckBoxGrayBalance"));
    m_grayBalance->setChecked(true);

    // A view change: the run is not changed.
    connect(m_aimsAsDensity, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            refreshPressAims();
    });
    connect(m_aimsAsL, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            refreshPressAims();
    });
    connect(m_grayBalance, &QCheckBox::clicked, this, &ccGrayControls::grayBalanceClicked);
}

void ccGrayControls::buildWhitePage(QWidget* page, EdgeLayout* layout)
{
    m_whiteGroup = new QGroupBox(QStringLiteral("White Aimpoint"), page);
    m_whiteGroup->setObjectName(QStringLiteral("GroupBox1"));
    layout->add(m_whiteGroup, kWhiteGroupRect.translated(-kPagesRect.topLeft()), L::LockNone);

    QLabel* a = makeLabel(m_whiteGroup, QStringLiteral("a*:"), Qt::AlignRight);
    a->setObjectName(QStringLiteral("StaticText11"));
    a->setGeometry(inWhiteGroup(30, 100, 28, 20));
    m_aimA = makeField(m_whiteGroup, QStringLiteral("editGrayAim_a"));
    m_aimA->setGeometry(inWhiteGroup(63, 100, 45, 20));
    QLabel* b = makeLabel(m_whiteGroup, QStringLiteral("b*:"), Qt::AlignRight);
    b->setObjectName(QStringLiteral("StaticText2"));
    b->setGeometry(inWhiteGroup(112, 100, 21, 20));
    m_aimB = makeField(m_whiteGroup, QStringLiteral("editGrayAim_b"));
    m_aimB->setGeometry(inWhiteGroup(138, 100, 45, 20));

    m_aimPaper = new QRadioButton(QStringLiteral("Paper White"), m_whiteGroup);
    m_aimPaper->setObjectName(QStringLiteral("radioGrayAimPaper"));
    m_aimPaper->setGeometry(inWhiteGroup(23, 57, 90, 20));
    m_aimCustom = new QRadioButton(QStringLiteral("Custom White"), m_whiteGroup);
    m_aimCustom->setObjectName(QStringLiteral("radioGrayAimCustom"));
    m_aimCustom->setGeometry(inWhiteGroup(23, 78, 179, 20));
    m_aimCustom->setChecked(true);

    m_paperWhite = new QLabel(m_whiteGroup);
    m_paperWhite->setObjectName(QStringLiteral("textPaperWhiteValues"));
    m_paperWhite->setGeometry(inWhiteGroup(118, 57, 100, 20));
    {
        QFont f = m_paperWhite->font();
        f.setBold(true);
        m_paperWhite->setFont(f);
        QPalette p = m_paperWhite->palette();
        p.setColor(QPalette::WindowText, QColor(0x44, 0x44, 0x44));
        m_paperWhite->setPalette(p);
    }
    m_paperWhite->setVisible(false);
    m_paperWhite->setEnabled(false);

    m_recalcAims = makeRecalcButton(page, QStringLiteral("PushButtonRecalcAims"));
    layout->add(m_recalcAims, onPage(450, 33, 54, 20), L::LockTop | L::LockRight);

    connect(m_aimPaper, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            whiteAimChosen(false);
    });
    connect(m_aimCustom, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            whiteAimChosen(true);
    });
    connect(m_aimA, &QLineEdit::editingFinished, this, &ccGrayControls::aimAEdited);
    connect(m_aimB, &QLineEdit::editingFinished, this, &ccGrayControls::aimBEdited);
    connect(m_recalcAims, &QPushButton::clicked, this, &ccGrayControls::doRecalc);
}

void ccGrayControls::buildControlPage(QWidget* page, EdgeLayout* layout)
{
    m_recalcControl = makeRecalcButton(page, QStringLiteral("PushButtonRecalcControl"));
    layout->add(m_recalcControl, onPage(450, 33, 54, 20), L::LockTop | L::LockRight);

    m_start = makeField(page, QStringLiteral("editCyanStart"));
    m_start->setToolTip(QStringLiteral("Enter value between 0% and 100%."));
    layout->add(m_start, onPage(217, 31, 42, 20), L::LockNone);

    QLabel* percent = makeLabel(page, QStringLiteral("%"));
    percent->setObjectName(QStringLiteral("StaticText8"));
    layout->add(percent, onPage(266, 32, 20, 20), L::LockNone);

    QLabel* title = makeLabel(page, QStringLiteral("Gray correction feather-off:"), Qt::AlignRight);
    title->setObjectName(QStringLiteral("StaticText7"));
    layout->add(title, onPage(11, 32, 151, 20), L::LockNone);

    m_precision = new QCheckBox(QStringLiteral("Precision Gray Balance (turn off if spikey data)"), page);
    m_precision->setObjectName(QStringLiteral("CheckBoxPrecisionGray"));

    m_blend = new QCheckBox(QStringLiteral("Blend Gray Samples"), page);
    m_blend->setObjectName(QStringLiteral("CheckBoxGrayErrorSupression"));

    // The sliders are placed by updateSliders: their width and place follow
    // the feather-off values along the shared track.
    m_sliderStart = new QSlider(Qt::Horizontal, page);
    m_sliderStart->setObjectName(QStringLiteral("SliderStart"));
    m_sliderStart->setRange(0, 100);
    m_sliderStart->setValue(50);
    m_sliderStart->setSingleStep(1);
    m_sliderStart->setPageStep(20);
    m_sliderStart->setTickPosition(QSlider::TicksBelow);
    m_sliderStart->setTickInterval(10);
    // The run takes the value when the drag ends; the field follows the
    // drag meanwhile. Each new value recalculates the run.
    m_sliderStart->setTracking(false);

    m_sliderStop = new QSlider(Qt::Horizontal, page);
    m_sliderStop->setObjectName(QStringLiteral("SliderStop"));
    m_sliderStop->setRange(0, 100);
    m_sliderStop->setValue(100);
    m_sliderStop->setSingleStep(1);
    m_sliderStop->setPageStep(20);
    m_sliderStop->setVisible(false);

    m_stop = makeField(page, QStringLiteral("editCyanStop"));
    m_stop->setVisible(false);
    layout->add(m_stop, onPage(325, 28, 42, 20), L::LockNone);

    QLabel* start = makeLabel(page, QStringLiteral("Start:"), Qt::AlignRight);
    start->setObjectName(QStringLiteral("StaticText711"));
    layout->add(start, onPage(169, 32, 42, 20), L::LockNone);

    connect(m_start, &QLineEdit::textEdited, this, &ccGrayControls::startTyped);
    connect(m_start, &QLineEdit::editingFinished, this, &ccGrayControls::startEdited);
    connect(m_sliderStart, &QSlider::sliderMoved, this, &ccGrayControls::startSliderMoved);
    connect(m_sliderStart, &QSlider::valueChanged, this, &ccGrayControls::startSliderChanged);
    connect(m_precision, &QCheckBox::toggled, this, &ccGrayControls::precisionClicked);
    connect(m_blend, &QCheckBox::toggled, this, &ccGrayControls::blendClicked);
    connect(m_recalcControl, &QPushButton::clicked, this, &ccGrayControls::doRecalc);
}

// --- binding and loading -------------------------------------------------------

void ccGrayControls::setSessionDoc(const std::shared_ptr<cSessionDocCurve>& run)
{
    if (run == m_run.lock())
        return;
    m_run = run;
    connectRun();
}

void ccGrayControls::connectRun()
{
    delete m_runConnections;
    m_runConnections = nullptr;
    const std::shared_ptr<cSessionDocCurve> run = m_run.lock();
    if (!run)
        return;
    m_runConnections = new QObject(this);
    // The aims are drawn from the run's aim curves and its aggregate.
    connect(run.get(), &cSessionDocRoot::curvesChanged, m_runConnections, [this] { refreshPressAims(); });
    connect(run.get(), &cSessionDocRoot::setsChanged, m_runConnections, [this] { refreshPressAims(); });
    // An option changed elsewhere (the pane's own boxes share some) is
    // shown; what the user has edited here stays offered for recalculation.
    connect(run.get(), &cSessionDocRoot::optionsChanged, m_runConnections, [this] {
        if (!m_applying)
            showRunValues();
    });
}

void ccGrayControls::open()
{
    emit Open();
    loadPrefsIntoControls();
}

void ccGrayControls::loadPrefsIntoControls()
{
    if (!m_run.lock())
        return;
    showRunValues();
    m_dirty = false;
    setRecalcEnabled(false);
}

void ccGrayControls::showRunValues()
{
    const std::shared_ptr<cSessionDocCurve> run = m_run.lock();
    if (!run)
        return;
    const cRunOptions& o = run->options();
    // Nothing shown here may reach the run: loading is not an edit.
    {
        const QSignalBlocker b1(m_start), b2(m_stop), b3(m_grayBalance), b4(m_aimPaper), b5(m_aimCustom),
            b6(m_aimA), b7(m_aimB), b8(m_precision), b9(m_blend), b10(m_sliderStart), b11(m_sliderStop);
        m_start->setText(NumberText::format(o.featherOffStart100, u"##.0#"));
        m_stop->setText(NumberText::format(o.featherOffStop100, u"##.0#"));
        m_grayBalance->setChecked(o.doGrayBalance);
        m_aimPaper->setChecked(!o.grayAimCustom);
        m_aimCustom->setChecked(o.grayAimCustom);
        m_aimA->setText(NumberText::format(o.paperWhiteA, u"-##.0#"));
        m_aimB->setText(NumberText::format(o.paperWhiteB, u"-##.0#"));
        m_precision->setChecked(o.syntheticSlices);
        m_blend->setChecked(o.avgPinwheel);
        // The stop first, so that the start's range admits its value.
        m_sliderStop->setMinimum(0);
        m_sliderStart->setMaximum(100);
        m_sliderStop->setValue(static_cast<int>(std::lround(o.featherOffStop100)));
        m_sliderStart->setValue(static_cast<int>(std::lround(o.featherOffStart100)));
    }
    enableWhiteAimFields();
    followGrayBalance(o.doGrayBalance);
    updateSliders();
}

// --- the user's edits ---------------------------------------------------------------

bool ccGrayControls::changeOptions(const std::shared_ptr<cSessionDocCurve>& run,
                                   const std::function<void(cRunOptions&)>& change)
{
    if (!run)
        return false;
    cRunOptions next = run->options();
    change(next);
    // The controls show what the user has just set; only changes made
    // elsewhere are shown again from the run.
    m_applying = true;
    const bool taken = run->setOptions(next);
    m_applying = false;
    return taken;
}

void ccGrayControls::grayBalanceClicked(bool on)
{
    const std::shared_ptr<cSessionDocCurve> run = m_run.lock();
    if (!run)
        return;
    // The run recalculates as the option changes and marks its session
    // changed; the pane redraws from the run's notices.
    changeOptions(run, [on](cRunOptions& o) { o.doGrayBalance = on; });
    followGrayBalance(on);
    setRecalcEnabled(false);
}

void ccGrayControls::whiteAimChosen(bool custom)
{
    const std::shared_ptr<cSessionDocCurve> run = m_run.lock();
    if (run && run->options().grayAimCustom != custom)
        changeOptions(run, [custom](cRunOptions& o) { o.grayAimCustom = custom; });
    updateControls();
}

void ccGrayControls::aimAEdited()
{
    const std::shared_ptr<cSessionDocCurve> run = m_run.lock();
    if (!run)
        return;
    // Not a number, the value it had, or refused: no edit, and the field
    // shows the run's value again.
    const std::optional<double> value = fieldNumber(*m_aimA);
    if (!value || *value == run->options().paperWhiteA ||
        !changeOptions(run, [&](cRunOptions& o) { o.paperWhiteA = *value; })) {
        const QSignalBlocker block(m_aimA);
        m_aimA->setText(NumberText::format(run->options().paperWhiteA, u"-##.0#"));
        return;
    }
    updateControls();
}

void ccGrayControls::aimBEdited()
{
    const std::shared_ptr<cSessionDocCurve> run = m_run.lock();
    if (!run)
        return;
    // As a*.
    const std::optional<double> value = fieldNumber(*m_aimB);
    if (!value || *value == run->options().paperWhiteB ||
        !changeOptions(run, [&](cRunOptions& o) { o.paperWhiteB = *value; })) {
        const QSignalBlocker block(m_aimB);
        m_aimB->setText(NumberText::format(run->options().paperWhiteB, u"-##.0#"));
        return;
    }
    updateControls();
}

// Each change of the text is an edit: the run takes the start at once and
// the recalculation is offered, without waiting for Return or Tab. The text
// is left as typed while the user types.
void ccGrayControls::startTyped()
{
    const std::shared_ptr<cSessionDocCurve> run = m_run.lock();
    if (!run)
        return;
    // Not a number (yet): the run keeps its start; leaving the field shows it.
    const std::optional<double> typed = fieldNumber(*m_start);
    if (!typed)
        return;
    const double value = std::min(std::clamp(*typed, 0.0, 100.0), run->options().featherOffStop100);
    if (value != run->options().featherOffStart100)
        changeOptions(run, [value](cRunOptions& o) { o.featherOffStart100 = value; });
    {
        const QSignalBlocker block(m_sliderStart);
        m_sliderStart->setValue(static_cast<int>(std::lround(run->options().featherOffStart100)));
    }
    updateSliders();
    updateControls();
}

// Leaving the field (Return, Tab, a click elsewhere) shows what the run took:
// the start held to its range, or the run's own after text that is no number.
void ccGrayControls::startEdited()
{
    const std::shared_ptr<cSessionDocCurve> run = m_run.lock();
    if (!run || !m_start->isModified())
        return;
    m_start->setModified(false);
    const QSignalBlocker block(m_start);
    m_start->setText(editedText(run->options().featherOffStart100));
}

void ccGrayControls::startSliderMoved(int value)
{
    const QSignalBlocker block(m_start);
    m_start->setText(NumberText::toText(value));
}

void ccGrayControls::startSliderChanged(int value)
{
    const std::shared_ptr<cSessionDocCurve> run = m_run.lock();
    if (!run)
        return;
    const double start = std::min(static_cast<double>(value), run->options().featherOffStop100);
    changeOptions(run, [start](cRunOptions& o) { o.featherOffStart100 = start; });
    {
        const QSignalBlocker block(m_start);
        m_start->setText(editedText(run->options().featherOffStart100));
    }
    updateSliders();
    updateControls();
}

void ccGrayControls::precisionClicked(bool on)
{
    const std::shared_ptr<cSessionDocCurve> run = m_run.lock();
    if (!run || run->options().syntheticSlices == on)
        return;
    changeOptions(run, [on](cRunOptions& o) { o.syntheticSlices = on; });
    updateControls();
}

void ccGrayControls::blendClicked(bool on)
{
    const std::shared_ptr<cSessionDocCurve> run = m_run.lock();
    if (!run || run->options().avgPinwheel == on)
        return;
    changeOptions(run, [on](cRunOptions& o) { o.avgPinwheel = on; });
    updateControls();
}

void ccGrayControls::doRecalc()
{
    emit recalcRequested();
    if (const std::shared_ptr<cSessionDocCurve> run = m_run.lock())
        run->setDirty(true);
    setRecalcEnabled(false);
}

// --- enabling -----------------------------------------------------------------------

void ccGrayControls::updateControls()
{
    enableWhiteAimFields();
    m_dirty = true;
    setRecalcEnabled(true);
}

void ccGrayControls::enableWhiteAimFields()
{
    const bool custom = m_aimCustom->isChecked();
    m_aimA->setEnabled(custom);
    m_aimB->setEnabled(custom);
}

void ccGrayControls::followGrayBalance(bool on)
{
    m_tabs->setTabEnabled(1, on);
    m_tabs->setTabEnabled(2, on);
    m_tabs->setToolTip(on ? QString() : QStringLiteral("Check 'Gray Balance' to enable all tabs"));
    // A page of a tab that has just been disabled is not left showing.
    if (!on && m_tabs->value() != 0)
        m_tabs->setValue(0);
}

void ccGrayControls::showViewChoices(int page, bool aimsAsL, bool recalcOffered)
{
    if (page >= 0 && page < m_tabs->tabCount() && m_tabs->tabEnabled(page))
        m_tabs->setValue(page);
    (aimsAsL ? m_aimsAsL : m_aimsAsDensity)->setChecked(true);
    m_dirty = recalcOffered;
    setRecalcEnabled(recalcOffered);
}

void ccGrayControls::setRecalcEnabled(bool on)
{
    // Nothing left to recalculate lasts until the next change: a "recalc"
    // pressed by its key is disabled once it has done its work, and the
    // focus moves on to the next control of its own page, where the user
    // sees it. Qt would take the next one of the window's chain, which
    // for the last control of a page is on the far side of the pane.
    for (QPushButton* button : {m_recalcAims, m_recalcControl}) {
        if (!on && button && button->hasFocus())
            if (QWidget* next = grayControlsNextOnPage(button))
                next->setFocus(Qt::TabFocusReason);
        KeyboardFocus::setAvailable(button, on, false);
    }
}

GrayAimsDisplay ccGrayControls::aimsDisplay() const
{
    return m_aimsAsL->isChecked() ? GrayAimsDisplay::Lstar : GrayAimsDisplay::Density;
}

// --- sliders ----------------------------------------------------------------------------

void ccGrayControls::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateSliders();
    placeCheckBoxes();
}

void ccGrayControls::placeCheckBoxes()
{
    if (!m_grayBalance || !m_precision || !m_blend)
        return;
    // In the run pane of a window narrower than the pane was designed for,
    // the pages are narrower too: a box that would run past the page's edge
    // goes where it shows whole instead of being cut there. "Gray Balance"
    // takes the free top right corner of its page.
    const int width = m_pages->width();
    const QRect grayBalance = kGrayBalanceRect.translated(-kPagesRect.topLeft());
    m_grayBalance->setGeometry(
        grayBalance.right() < width
            ? grayBalance
            : QRect(width - grayBalance.width() - 4, 6, grayBalance.width(), grayBalance.height()));
    // "Blend Gray Samples" moves left as far as the precision box lets it.
    // Where that is not far enough, the two boxes stand one above the other
    // between the slider and the last row the container shows (the page
    // panel reaches below it).
    const QRect precision = kPrecisionRect.translated(-kPagesRect.topLeft());
    const QRect blend = kBlendRect.translated(-kPagesRect.topLeft());
    const int blendLeft = std::min(blend.left(), width - blend.width());
    if (blendLeft > precision.right() + 4) {
        m_precision->setGeometry(precision);
        m_blend->setGeometry(blendLeft, blend.top(), blend.width(), blend.height());
        return;
    }
    const int shownBottom = height() - kPagesRect.top();
    const int sliderBottom = kSliderTrack.bottom() + 2;
    const int precisionTop = std::max(sliderBottom, shownBottom - blend.height() - precision.height());
    m_precision->setGeometry(precision.left(), precisionTop, precision.width(), precision.height());
    m_blend->setGeometry(precision.left(), precisionTop + precision.height(), blend.width(), blend.height());
}

void ccGrayControls::updateSliders()
{
    if (!m_sliderStart || !m_sliderStop)
        return;
    // The shared track stretches with the page, as the sliders are locked
    // to its left and right edges.
    const QRect track = EdgeLayout::place(kSliderTrack, kPagesRect.size(), m_pages->size(),
                                          L::LockLeft | L::LockTop | L::LockRight);
    const int left = track.left();
    const double span = track.width();
    const int s = m_sliderStart->value();
    const int e = m_sliderStop->value();
    const QSignalBlocker b1(m_sliderStart), b2(m_sliderStop);
    m_sliderStart->setGeometry(left, track.top(), static_cast<int>(span * (e * 0.01) + 4), track.height());
    m_sliderStart->setMaximum(e);
    const int stopLeft = static_cast<int>(left + span * (s * 0.01) - 4);
    m_sliderStop->setGeometry(stopLeft, kStopSliderTop, static_cast<int>(span - (stopLeft - left)),
                              track.height());
    m_sliderStop->setMinimum(s);
}

// --- aims -------------------------------------------------------------------------------

void ccGrayControls::refreshPressAims()
{
    const std::shared_ptr<cSessionDocCurve> run = m_run.lock();
    const std::optional<GrayPrintAimsResult> aims =
        run ? GrayPrintAims::compute(*run) : std::optional<GrayPrintAimsResult>();
    const GrayAimsDisplay display = aimsDisplay();
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 2; ++column) {
            m_aimsPX->item(row, column)->setText(aims ? aims->excludedText(row, column, display) : QString());
            m_aimsPI->item(row, column)->setText(aims ? aims->includedText(row, column, display) : QString());
        }
    }
    updatePaperWhiteValues(aims ? &*aims : nullptr);
}

// The paper white of the sets the run includes now: none shown while it has
// no aggregate or no paper patch, so that the label never holds the paper of
// sets no longer included (and reads the same in a pane made again).
void ccGrayControls::updatePaperWhiteValues(const GrayPrintAimsResult* aims)
{
    const std::shared_ptr<cSessionDocCurve> run = m_run.lock();
    const bool shown = run && run->agCurveCMY && aims && aims->hasPaper;
    m_paperWhite->setText(shown ? aims->paperWhiteText() : QString());
    m_paperWhite->setEnabled(shown);
    m_paperWhite->setVisible(shown);
}

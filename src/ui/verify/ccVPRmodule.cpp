// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/verify/ccVPRmodule.h"

#include "foundation/FileChecks.h"
#include "foundation/Log.h"
#include "foundation/REALEasyPrefs.h"
#include "foundation/TaskClock.h"
#include "foundation/UserMessages.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "ui/controls/EdgeLayout.h"
#include "ui/foundation/FileDialogs.h"
#include "ui/foundation/QtUserMessages.h"
#include "ui/foundation/KeyboardFocus.h"
#include "ui/verify/VprWindows.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>

iVprChoices::~iVprChoices() = default;

QString iVprChoices::chooseMeasurementFile(QWidget* parent)
{
    return FileDialogs::askOpenFile(parent, QString(),
                                    QStringLiteral("Measurement text (*.txt);;All files (*)"));
}

QString iVprChoices::chooseOutputFile(QWidget* parent, const QString& suggestedName)
{
    return FileDialogs::askSaveFile(parent, QString(), suggestedName,
                                    QStringLiteral("Measurement text (*.txt)"));
}

bool iVprChoices::expertTools() const
{
    return REALEasyPrefs::GetPrefBoolean(u"ExpertTools", false);
}

bool iVprChoices::altKeyDown() const
{
    return QApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
}

std::optional<std::pair<double, double>> iVprChoices::askWeights(QWidget*)
{
    // Nothing waits here for the user: the weights are asked in turn
    // (askWeightsInTurn).
    App::debugLog(QStringLiteral("the regression weights were wanted at once: none are asked"));
    return std::nullopt;
}

void iVprChoices::chooseMeasurementFileInTurn(QWidget* pane, Answered answered)
{
    answered(chooseMeasurementFile(pane));
}

void iVprChoices::chooseOutputFileInTurn(QWidget* pane, const QString& suggestedName, Answered answered)
{
    answered(chooseOutputFile(pane, suggestedName));
}

void iVprChoices::askWeightsInTurn(QWidget* pane,
                                   std::function<void(std::optional<std::pair<double, double>>)> answered)
{
    answered(askWeights(pane));
}

namespace {

// The program's own choices: each dialog in its turn, going with the pane.
class QtVprChoices final : public iVprChoices
{
public:
    void chooseMeasurementFileInTurn(QWidget* pane, Answered answered) override
    {
        FileDialogs::openFileInTurn(pane, nullptr, QString(),
                                    QStringLiteral("Measurement text (*.txt);;All files (*)"), std::move(answered));
    }
    void chooseOutputFileInTurn(QWidget* pane, const QString& suggestedName, Answered answered) override
    {
        FileDialogs::saveFileInTurn(pane, nullptr, QString(), suggestedName,
                                    QStringLiteral("Measurement text (*.txt)"), std::move(answered));
    }
    void askWeightsInTurn(QWidget* pane,
                          std::function<void(std::optional<std::pair<double, double>>)> answered) override
    {
        auto* dialog = new wVPRoptions(pane ? pane->window() : nullptr);
        const QPointer<wVPRoptions> asked(dialog);
        QtUserMessages::openInTurn(pane, dialog, [asked, answered = std::move(answered)](int result) {
            // Closing the dialog cancels the run: its fields may hold
            // anything.
            if (result != QDialog::Accepted || !asked)
                answered(std::nullopt);
            else
                answered(std::pair{asked->lambdaIn, asked->lambdaOut});
        });
    }
};

} // namespace

namespace {

QLabel* label(QWidget* parent, const QString& text, bool bold = false, int points = 0)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(bold);
    if (points > 0)
        f.setPointSize(points);
    l->setFont(f);
    return l;
}

const QString kHelp = QStringLiteral(
    "Virtual Press Run (VPR) applies a Run's calibration curves to any target printed in the same Run.  VPR is "
    "virtually the same as re-printing the target with the curves applied to the printer, but saves time and "
    "materials and eliminates errors due to run variations.\n\nVPR can be applied to a CGATS-formatted data file "
    "from any characterization target, such as the IT8.7/4.  It can also be applied to non-characterization data "
    "(e.g. a P2P) in which case a Training Target (e.g. an IT8.7/4) is required.\nNote that the Training Target "
    "must be printed identically to the target from which the curves were calculated. \n\nTo apply VPR to a "
    "characterization target, select the Run and the Target data to be curved (which is also used as the Training "
    "Target).  To apply VPR to any other target, select the Run, the Target data to be curved and a separate "
    "Training Target (e.g. an IT8.7/4) from the same Run.");

// The picture of a virtual press run, drawn for this program: a sheet passing
// under four ink units, cyan to black, and leaving as a curved data sheet.
class VprPicture final : public QWidget
{
public:
    static constexpr QSize kSize{386, 272};

    explicit VprPicture(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("Canvas1"));
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter g(this);
        g.setRenderHint(QPainter::Antialiasing);
        // Drawn at its own size, scaled down whole into what the pane leaves.
        const double scale = std::min(double(width()) / kSize.width(), double(height()) / kSize.height());
        g.translate((width() - kSize.width() * scale) / 2, height() - kSize.height() * scale);
        g.scale(scale, scale);
        const QColor frame(0x5a, 0x62, 0x6b);
        g.setPen(QPen(frame, 2));
        g.setBrush(QColor(0xee, 0xf0, 0xf2));
        g.drawRoundedRect(QRectF(20, 110, 346, 110), 10, 10);
        const QColor inks[] = {QColor(0, 160, 220), QColor(220, 0, 130), QColor(245, 210, 0), QColor(40, 40, 40)};
        for (int i = 0; i < 4; ++i) {
            const QRectF unit(40 + i * 80, 70, 66, 70);
            g.setPen(QPen(frame, 2));
            g.setBrush(QColor(0xfa, 0xfb, 0xfc));
            g.drawRoundedRect(unit, 6, 6);
            g.setBrush(inks[i]);
            g.drawEllipse(unit.center() + QPointF(0, 14), 20, 20);
            g.setBrush(inks[i].lighter(150));
            g.drawEllipse(unit.center() + QPointF(0, -20), 9, 9);
        }
        // The sheet on its way through, and the curved data leaving.
        g.setPen(QPen(frame, 1.5));
        g.setBrush(Qt::white);
        g.drawRect(QRectF(30, 176, 320, 8));
        QPainterPath curve;
        curve.moveTo(290, 250);
        curve.cubicTo(310, 230, 330, 215, 360, 205);
        g.setPen(QPen(QColor(0x2e, 0x7d, 0x32), 3, Qt::SolidLine, Qt::RoundCap));
        g.setBrush(Qt::NoBrush);
        g.drawPath(curve);
        g.setPen(QPen(frame, 1));
        g.drawLine(QPointF(290, 250), QPointF(360, 250));
        g.drawLine(QPointF(290, 250), QPointF(290, 200));
    }
};

} // namespace

ccVPRmodule::ccVPRmodule(QWidget* parent) : QWidget(parent), m_job(std::make_unique<cVirtualPressRun>())
{
    using L = EdgeLayout;
    resize(kDesignSize);
    // The controls stand at their design places on a page that scrolls
    // where the pane is shorter or narrower than they reach: the session
    // window's pane area is 479 high as the window opens and 370 at its
    // smallest, the design 547. The page is as large as the pane otherwise,
    // so the picture keeps to the pane's corner.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrollControls"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_page = new QWidget;
    m_page->setObjectName(QStringLiteral("pageControls"));
    m_scroll->setWidget(m_page);
    // No background of their own: the window's shows through.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_page->setAutoFillBackground(false);
    (new EdgeLayout(this, kDesignSize))->add(m_scroll, QRect(QPoint(0, 0), kDesignSize), L::LockAll);
    m_page->installEventFilter(this);
    QWidget* page = m_page;

    m_layout = new EdgeLayout(page, kDesignSize);
    auto* title = label(page, QStringLiteral("Virtual Press Run"), true, 14);
    m_layout->add(title, {4, 1, 317, 24}, L::LockNone);
    m_popup = new QComboBox(page);
    m_popup->addItem(QStringLiteral("n/a"));
    m_popup->setPlaceholderText(QStringLiteral("Choose a run"));
    m_layout->add(m_popup, {51, 263, 180, 22}, L::LockNone);
    m_layout->add(label(page, QStringLiteral("Run (curves to be applied):"), true), {34, 241, 220, 20},
                  L::LockLeft);
    auto* help = label(page, kHelp);
    help->setWordWrap(true);
    help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_layout->add(help, {34, 46, 754, 191}, L::LockNone);
    m_layout->add(label(page, QStringLiteral("Target data to be curved:"), true), {34, 295, 240, 20},
                  L::LockLeft);
    m_fileName = label(page, selectFileText());
    m_layout->add(m_fileName, {138, 321, 180, 20}, L::LockNone);
    m_open1 = new QPushButton(QStringLiteral("Open..."), page);
    m_layout->add(m_open1, {51, 319, 80, 22}, L::LockNone);
    m_layout->add(label(page, QStringLiteral("Curving method:"), true), {34, 354, 272, 20}, L::LockNone);
    m_cmyk = new QRadioButton(QStringLiteral("Curve CMYK values (retains measurement values)"), page);
    m_layout->add(m_cmyk, {51, 405, 380, 20}, L::LockNone);
    m_lab = new QRadioButton(QStringLiteral("Curve Lab values (retains CMYK values and target type)"), page);
    m_layout->add(m_lab, {51, 382, 407, 20}, L::LockNone);
    auto* group = new QButtonGroup(this);
    group->addButton(m_cmyk);
    group->addButton(m_lab);
    m_lab->setChecked(true);
    m_doCurve = new QPushButton(QStringLiteral("Curve && Export..."), page);
    m_layout->add(m_doCurve, {51, 451, 172, 24}, L::LockNone);
    m_open2 = new QPushButton(QStringLiteral("Open..."), page);
    m_layout->add(m_open2, {322, 319, 80, 22}, L::LockNone);
    auto* trainLabel = label(page, QStringLiteral("Training Target (optional)"), true);
    m_layout->add(trainLabel, {318, 295, 200, 20}, L::LockLeft);
    m_fileName1 = label(page, selectFileText());
    m_layout->add(m_fileName1, {410, 321, 260, 20}, L::LockNone);
    // Beside the methods they change (clear of the Lab method's box), where
    // the session window's pane area still shows them.
    m_null = new QCheckBox(QStringLiteral("Null Curves"), page);
    m_layout->add(m_null, {466, 382, 134, 20}, L::LockNone);
    m_invert = new QCheckBox(QStringLiteral("Invert G7 Curve Application"), page);
    m_layout->add(m_invert, {466, 405, 220, 20}, L::LockNone);
    m_null->setEnabled(false);
    m_null->hide();
    m_invert->hide();
    m_slider = new QSlider(Qt::Horizontal, page);
    m_slider->setRange(1, 3);
    m_slider->setPageStep(1);
    m_slider->setValue(1);
    m_layout->add(m_slider, {328, 440, 168, 18}, L::LockNone);
    // One line of text each, ending where the pane area ends as the
    // window opens (20 high, their empty lower edge would make the page
    // scroll there).
    m_layout->add(label(page, QStringLiteral("precise")), {322, 462, 60, 17}, L::LockNone);
    m_layout->add(label(page, QStringLiteral("smooth")), {471, 462, 60, 17}, L::LockNone);
    auto* mark = label(page, QStringLiteral("|"));
    mark->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_layout->add(mark, {402, 456, 20, 12}, L::LockNone);
    // Below every control: the picture goes where they leave room.
    m_picture = new VprPicture(page);
    m_picture->lower();
    fitPageToControls();
    placePicture();
    // Measurement files may be dropped on either Open... button.
    for (QPushButton* b : {m_open1, m_open2}) {
        b->setAcceptDrops(true);
        b->installEventFilter(this);
    }

    connect(m_popup, &QComboBox::activated, this, [this](int row) {
        const auto run = m_popup->itemData(row).value<std::shared_ptr<cSessionDocCurve>>();
        if (run)
            mySourceSess = run;
        updateState();
    });
    connect(m_open1, &QPushButton::clicked, this, [this] { choose(false); });
    connect(m_open2, &QPushButton::clicked, this, [this] { choose(true); });
    connect(m_cmyk, &QRadioButton::toggled, this, [this] { updateState(); });
    connect(m_doCurve, &QPushButton::clicked, this, &ccVPRmodule::applyVPR);
    connect(m_job.get(), &cVirtualPressRun::finished, this, [this](bool written) {
        if (written && m_runIsCMYK)
            armProgressTimer();
        updateState();
    });
    updateState();
}

ccVPRmodule::~ccVPRmodule()
{
    // A run under way goes with the pane (its workers waited for within a
    // bound); nothing of its end reaches the controls going.
    disconnect(m_job.get(), nullptr, this, nullptr);
}

QString ccVPRmodule::stopForClose()
{
    if (!m_job->isRunning())
        return {};
    const QString file = QFileInfo(m_job->outputFile()).fileName();
    m_job->stop();
    return QStringLiteral("Closing the window stopped the virtual press run: \"%1\" was not written.").arg(file);
}

QRect ccVPRmodule::pictureRect() const
{
    // The corner the picture is locked to: its right and bottom edges keep
    // their distances (0 and 2) to the pane's.
    constexpr QRect kDesign(574, 273, VprPicture::kSize.width(), VprPicture::kSize.height());
    QRect r(m_page->width() - (kDesignSize.width() - kDesign.left()),
            m_page->height() - (kDesignSize.height() - kDesign.top()), kDesign.width(), kDesign.height());
    // Narrowed from the left past every visible control beside it, from the
    // top past every one above it in its columns.
    for (const QWidget* w : m_page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w == m_picture || !w->isVisibleTo(m_page) || !w->geometry().intersects(r))
            continue;
        const QRect c = w->geometry().adjusted(-6, -6, 6, 6);
        if (c.bottom() < r.top() + r.height() / 3)
            r.setTop(c.bottom() + 1);
        else
            r.setLeft(c.right() + 1);
    }
    return r;
}

void ccVPRmodule::placePicture()
{
    if (!m_picture)
        return;
    const QRect r = pictureRect();
    const bool room = r.width() >= 120 && r.height() >= 90;
    m_picture->setVisible(room);
    if (room)
        m_picture->setGeometry(r);
}

void ccVPRmodule::fitPageToControls()
{
    // The page scrolls exactly when the pane cannot show every visible
    // control whole; the picture fits itself into what is left.
    QRect reach;
    for (const QWidget* w : m_page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != m_picture && w->isVisibleTo(m_page))
            reach |= w->geometry();
    m_page->setMinimumSize(reach.right() + 1, reach.bottom() + 1);
}

iVprChoices& iVprChoices::program()
{
    static QtVprChoices qtChoices;
    return qtChoices;
}

iVprChoices& ccVPRmodule::choices()
{
    return m_choices ? *m_choices : iVprChoices::program();
}

void ccVPRmodule::setSession(std::shared_ptr<cSuperSessionDoc> session)
{
    mySuperDoc = session;
    populateBasedOnPopup();
}

void ccVPRmodule::showExpertTools()
{
    const bool expert = choices().expertTools();
    m_null->setVisible(expert);
    m_invert->setVisible(expert);
    fitPageToControls();
    placePicture();
    if (!expert) {
        // Hidden boxes must not change a run.
        m_null->setChecked(false);
        m_invert->setChecked(false);
    }
}

void ccVPRmodule::populateBasedOnPopup()
{
    showExpertTools();
    const QSignalBlocker block(m_popup);
    m_popup->clear();
    const std::shared_ptr<cSuperSessionDoc> session = mySuperDoc.lock();
    int selected = -1;
    if (session) {
        for (const auto& run : session->getSessionDocs(nullptr)) {
            m_popup->addItem(run->name, QVariant::fromValue(run));
            if (run == mySourceSess)
                selected = m_popup->count() - 1;
        }
    }
    // A run taken out of the session is not offered, nor kept chosen.
    if (selected < 0)
        mySourceSess.reset();
    m_popup->setCurrentIndex(selected);
    m_popup->setEnabled(m_popup->count() > 0);
    updateState();
}

void ccVPRmodule::choose(bool training)
{
    choices().chooseMeasurementFileInTurn(this, [this, training](const QString& path) {
        const QtUserMessages::SpeakingFor speaking(this);
        setTarget(training, path);
    });
}

void ccVPRmodule::setTarget(bool training, const QString& given)
{
    // A name is one of the file system, whatever its first character.
    const QString path = FileChecks::fileSystemPath(given);
    QString& target = training ? targetToTrain : targetToCurve;
    QLabel* name = training ? m_fileName1 : m_fileName;
    // The label always names what the run will use.
    target = QFileInfo(path).isFile() ? QFileInfo(path).absoluteFilePath() : QString();
    // A long name keeps its start and end; the whole path is in the tip.
    name->setText(target.isEmpty() ? selectFileText()
                                   : name->fontMetrics().elidedText(QFileInfo(target).fileName(), Qt::ElideMiddle,
                                                                    name->width() - 4));
    name->setToolTip(target);
    updateState();
}

bool ccVPRmodule::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_page && event->type() == QEvent::Resize)
        placePicture();
    if (watched != m_open1 && watched != m_open2)
        return QWidget::eventFilter(watched, event);
    // Every drag of files over an Open... button is the button's: its drop
    // is taken or refused here with a word, and never passes on to the
    // window, whose road would give the files to a run and bring another
    // pane forward.
    const auto files = [](const QMimeData* data) {
        QStringList paths;
        if (data && data->hasUrls())
            for (const QUrl& url : data->urls())
                if (const QString path = FileChecks::localFile(url); !path.isEmpty())
                    paths.append(path);
        return paths;
    };
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (files(drag->mimeData()).isEmpty()) {
            drag->ignore();
        } else {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList paths = files(drop->mimeData());
        if (paths.isEmpty())
            return true;
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        const QtUserMessages::SpeakingFor speaking(this);
        dropTargets(watched == m_open2, paths);
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void ccVPRmodule::dropTargets(bool training, const QStringList& paths)
{
    const auto names = [&paths] {
        QStringList out;
        for (const QString& path : paths)
            out.append(QFileInfo(path).fileName());
        return out.join(QStringLiteral(", "));
    };
    // Said once the platform's drag has ended.
    const auto tell = [this](const QString& text, UserMessages::Kind kind) {
        QMetaObject::invokeMethod(
            this, [text, kind] { UserMessages::show(text, kind); }, Qt::QueuedConnection);
    };
    if (m_job->isRunning()) {
        tell(QStringLiteral("A virtual press run is under way: its targets cannot change until it has ended. "
                            "These were not taken: ") +
                 names(),
             UserMessages::Kind::Caution);
        return;
    }
    QString taken;
    QStringList lines;
    for (const QString& path : paths) {
        QString why = FileChecks::notAFileOrFolder(path);
        if (why.isEmpty() && QFileInfo(path).isDir())
            why = QStringLiteral("is a folder, and a target is taken from a measurement file only");
        else if (why.isEmpty() && QFileInfo(path).suffix().compare(u"txt", Qt::CaseInsensitive) != 0)
            why = QStringLiteral("is not a measurement text file (.txt)");
        else if (why.isEmpty() && !taken.isEmpty())
            why = QStringLiteral("is not the first measurement text file dropped, and the button takes one");
        if (why.isEmpty())
            taken = path;
        else
            lines.append(FileChecks::notOpenedMessage(path, why));
    }
    if (!taken.isEmpty())
        setTarget(training, taken);
    if (lines.isEmpty())
        return;
    const QString target =
        training ? QStringLiteral("training target") : QStringLiteral("target to be curved");
    const QString head =
        taken.isEmpty() ? QStringLiteral("No measurement text file (.txt) was found in what was dropped; the "
                                         "%1 stays as it was.")
                              .arg(target)
                        : QStringLiteral("\"%1\" is the %2; the other items dropped were not taken.")
                              .arg(QFileInfo(taken).fileName(), target);
    tell(head + u'\n' + lines.join(u'\n'),
         taken.isEmpty() ? UserMessages::Kind::Stop : UserMessages::Kind::Caution);
}

void ccVPRmodule::updateState()
{
    // The method's boxes follow the method chosen, and the run's button what
    // there is to run: lasting states, which disable. A press run under way
    // is a busy state: the button the user pressed keeps the focus, held.
    const bool lab = m_lab->isChecked();
    KeyboardFocus::setAvailable(m_invert, !lab, false);
    KeyboardFocus::setAvailable(m_slider, lab, false);
    KeyboardFocus::setAvailable(m_doCurve,
                                mySourceSess && cVirtualPressRun::hasOutputCurves(*mySourceSess) &&
                                    !targetToCurve.isEmpty(),
                                m_job->isRunning());
}

void ccVPRmodule::applyVPR()
{
    if (m_job->isRunning())
        return;
    const double lambdaIn = cVprSettings::lambdaInForSmoothness(m_slider->value());
    if (choices().expertTools() && choices().altKeyDown()) {
        choices().askWeightsInTurn(this, [this](std::optional<std::pair<double, double>> weights) {
            if (weights)
                chooseOutputAndRun(weights->first, weights->second);
        });
        return;
    }
    chooseOutputAndRun(lambdaIn, cVprSettings().lambdaOut);
}

void ccVPRmodule::chooseOutputAndRun(double lambdaIn, double lambdaOut)
{
    choices().chooseOutputFileInTurn(this, QStringLiteral("untitled.txt"), [this, lambdaIn,
                                                                            lambdaOut](const QString& output) {
        const QtUserMessages::SpeakingFor speaking(this);
        // What the run needs is read now; a run started meanwhile keeps on.
        if (output.isEmpty() || m_job->isRunning())
            return;
        cVprSettings settings;
        settings.lambdaIn = lambdaIn;
        settings.lambdaOut = lambdaOut;
        settings.outputFile = output;
        settings.run = mySourceSess;
        settings.targetToCurve = targetToCurve;
        settings.targetToTrain = targetToTrain;
        settings.method = m_cmyk->isChecked() ? cVprSettings::Method::CMYK : cVprSettings::Method::Lab;
        settings.invertG7Curves = m_invert->isChecked();
        settings.nullCurves = m_null->isChecked();
        if (!m_progress)
            m_progress = new wVPRprogress(window());
        m_runIsCMYK = settings.method == cVprSettings::Method::CMYK;
        ++m_runNumber;
        m_job->start(settings, m_progress);
        updateState();
    });
}

void ccVPRmodule::armProgressTimer()
{
    TaskClock::current().singleShot(500, this, [this, run = m_runNumber] {
        if (run == m_runNumber)
            timerProgress_Action();
    });
}

void ccVPRmodule::timerProgress_Action()
{
    if (!m_progress)
        return;
    const int value = m_progress->ProgressBar1()->value();
    if (value < 100) {
        m_progress->updateValue(value + 10);
        armProgressTimer();
    } else {
        m_progress->close();
    }
}

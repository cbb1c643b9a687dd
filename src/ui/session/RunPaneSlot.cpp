// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/session/RunPaneSlot.h"

#include "session/cSessionDocCurve.h"
#include "ui/controls/EdgeLayout.h"

#include <QFont>
#include <QLabel>

RunPanePlaceholder::RunPanePlaceholder(const std::shared_ptr<cSessionDocCurve>& run, QWidget* parent)
    : QWidget(parent), m_run(run), m_title(new QLabel(this)), m_info(new QLabel(this))
{
    setObjectName(QStringLiteral("runPane"));
    QFont bold = m_title->font();
    bold.setBold(true);
    bold.setPointSize(14);
    m_title->setFont(bold);
    m_title->setObjectName(QStringLiteral("runPaneTitle"));
    m_info->setObjectName(QStringLiteral("runPaneInfo"));
    m_info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_info->setWordWrap(true);
    // Layout rectangles are given for an 820×479 design size; the info text also follows the right
    // edge as the pane resizes.
    auto* layout = new EdgeLayout(this, QSize(820, 479));
    layout->add(m_title, QRect(4, 0, 600, 22), EdgeLayout::LockLeft | EdgeLayout::LockTop);
    layout->add(m_info, QRect(4, 32, 812, 60), EdgeLayout::LockLeft | EdgeLayout::LockTop | EdgeLayout::LockRight);
    // Redrawn from the run's change notices only.
    if (run) {
        // Only curvesChanged is counted in m_outputRefreshes; the other notices just redraw. Each
        // connection uses this pane as its context, so it ends with the pane.
        connect(run.get(), &cSessionDocRoot::curvesChanged, this, [this] {
            ++m_outputRefreshes;
            redraw();
        });
        connect(run.get(), &cSessionDocRoot::setsChanged, this, &RunPanePlaceholder::redraw);
        connect(run.get(), &cSessionDocRoot::optionsChanged, this, &RunPanePlaceholder::redraw);
        connect(run.get(), &cSessionDocRoot::nameChanged, this, &RunPanePlaceholder::redraw);
    }
    // The first fill; later ones come only from the notices.
    redraw();
}

void RunPanePlaceholder::setName(const QString& name)
{
    m_title->setText(name);
}

bool RunPanePlaceholder::handlePaneChange(int code)
{
    // The code is recorded for lastPaneKey(), and every change is reported as handled.
    m_lastKey = code;
    return true;
}

void RunPanePlaceholder::redraw()
{
    const auto run = m_run.lock();
    // Once the run is gone, the labels keep their last text.
    if (!run)
        return;
    m_title->setText(run->name);
    // The text is built from the set count, then the P2P version, the source curve and the last
    // calculation error, each added only when present.
    QString info = QStringLiteral("%1 measurement set(s)").arg(run->measLists.size());
    if (!run->P2Pversion.isEmpty())
        info += QStringLiteral(", P2P%1").arg(run->P2Pversion);
    if (run->mySourceCurveDoc)
        info += QStringLiteral("\nBased on \"%1\"").arg(run->mySourceCurveDoc->name);
    if (!run->lastCalculationError.isEmpty())
        info += QStringLiteral("\nNo curves: %1").arg(run->lastCalculationError);
    m_info->setText(info);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/verify/VprWindows.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>

// Builds the two VPR dialogs. wVPRprogress is a fixed, application-modal bar that a run drives
// through iVprProgress: setMaximum shows it, updateValue keeps values within range, and close only
// hides it. wVPRoptions shows lambdaIn and lambdaOut in edit fields. On OK it reads each field's
// leading number back into them and accepts.
wVPRprogress::wVPRprogress(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("VPR Processing"));
    // A title hint with no system-menu hint gives a title bar without a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(600, 64);
    m_bar = new QProgressBar(this);
    m_bar->setGeometry(20, 21, 560, 20);
    // The range is 0 to 100 until a run sets its own maximum through setMaximum.
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
}

void wVPRprogress::setMaximum(int maximum)
{
    m_bar->setMaximum(maximum);
    // Announcing the run's length is what opens the window; a later call only changes the maximum.
    if (!isVisible())
        show();
}

void wVPRprogress::updateValue(int value)
{
    // Values outside the range are pinned to its ends: with maximum 50, a value of 70 shows as 50
    // and -3 shows as 0.
    m_bar->setValue(std::clamp(value, m_bar->minimum(), m_bar->maximum()));
}

void wVPRprogress::close()
{
    // Hiding keeps the dialog and its bar alive for the next run.
    hide();
}

wVPRoptions::wVPRoptions(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("VPR Options"));
    setFixedSize(625, 300);
    auto* text = new QLabel(this);
    text->setGeometry(20, 14, 585, 167);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setText(QStringLiteral(
        "Parameters for the solver.\n\n    Larger lambda results in smoother (but possibly less accurate) results\n\n"
        "lambdaIn  - The regularization for test points INSIDE the convex hull of the training data set "
        "(interpolated values)\n\nlambdaOut - The regularization for test points OUTSIDE the convex hull of the "
        "training data set (extrapolated values)\n  "));
    // The 'g' format shows the defaults as "1" and "10".
    m_in = new QLineEdit(QString::number(lambdaIn, 'g'), this);
    m_in->setGeometry(164, 193, 80, 22);
    auto* inLabel = new QLabel(QStringLiteral("lambdaIn:"), this);
    inLabel->setGeometry(58, 194, 100, 20);
    inLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_out = new QLineEdit(QString::number(lambdaOut, 'g'), this);
    m_out->setGeometry(164, 220, 80, 22);
    auto* outLabel = new QLabel(QStringLiteral("lambdaOut:"), this);
    outLabel->setGeometry(58, 221, 100, 20);
    outLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("PushButton1"));
    ok->setGeometry(525, 260, 80, 24);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &wVPRoptions::PushButton1_Action);
}

double wVPRoptions::leadingNumber(const QString& text)
{
    // The pattern is anchored at the start and allows spaces, a sign, digits with an optional
    // fraction or a fraction alone, and an exponent; trailing text is ignored. For example, "
    // -1.5e2x" gives -150, while "abc" and "." give 0.
    static const QRegularExpression number(QStringLiteral(R"(^\s*[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?)"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0.0;
}

void wVPRoptions::PushButton1_Action()
{
    // An empty or non-numeric field stores 0.
    lambdaIn = leadingNumber(m_in->text());
    lambdaOut = leadingNumber(m_out->text());
    accept();
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "verify/VirtualPressRun.h"

#include <QDialog>

#include <optional>
#include <utility>

class QLineEdit;
class QProgressBar;

// "VPR Processing": the progress of a virtual press run in a window that
// keeps the user out of the others while the run works. No close button:
// the run closes it when it ends, however it ends.
class wVPRprogress final : public QDialog, public iVprProgress
{
    Q_OBJECT
public:
    explicit wVPRprogress(QWidget* parent = nullptr);
    QProgressBar* ProgressBar1() const { return m_bar; }

    void setMaximum(int maximum) override;
    void updateValue(int value) override;
    void close() override;

protected:
    void reject() override {} // Escape does not leave a run half-shown

private:
    QProgressBar* m_bar;
};

// "VPR Options": the two regression weights of one run.
class wVPRoptions final : public QDialog
{
    Q_OBJECT
public:
    explicit wVPRoptions(QWidget* parent = nullptr);
    double lambdaIn = 1.0;
    double lambdaOut = 10.0;
    QLineEdit* fieldLambdaIn() const { return m_in; }
    QLineEdit* fieldLambdaOut() const { return m_out; }

    // The number a text begins with, 0 when it begins with none ("2abc" -> 2).
    static double leadingNumber(const QString& text);

private:
    void PushButton1_Action();
    QLineEdit* m_in;
    QLineEdit* m_out;
};

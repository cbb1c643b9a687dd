// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#pragma once

#include <QMainWindow>

// The application's main window, titled "Tonvale2".
class MainWindow final : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};

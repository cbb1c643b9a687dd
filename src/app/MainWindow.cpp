// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#include "app/MainWindow.h"

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Tonvale2"));
    resize(900, 640);
}

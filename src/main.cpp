// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
// Tonvale2 entry point: everything else lives in tonvale_ui and tonvale_model.
#include "app/Application.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    Application app;
    app.start(QApplication::arguments().mid(1));
    return QApplication::exec();
}

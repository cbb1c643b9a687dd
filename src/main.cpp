// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
// Tonvale2 entry point: everything else lives in tonvale_ui and tonvale_model.
#include "app/Application.h"
#include "app/Automation.h"
#include "app/LastChance.h"
#include "app/SingleInstance.h"

int main(int argc, char** argv)
{
    TonvaleApplication qapp(argc, argv);
    QStringList files = QApplication::arguments().mid(1);
    // Qt has taken its own options; what is left names documents.
    files.removeIf([](const QString& a) { return a.isEmpty() || a.startsWith(u'-'); });

    // A program already running opens the files in its own windows.
    if (SingleInstance::sendToRunning(files))
        return 0;

    Application app;
    SingleInstance instance;
    instance.listen([&app](const QString& file) { app.openDocumentEvent(file); });
    QObject::connect(&instance, &SingleInstance::messageReceived, &app, [&app] { app.bringToFront(); });
    app.start(files);
    Automation::startIfRequested(app);
    return QApplication::exec();
}

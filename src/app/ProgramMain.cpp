// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ProgramMain.h"

#include "app/Application.h"
#include "app/LastChance.h"
#include "app/SingleInstance.h"
#include "foundation/UserMessages.h"
#include "measurement/SampleFileReader.h"
#include "ui/runpane/ccG7runs.h"

#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace ProgramMain {

int run(int& argc, char** argv, const std::function<void(Application&)>& prepared)
{
    TonvaleApplication qapp(argc, argv);
    QStringList files = QApplication::arguments().mid(1);
    // Qt has taken its own options; what is left names documents.
    files.removeIf([](const QString& a) { return a.isEmpty() || a.startsWith(u'-'); });

    // A program already running opens the files in its own windows.
    if (SingleInstance::sendToRunning(files))
        return 0;

    int code = 0;
    {
        Application app;
        SingleInstance instance;
        // Without its socket the program still runs, and says why later
        // starts open windows of their own.
        if (!listenForLaterStarts(app, instance) && !instance.problem().isEmpty())
            QTimer::singleShot(0, &app, [problem = instance.problem()] {
                UserMessages::show(problem, UserMessages::Kind::Caution);
            });
        if (prepared)
            prepared(app);
        app.start(files);
        code = QApplication::exec();
    }
    // A thread that a file system holds up beyond the application's wait
    // (its own, or a pane's read left when its window closed) would wake to
    // find Qt and the program's statics gone: the program ends without
    // taking them down.
    if (Application::threadsRunning() > 0 || ccG7runs::readersRunning() > 0 ||
        SampleFileReader::readsRunning() > 0) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}

bool listenForLaterStarts(Application& app, SingleInstance& instance)
{
    QObject::connect(&instance, &SingleInstance::messageReceived, &app, [&app] { app.answerLaterStart(); });
    return instance.listen([&app](const QString& file) { app.openDocumentEvent(file); });
}

} // namespace ProgramMain

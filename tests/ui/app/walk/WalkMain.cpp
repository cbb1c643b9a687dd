// SPDX-License-Identifier: GPL-3.0-or-later
// The program itself (ProgramMain::run, as the executable starts it), with
// one phase of the user's walk running inside its event loop as a QtTest
// class. Usage: tonvale2_walk <first|second|bad> [files for the program...]
#include "WalkSupport.h"
#include "Walks.h"

#include "app/Application.h"
#include "app/ProgramMain.h"

#include <QTest>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <first|second|bad> [files...]\n", argv[0]);
        return 2;
    }
    const QByteArray phase = argv[1];
    std::unique_ptr<QObject> (*make)() = nullptr;
    if (phase == "first")
        make = &Walks::firstStart;
    else if (phase == "second")
        make = &Walks::secondStart;
    else if (phase == "bad")
        make = &Walks::badInput;
    else if (phase == "damaged")
        make = &Walks::damagedStart;
    if (!make) {
        std::fprintf(stderr, "unknown phase %s\n", argv[1]);
        return 2;
    }

    // Pictures that look the same on every machine: no scaling, 96 dpi, the C locale.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_SCALE_FACTOR", "1");
    qputenv("QT_FONT_DPI", "96");
    qputenv("LC_ALL", "C.UTF-8");
    qunsetenv("LANGUAGE");

    // The program sees its own name and the files, as when a user starts it.
    std::vector<char*> programArgs{argv[0]};
    for (int i = 2; i < argc; ++i)
        programArgs.push_back(argv[i]);
    programArgs.push_back(nullptr);
    int programArgc = int(programArgs.size()) - 1;

    int status = 1;
    std::unique_ptr<Walk::Seams> seams;
    const int exitCode = ProgramMain::run(programArgc, programArgs.data(), [&](Application& app) {
        std::setlocale(LC_ALL, "C.UTF-8");
        QLocale::setDefault(QLocale::c());
        seams = std::make_unique<Walk::Seams>(app);
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&seams] { seams.reset(); });
        QTimer::singleShot(0, &app, [&] {
            std::unique_ptr<QObject> walk = make();
            walk->setObjectName(QString::fromLatin1(phase));
            char* testArgs[] = {argv[0], nullptr};
            status = QTest::qExec(walk.get(), 1, testArgs);
            walk.reset();
            // The walk may have quit the program already; else it ends here.
            QCoreApplication::exit(status);
        });
    });
    if (exitCode != 0 && status == 0)
        return exitCode;
    return status;
}

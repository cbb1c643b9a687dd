// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the program's desktop pictures: the icon at the sizes of the icon
// theme (icons/hicolor/<n>x<n>/apps/tonvale2.png) and, for review, the about
// box as it appears on screen (about.png).
//   make_shell_art <output folder>
#include "ui/shell/ShellArt.h"
#include "ui/shell/wAboutbox.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>

#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(TONVALE_VERSION));
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_shell_art <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString folder = QStringLiteral("icons/hicolor/%1x%1/apps").arg(size);
        if (!out.mkpath(folder) || !ShellArt::iconImage(size).save(out.filePath(folder + QStringLiteral("/tonvale2.png")))) {
            std::fprintf(stderr, "make_shell_art: cannot write %s\n", qPrintable(out.filePath(folder)));
            return 1;
        }
    }
    wAboutbox box;
    if (!box.grab().save(out.filePath(QStringLiteral("about.png"))))
        return 1;
    return 0;
}

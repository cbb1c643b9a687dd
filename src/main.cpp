// SPDX-License-Identifier: GPL-3.0-or-later
// Tonvale2 entry point: everything else lives in tonvale_ui and tonvale_model.
#include "app/Automation.h"
#include "app/ProgramMain.h"

int main(int argc, char** argv)
{
    return ProgramMain::run(argc, argv, [](Application& app) { Automation::startIfRequested(app); });
}

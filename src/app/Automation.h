// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#pragma once

#include <QString>

class Application;
class cSuperSessionDoc;

// Whole-program tests on a virtual display drive the real program through the
// environment: TONVALE2_AUTOMATION holds commands separated by ";", run in
// order once the first session window is up and idle:
//
//   menu:<item>         chooses the menu item (e.g. menu:FileSaveAs)
//   screenshot:<file>   saves a picture of the front session window
//   dump:<file>         writes the session's runs and their final curves
//
// TONVALE2_AUTOMATION_SAVE_AS answers the save dialog. Without the
// variables nothing happens.
namespace Automation {

void startIfRequested(Application& app);

// What "dump:" writes: the curve method, then each run's name, set count and
// source, and its four final curves at every 15th input value. Two sessions
// that calculate alike describe themselves alike.
QString describeSession(const cSuperSessionDoc& session);

} // namespace Automation

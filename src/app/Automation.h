// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#pragma once

class Application;

// Whole-program tests on a virtual display drive the real program through the
// environment: TONVALE2_AUTOMATION holds commands separated by ";", run in
// order once the first session window is up and idle:
//
//   menu:<item>         chooses the menu item (e.g. menu:FileSaveAs)
//   screenshot:<file>   saves a picture of the front session window
//   dump:<file>         writes the session's runs and their final curves
//   pane:<n>            shows pane n of the window (3: the calibration runs)
//   drop:<file>|<file>  drops files on the measurement list shown
//   key:<key>           presses Left, Right, Up or Down (Shift+Right ...)
//   geometry:<file>     writes the name and place of every graph shown
//
// A command waits until the window is idle: no recalculation, no modal
// window, no pane showing its busy indicator.
//
// TONVALE2_AUTOMATION_SAVE_AS answers the save dialog. Without the
// variables nothing happens.
namespace Automation {

void startIfRequested(Application& app);

} // namespace Automation

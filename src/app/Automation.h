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
//   tab:<caption>       selects the tab of that caption in every tab strip
//                       of the window that has one
//   choose:<name>=<item> picks the item of that text (or "#<row>") in the
//                       pop-up menu named <name>, as the user would
//   click:<name>        clicks the visible button named <name>
//   dismiss             closes the message box in front (the command waits
//                       until one is shown)
//
// TONVALE2_AUTOMATION_SAVE_AS answers the session's save dialog and
// TONVALE2_AUTOMATION_EXPORT_DIR the export dialogs (the proposed name in
// that folder). Without the variables nothing happens.
namespace Automation {

void startIfRequested(Application& app);

} // namespace Automation

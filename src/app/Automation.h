// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class Application;
class cSuperSessionDoc;
class wTonvale2;

// Whole-program tests on a virtual display drive the real program through the
// environment: TONVALE2_AUTOMATION holds commands separated by ";", run in
// order once the first session window is up and idle (no recalculation, no
// modal window, no virtual press run, no pane showing its busy indicator):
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
//   pane:<n>            shows pane n (1 Setup ... 4 Verify, 5 Virtual Press Run)
//   key:<code>          the window's arrow-key handling (28, 29, -28, -29, 30, 31)
//   drop:<file>|<file>  drops files on the window, where the shown pane takes them
//   listdrop:<file>|... drops files on the measurement list shown, as the
//                       platform delivers a drop
//                       (both drops come after their step, as clicks do: a
//                       message about a refused file is closed by "dismiss")
//   geometry:<file>     writes the name and place of every graph shown
//   verifydump:<file>   writes the verification pane's samples and the G7
//                       results of each
//   vpr:<target>|<training>|<output>|<Lab or CMYK>
//                       a virtual press run of the session's first run (an
//                       empty training target: the target itself)
//
// TONVALE2_AUTOMATION_SAVE_AS answers the session's save dialog and
// TONVALE2_AUTOMATION_EXPORT_DIR the export dialogs (the proposed name in
// that folder). Without the variables nothing happens.
namespace Automation {

void startIfRequested(Application& app);

// What every command waits for: the session window shown, its session not
// recalculating, no modal window, no virtual press run, and no pane of the
// window marked busy (a pane that reads files is busy from the drop until
// the last file has been taken).
bool isIdle(wTonvale2* window);

// What "dump:" writes: the curve method, then each run's name, set count and
// source, and its four final curves at every 15th input value. Two sessions
// that calculate alike describe themselves alike.
QString describeSession(const cSuperSessionDoc& session);

} // namespace Automation

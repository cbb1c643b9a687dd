// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class Application;
class SingleInstance;

// The program from its first line to its last: the application object, the
// hand-over of the files to a copy already running, start-up and the event
// loop. The executable calls it; whole-program tests call it too, so they
// drive exactly what a user starts.
namespace ProgramMain {

// `prepared` runs once the application object exists, just before start-up
// (the place to install automation or a test's answers to dialogs).
// Returns the event loop's exit code.
int run(int& argc, char** argv, const std::function<void(Application&)>& prepared = {});

// Lets `instance` answer later starts: the files each one hands over are
// opened in turn by `app`, and the program shows a window
// (Application::answerLaterStart). False when no later start can reach it.
bool listenForLaterStarts(Application& app, SingleInstance& instance);

} // namespace ProgramMain

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <memory>

// The walk's phases, each one start of the program (tonvale2_walk <phase>):
//   first   opens a sample, adds sheets, looks at the run, exports, saves, quits
//   second  starts with the saved session, verifies, prints, sets preferences
//   bad     the same roads with bad input: every step says why and loses nothing
//   damaged started with a damaged session file only
namespace Walks {

std::unique_ptr<QObject> firstStart();
std::unique_ptr<QObject> secondStart();
std::unique_ptr<QObject> badInput();
std::unique_ptr<QObject> damagedStart();

} // namespace Walks

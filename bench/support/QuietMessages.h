// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/UserMessages.h"

// Messages a benchmark does not want to wait for: every one is dropped and
// every question answered Cancel.
class QuietMessages final : public UserMessages
{
public:
    void message(const QString&, Kind) override {}
    Answer ask(const Question&) override { return Answer::Cancel; }
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "compare/CompResults.h"
#include "compare/CompTestG7.h"
#include "support/RecordingUserMessages.h"
#include "verify/VerificationSamples.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A verification print judged as the G7 Verify pane judges it: the file is
// added as a sample and its G7 test reports its results.
class VerificationJudging : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    RecordingUserMessages messages;
    ScopedUserMessages scope{messages};
    cVerificationSamples samples;

    // The sample's G7 test with its results computed; null when the file
    // was refused.
    std::shared_ptr<cCompTest_G7> judged(const QString& path)
    {
        if (!samples.addSampleFile(path))
            return nullptr;
        auto g7 = std::dynamic_pointer_cast<cCompTest_G7>(samples.tests().getTestByName(u"G7"));
        if (g7) {
            cCompResults results;
            g7->reportResults(results);
        }
        return g7;
    }
};

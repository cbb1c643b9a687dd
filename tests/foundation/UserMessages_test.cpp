// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/UserMessages.h"
#include "support/RecordingUserMessages.h"

#include <gtest/gtest.h>

TEST(UserMessages, fallbackAnswersCancel)
{
    UserMessages::Question q;
    q.text = QStringLiteral("Delete?");
    // With no fake installed, every question is answered with Cancel.
    EXPECT_EQ(UserMessages::current().ask(q), UserMessages::Answer::Cancel);
}

TEST(UserMessages, scopedFakeRecordsInOrderAndIsRemovedAfterwards)
{
    RecordingUserMessages fake;
    {
        // The scope installs the fake only until the end of the block and then restores the
        // previous handler.
        ScopedUserMessages scope(fake);
        fake.queueAnswer(UserMessages::Answer::Yes);
        UserMessages::show(QStringLiteral("first"));
        UserMessages::show(QStringLiteral("second"), UserMessages::Kind::Stop);
        UserMessages::Question q;
        q.text = QStringLiteral("Save?");
        EXPECT_EQ(UserMessages::current().ask(q), UserMessages::Answer::Yes);
        // Only one answer was queued, so the second question falls back to Cancel; both questions
        // are still recorded.
        EXPECT_EQ(UserMessages::current().ask(q), UserMessages::Answer::Cancel);
    }
    EXPECT_NE(&UserMessages::current(), &fake);
    // After the scope ends, show no longer reaches the fake, so its record stays at two messages.
    UserMessages::show(QStringLiteral("not recorded"));
    ASSERT_EQ(fake.messages().size(), 2);
    EXPECT_EQ(fake.messageTexts(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ(fake.messages()[1].kind, UserMessages::Kind::Stop);
    EXPECT_EQ(fake.questions().size(), 2);
}

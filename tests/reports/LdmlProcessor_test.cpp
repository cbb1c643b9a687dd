// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReportTestRun.h"

#include "reports/LdmlProcessor.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <map>

using mLDMLprocessor::processLdML;

namespace {

// Answers from a table; records what it was asked.
struct Answers
{
    std::map<QString, QString> table;
    QStringList asked;
    // Unknown commands come back wrapped in brackets, so each case's expected result shows exactly
    // which span of text was cut out as the command and replaced.
    QString operator()(const QString& command)
    {
        asked.append(command);
        const auto it = table.find(command);
        return it == table.end() ? u'[' + command + u']' : it->second;
    }
};

} // namespace

TEST(LdmlProcessor, commandsAreFoundAndReplacedAsTheSyntaxSays)
{
    struct Case
    {
        const char* text;
        const char* asked; // commands the callback receives, joined by "|"
        const char* result;
    };
    // The cases pin the syntax: a command starts at "$crv:" in any case, arguments end at the
    // first ")" without nesting, a dot after ")" continues the command, a digit ends the name, a
    // trailing dot is kept, and newlines inside the parentheses are allowed.
    const Case cases[] = {
        {"<p>no commands</p>", "", "<p>no commands</p>"},
        {"$crv:", "crv:", "[crv:]"},
        {"x $crv:name(a,b) y", "crv:name(a,b)", "x [crv:name(a,b)] y"},
        {"$crv:a(1).b(2).c!", "crv:a(1).b(2).c", "[crv:a(1).b(2).c]!"},
        {"for $crv:company.", "crv:company.", "for [crv:company.]"},
        {"$crv:name2", "crv:name", "[crv:name]2"},
        {"$crv:f(a(b)c)", "crv:f(a(b)", "[crv:f(a(b)]c)"},
        {"$CRV:docName $Crv:docName", "CRV:docName|Crv:docName", "[CRV:docName] [Crv:docName]"},
        {"$ crv:x crv:x $crv", "", "$ crv:x crv:x $crv"},
        {"$crv:g(1,\n2)", "crv:g(1,\n2)", "[crv:g(1,\n2)]"},
    };
    for (const Case& c : cases) {
        Answers answers;
        // std::ref passes the object itself; a copied callable would record into its copy and
        // leave asked empty.
        const QString result = processLdML(q(c.text), std::ref(answers));
        EXPECT_EQ(result, q(c.result)) << c.text;
        EXPECT_EQ(answers.asked.join(u'|'), q(c.asked)) << c.text;
    }
}

TEST(LdmlProcessor, characterPositionsSurviveTextOutsideAsciiAndEmptyAnswers)
{
    Answers answers;
    answers.table = {{q("crv:a"), q("ü")}, {q("crv:b"), q("x")}, {q("crv:gone"), QString()}};
    // A multi-byte character before a command, and answers of another length, must not shift where
    // the next command is cut out; an empty answer removes the command text entirely.
    EXPECT_EQ(processLdML(q("é $crv:a and $crv:b"), std::ref(answers)), q("é ü and x"));
    EXPECT_EQ(processLdML(q("a$crv:gone b"), std::ref(answers)), q("a b"));
}

TEST(LdmlProcessor, anAnswerIsNeverSearchedForCommands)
{
    // A note that holds command text, and a run named after its own command,
    // come out as written: each command of the template is asked for once.
    Answers answers;
    answers.table = {{q("crv:sessNotes"), q("see $crv:docName")}, {q("crv:runName"), q("$crv:runName")}};
    EXPECT_EQ(processLdML(q("<p>$crv:sessNotes</p><h1>$crv:runName</h1>"), std::ref(answers)),
              q("<p>see $crv:docName</p><h1>$crv:runName</h1>"));
    EXPECT_EQ(answers.asked, QStringList({q("crv:sessNotes"), q("crv:runName")}));
}

TEST(LdmlProcessor, callbackFailuresReachTheCaller)
{
    // A missing callback is only an error once a command has to be answered; an exception thrown
    // by the callback is passed on unchanged.
    EXPECT_EQ(processLdML(q("plain"), nullptr), q("plain"));
    EXPECT_THROW(processLdML(q("a $crv:x"), nullptr), mLDMLprocessor::MissingCallbackError);
    EXPECT_THROW(processLdML(q("a $crv:x"), [](const QString&) -> QString { throw std::runtime_error("boom"); }),
                 std::runtime_error);
    EXPECT_EQ(mLDMLprocessor::processLdMLCommand(q("$crv:x"), [](const QString& c) { return c; }), q("crv:x"));
}

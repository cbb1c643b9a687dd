// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/JSONqv.h"
#include "foundation/cJSONarray.h"
#include "foundation/cJSONobject.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using Kind = JSONvalue::Kind;

namespace {

// The sample nests an array inside an object so that paths can mix members and indices. "s" and
// "m" hold numbers as strings, so getInteger has to read them from their text. "t" is a boolean
// and "r" a double, which are cases that give no text or only a truncated integer.
const char* const sample = R"({
  "a": {"b": [10, 20, {"c": "x"}]},
  "n": 12,
  "s": "12.9",
  "m": "-3.7",
  "t": true,
  "r": 2.5
})";

} // namespace

// Dots separate member names and a bracket indexes an array. Names match without regard to case,
// so "A.B[0]" finds 10.
TEST(JSONpath, membersIndicesAndCase)
{
    const cJSONobject doc{QString::fromUtf8(sample)};
    const JSONvalue& root = doc.JSONroot;

    EXPECT_EQ(JSONqv::JSONget(u"a.b[1]", root).toInteger(), 20);
    EXPECT_EQ(JSONqv::JSONget(u"a.b[1]", root).kind(), Kind::Integer);
    EXPECT_EQ(JSONqv::JSONget(u"a.b[2].c", root).text(), u"x"_s);
    EXPECT_EQ(JSONqv::JSONget(u"A.B[0]", root).toInteger(), 10);
    EXPECT_EQ(JSONqv::JSONget(u"a.b[1x]", root).toInteger(), 20);   // the number at the start
    EXPECT_EQ(JSONqv::JSONget(u"a.b[1][2]", root).toInteger(), 20); // first bracket pair only
    const auto b = JSONqv::JSONget(u"a.b", root).array();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Count(), 3);
    const auto noIndex = JSONqv::JSONget(u"a.b[-1]", root).array(); // -1 means no index
    ASSERT_TRUE(noIndex);
    EXPECT_EQ(noIndex->Count(), 3);
    // A trailing dot leaves an empty last segment, and that segment is ignored. "a." therefore
    // reaches the same object as "a".
    EXPECT_EQ(JSONqv::JSONget(u"a.", root).dictionary(), JSONqv::JSONget(u"a", root).dictionary());

    // Each of these paths reaches nothing. The index 5 is past the three items and -2 is below -1.
    // The empty path, the leading dot, the empty middle segment and the bare bracket on an object
    // all fail. So does asking for a member of a number or of a string.
    for (const auto& path : {u"a.b[5]"_s, u"a.b[-2]"_s, u"a.x"_s, u""_s, u".a"_s, u"a..b"_s, u"[0]"_s,
                             u"n.x"_s, u"a.b[2].c.d"_s, u"zz"_s})
        EXPECT_TRUE(JSONqv::JSONget(path, root).isNothing()) << qPrintable(path);
}

// Numbers give their text, and strings give their text and also their number truncated toward
// zero: "12.9" gives 12 and "-3.7" gives -3. A boolean, an object, an array or a missing path
// gives "" and 0. A string that is not a number, such as "x", gives 0.
TEST(JSONpath, textAndIntegerQueries)
{
    const cJSONobject doc{QString::fromUtf8(sample)};
    struct Case
    {
        QString path;
        QString text;
        std::int32_t integer;
    };
    const Case cases[] = {
        {u"n"_s, u"12"_s, 12}, {u"s"_s, u"12.9"_s, 12},    {u"m"_s, u"-3.7"_s, -3},
        {u"r"_s, u"2.5"_s, 2}, {u"t"_s, u""_s, 0},         {u"a"_s, u""_s, 0},
        {u"a.b"_s, u""_s, 0},  {u"a.b[2].c"_s, u"x"_s, 0}, {u"missing"_s, u""_s, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(doc.getString(c.path), c.text) << qPrintable(c.path);
        EXPECT_EQ(doc.getInteger(c.path), c.integer) << qPrintable(c.path);
    }
}

// "_key" and "_value" reach the first member's name and value. A real member called "_key" takes
// precedence, and an empty object has neither. On an array root, any name before the bracket
// indexes the root itself. So "x[1]" is [3, 4], and ".y[0]" then gives 3.
TEST(JSONpath, firstMemberAndArrayRoots)
{
    const cJSONobject only{u"{\"only\": {\"v\": 1}}"_s};
    EXPECT_EQ(only.getString(u"_key"), u"only"_s);
    EXPECT_EQ(JSONqv::JSONget(u"_value.v", only.JSONroot).toInteger(), 1);
    EXPECT_TRUE(JSONqv::JSONget(u"_other", only.JSONroot).isNothing());

    const cJSONobject named{u"{\"first\": 1, \"_key\": \"own\"}"_s};
    EXPECT_EQ(named.getString(u"_key"), u"own"_s);

    const cJSONobject empty{u"{}"_s};
    EXPECT_TRUE(JSONqv::JSONget(u"_key", empty.JSONroot).isNothing());
    EXPECT_TRUE(JSONqv::JSONget(u"_value", empty.JSONroot).isNothing());

    const cJSONobject arrays{u"[[1, 2], [3, 4]]"_s};
    const auto second = JSONqv::JSONget(u"x[1]", arrays.JSONroot).array();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->item(0).toInteger(), 3);
    EXPECT_EQ(arrays.getInteger(u"x[1].y[0]"), 3);
    EXPECT_TRUE(JSONqv::JSONget(u"[1]", arrays.JSONroot).isNothing());

    // Empty text and invalid JSON ("[1 2]" lacks a comma) both leave a Nothing root, which writes
    // as "null". Valid input is written back compactly, with its spaces dropped.
    const cJSONobject none{QString()};
    EXPECT_TRUE(none.JSONroot.isNothing());
    EXPECT_EQ(none.asString(), u"null"_s);
    EXPECT_EQ(none.getString(u"a"), QString());
    EXPECT_EQ(cJSONobject(u"[1 2]"_s).asString(), u"null"_s);
    EXPECT_EQ(cJSONobject(u" {\"a\" : [1, \"b\"]} "_s).asString(), u"{\"a\":[1,\"b\"]}"_s);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/JSONdictionary.h"
#include "foundation/JSONqv.h"
#include "foundation/cJSONarray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;
using Kind = JSONvalue::Kind;

namespace {

// Passes the optional problem slot straight through to JSONqv::parse; most cases leave it null and
// judge only the value returned.
JSONvalue parsed(const char* text, JSONqv::ReadProblem* problem = nullptr)
{
    return JSONqv::parse(QByteArrayView(text), problem);
}

// Turns a value back into compact text, so that whole structures can be compared as one string.
QString written(const JSONvalue& v)
{
    return JSONqv::toString(v);
}

// Members are set in list order, so a later name that differs only in case replaces the earlier
// value and keeps the earlier spelling.
std::shared_ptr<JSONdictionary> dictionaryOf(std::initializer_list<std::pair<QString, JSONvalue>> members)
{
    auto d = std::make_shared<JSONdictionary>();
    for (const auto& [name, value] : members)
        d->setValue(name, value);
    return d;
}

// Elements are appended in list order; the shared pointer lets the result be passed wherever a
// JSONvalue is expected, as the case tables below do.
std::shared_ptr<cJSONarray> arrayOf(std::initializer_list<JSONvalue> elements)
{
    auto a = std::make_shared<cJSONarray>();
    for (const JSONvalue& e : elements)
        a->Append(e);
    return a;
}

} // namespace

// Leading blanks of all four kinds are skipped, and reading stops at the closing brace, so the
// stray "trailing ] junk" is never looked at; looking up "B" finds "b" because names ignore case.
TEST(JSONreader, objectWithArrayAndNullThenOtherCharacters)
{
    const JSONvalue root = parsed("  \t\r\n{ \"a\" : [1, 2.5 ,\"x\"], \"b\":null } trailing ] junk");
    const auto d = root.dictionary();
    ASSERT_TRUE(d);
    ASSERT_EQ(d->count(), 2);
    const auto a = d->value(u"a").array();
    ASSERT_TRUE(a);
    ASSERT_EQ(a->Count(), 3);
    EXPECT_EQ(a->item(0).kind(), Kind::Integer);
    EXPECT_EQ(a->item(0).toInteger(), 1);
    EXPECT_EQ(a->item(1).kind(), Kind::Real);
    EXPECT_EQ(a->item(1).toReal(), 2.5);
    EXPECT_EQ(a->item(2).text(), u"x"_s);
    EXPECT_TRUE(d->hasKey(u"B"));
    EXPECT_TRUE(d->value(u"b").isNothing());
}

// A number is Real once it has a point or an exponent, and Integer otherwise; a sign with no
// digits ("-", "-x") still reads as integer 0, an exponent with no digits counts as zero ("1e" is
// 1.0), and overflow and underflow end at infinity and zero.
TEST(JSONreader, numbers)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* text;
        Kind kind;
        double value; // integers are compared as doubles here, all exact
    };
    const Case cases[] = {
        {"1.5e2", Kind::Real, 150.0},
        {"2E-1", Kind::Real, 0.2},
        {"-0", Kind::Integer, 0.0},
        {"12345678901", Kind::Integer, 12345678901.0},
        {".5", Kind::Real, 0.5},
        {"-.5", Kind::Real, -0.5},
        {"7.", Kind::Real, 7.0},
        {"-", Kind::Integer, 0.0},
        {"-x", Kind::Integer, 0.0},
        {"1e", Kind::Real, 1.0},
        {"1E+", Kind::Real, 1.0},
        {"12e-0003", Kind::Real, 0.012},
        {"0.3", Kind::Real, 0.3}, // correctly rounded, not 3 * 0.1
        {"52.31", Kind::Real, 52.31},
        {"123abc", Kind::Integer, 123.0},
        {"1e400", Kind::Real, inf},
        {"-1e400", Kind::Real, -inf},
        {"1e-400", Kind::Real, 0.0},
        {"0.000000000000000000000000000000000000000000001e50", Kind::Real, 1e5},
        {"99999999999999999999", Kind::Real, 1e20}, // beyond 64 bits
    };
    // Integer cases are converted to double for the comparison; every integer listed is below
    // 2^53, so the conversion is exact.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const JSONvalue v = parsed(c.text);
        ASSERT_EQ(v.kind(), c.kind);
        EXPECT_EQ(c.kind == Kind::Real ? v.toReal() : static_cast<double>(v.toInteger()), c.value);
    }
    // The int64 limits read back exactly, and one past the maximum switches the kind to Real
    // instead of wrapping; a leading '+' does not start a number at all.
    EXPECT_EQ(parsed("9223372036854775807").toInteger(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(parsed("-9223372036854775808").toInteger(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(parsed("9223372036854775808").kind(), Kind::Real);
    EXPECT_TRUE(parsed("+1").isNothing());
}

// Literals are told apart by their first letter alone, in either case: 't' gives true, 'f' false
// and 'n' nothing, while a character that starts no value gives nothing.
TEST(JSONreader, literalsStringsAndNames)
{
    EXPECT_TRUE(parsed("TRUE").toBoolean());
    EXPECT_EQ(parsed("fALSE").kind(), Kind::Boolean);
    EXPECT_FALSE(parsed("fALSE").toBoolean());
    EXPECT_TRUE(parsed("Null").isNothing());
    EXPECT_TRUE(parsed("txyz").toBoolean()); // the letters after the first are not checked
    EXPECT_TRUE(parsed("?").isNothing());

    struct Case
    {
        const char* text;
        QString value;
    };
    const Case strings[] = {
        {R"("\u00e9")", u"é"_s},
        {R"("\U00E9")", u"é"_s},
        {R"("\q\"\\\/")", u"q\"\\/"_s},
        {R"("\t\r\n\f\b\T\R\N\F\B")", u"\t\r\n\f\b\t\r\n\f\b"_s},
        {R"("\ud83d\ude00")", u"\U0001F600"_s}, // surrogate pair
        {R"("\ud83dx")", u"\uFFFDx"_s},         // lone surrogate
        {R"("\u00zz!")", u"\uFFFD!"_s},         // not hexadecimal
        {"\"raw \x01\ttab Grüße\"", u"raw \x01\ttab Grüße"_s},
        {R"("\u0000")", QString(QChar(0))},
    };
    for (const Case& c : strings) {
        SCOPED_TRACE(c.text);
        const JSONvalue v = parsed(c.text);
        ASSERT_EQ(v.kind(), Kind::Text);
        EXPECT_EQ(v.text(), c.value);
    }

    // Names ignore case: the later value wins, the first name stays.
    const auto d = parsed(R"({"k":1,"K":2})").dictionary();
    ASSERT_TRUE(d);
    ASSERT_EQ(d->count(), 1);
    EXPECT_EQ(d->keyAt(0), u"k"_s);
    EXPECT_EQ(d->valueAt(0).toInteger(), 2);

    // A bare number is accepted as a name.
    const auto n = parsed(R"({5:"five", 2.5:true})").dictionary();
    ASSERT_TRUE(n);
    EXPECT_EQ(n->value(u"5").text(), u"five"_s);
    EXPECT_TRUE(n->value(u"2.5").toBoolean());
}

TEST(JSONreader, separatorsAndEmptyContainers)
{
    // Blanks inside empty brackets or braces still give an empty container of the matching kind.
    for (const char* text : {"[]", "[ \n ]", "{}", "{\t}"}) {
        const JSONvalue v = parsed(text);
        EXPECT_TRUE((v.isArray() && v.array()->Count() == 0) ||
                    (v.isDictionary() && v.dictionary()->count() == 0))
            << text;
    }
    // Blanks of any kind around separators.
    EXPECT_EQ(written(parsed("[ 1 ,\n2\t]")), u"[1,2]"_s);
    EXPECT_EQ(written(parsed("{ \"a\" :1 ,\r\n\"b\":[ ] }")), u"{\"a\":1,\"b\":[]}"_s);
    // After a comma a value is read whatever comes: a "]" there reads as
    // nothing, and the array goes on to the next "]".
    EXPECT_EQ(written(parsed("[1,2,]]")), u"[1,2,null]"_s);
    // Same trace as above, but no second ']' follows, so the text ends inside the array and the
    // whole result is nothing.
    EXPECT_TRUE(parsed("[1,2,]").isNothing());
    // A wrong separator makes the container nothing as a whole.
    for (const char* text : {"[1 2]", R"({"a" 1})", R"({"a":1 "b":2})", "[1;2]"})
        EXPECT_TRUE(parsed(text).isNothing()) << text;
    // ...and the enclosing one keeps that nothing and reads on after the
    // wrong character: "2" is consumed, then "]" closes the outer array.
    const JSONvalue outer = parsed("[[1 2],3]");
    ASSERT_TRUE(outer.isArray());
    // The outer array holds only the failed inner one: after "2]" closes it, ",3]" is left unread,
    // which is why the count is 1 and not 2.
    ASSERT_EQ(outer.array()->Count(), 1);
    EXPECT_TRUE(outer.array()->item(0).isNothing());
    // Nested arrays.
    EXPECT_EQ(written(parsed("[[1,[2,[3,[]]]],[{\"a\":[[]]}]]")), u"[[1,[2,[3,[]]]],[{\"a\":[[]]}]]"_s);
}

// Texts cut short in every kind of place must report EndOfText, and nesting beyond maxDepth must
// report TooDeep for arrays, dictionaries and mixtures of both; the last case is balanced, so the
// limit counts depth and not unmatched brackets.
TEST(JSONreader, hostileTextEndsWithoutCrashOrHang)
{
    using JSONqv::ReadProblem;
    struct Case
    {
        QByteArray text;
        ReadProblem problem;
    };
    const Case cases[] = {
        {"", ReadProblem::EndOfText},
        {" \r\n\t ", ReadProblem::EndOfText},
        {"[", ReadProblem::EndOfText},
        {"[1,", ReadProblem::EndOfText},
        {"{\"a\":", ReadProblem::EndOfText},
        {"{\"a\"", ReadProblem::EndOfText},
        {"[\"abc", ReadProblem::EndOfText},
        {"\"\\u12", ReadProblem::EndOfText},
        {"[tr", ReadProblem::EndOfText},
        {"\"\\", ReadProblem::EndOfText},
        {QByteArray(1'000'000, '['), ReadProblem::TooDeep},
        {QByteArray(1'000'000, '{'), ReadProblem::TooDeep},
        {QByteArray("{\"a\":").repeated(200'000), ReadProblem::TooDeep},
        {QByteArray("[{\"\":").repeated(300) + "1", ReadProblem::TooDeep},
        {QByteArray(JSONqv::maxDepth + 1, '[') + QByteArray(JSONqv::maxDepth + 1, ']'), ReadProblem::TooDeep},
    };
    for (const Case& c : cases) {
        // Only the first 20 bytes go into the trace, since some inputs here are a megabyte long.
        SCOPED_TRACE(c.text.left(20).toStdString());
        ReadProblem problem = ReadProblem::None;
        EXPECT_TRUE(JSONqv::parse(QByteArrayView(c.text), &problem).isNothing());
        EXPECT_EQ(problem, c.problem);
    }

    // maxDepth levels are still read, and written back the same.
    const QByteArray deepest = QByteArray(JSONqv::maxDepth, '[') + QByteArray(JSONqv::maxDepth, ']');
    // Preset to TooDeep so the check below proves that a successful parse overwrites the slot with
    // None instead of leaving it untouched.
    ReadProblem problem = ReadProblem::TooDeep;
    const JSONvalue v = JSONqv::parse(QByteArrayView(deepest), &problem);
    EXPECT_EQ(problem, ReadProblem::None);
    EXPECT_EQ(written(v).toUtf8(), deepest);
    // A number at the very end of the text is complete, and no problem.
    EXPECT_EQ(parsed("42").toInteger(), 42);
    // Each of these ends exactly at the end of the text, including the incomplete "-" and "1.5e",
    // and must still yield a value with no problem reported.
    for (const char* text : {"42", "-7", "-", "2.5", "1.5e", "1e-3", "99999999999999999999"}) {
        SCOPED_TRACE(text);
        problem = ReadProblem::TooDeep;
        EXPECT_FALSE(JSONqv::parse(QByteArrayView(text), &problem).isNothing());
        EXPECT_EQ(problem, ReadProblem::None);
    }
}

// Each call skips the blanks before a value but not those after it: with " 1 ..." the position
// ends at 2, just past the digit, and the next call starts from there.
TEST(JSONreader, readTermMovesThroughATextOfSeveralValues)
{
    const QByteArray text = " 1 \"two\" [3] {} x";
    qsizetype position = 0;
    EXPECT_EQ(JSONqv::ReadTerm(QByteArrayView(text), position).toInteger(), 1);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(JSONqv::ReadTerm(QByteArrayView(text), position).text(), u"two"_s);
    const auto array = JSONqv::ReadTerm(QByteArrayView(text), position).array();
    ASSERT_TRUE(array);
    EXPECT_EQ(array->Count(), 1);
    EXPECT_TRUE(JSONqv::ReadTerm(QByteArrayView(text), position).isDictionary());
    JSONqv::SkipWhitespace(QByteArrayView(text), position);
    EXPECT_EQ(text[position], 'x');
}

// The writer puts no blanks between tokens, and writes null for an empty value.
TEST(JSONwriter, compactTextAndNumberLikeTexts)
{
    const JSONvalue doc = dictionaryOf({{u"a"_s, arrayOf({1, true, JSONvalue()})}});
    EXPECT_EQ(written(doc), u"{\"a\":[1,true,null]}"_s);

    struct Case
    {
        JSONvalue value;
        QString text;
    };
    // A text is written without quotes only when it is exactly how its number would be written:
    // "042", "42abc" and " 42" are quoted, "42", "-3" and "12.9" are not; '/' is escaped, other
    // controls such as 0x01 are written raw, and infinity or NaN become null.
    const Case cases[] = {
        {u"42"_s, u"42"_s},
        {u"-3"_s, u"-3"_s},
        {u"12.9"_s, u"12.9"_s},
        {u"042"_s, u"\"042\""_s},
        {u"42abc"_s, u"\"42abc\""_s},
        {u"abc"_s, u"\"abc\""_s},
        {u""_s, u"\"\""_s},
        {u" 42"_s, u"\" 42\""_s},
        {u"a/b"_s, u"\"a\\/b\""_s},
        {u"tab\there"_s, u"\"tab\\there\""_s},
        {u"q\"b\\\r\n\f\b\x01"_s, u"\"q\\\"b\\\\\\r\\n\\f\\b\x01\""_s}, // other controls raw
        {1.5, u"1.5"_s},
        {-0.25, u"-0.25"_s},
        {std::int64_t(-9007199254740993), u"-9007199254740993"_s},
        {std::numeric_limits<double>::infinity(), u"null"_s},
        {std::nan(""), u"null"_s},
        {false, u"false"_s},
        {JSONvalue(), u"null"_s},
        {dictionaryOf({{u"5"_s, 1}}), u"{5:1}"_s},
        {arrayOf({}), u"[]"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(written(c.value), c.text) << qPrintable(c.text);

    // A name written bare reads back as the same name.
    const auto back = JSONqv::parse(written(dictionaryOf({{u"5"_s, 1}}))).dictionary();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->keyAt(0), u"5"_s);
}

TEST(JSONwriter, roundTripGivesTheSameValues)
{
    const JSONvalue doc = dictionaryOf({
        {u"name"_s, u"GRACoL \"2013\" / Δ\t\\ \r\n end"_s},
        {u"count"_s, std::int64_t(-1234567890123)},
        {u"ratio"_s, 0.1},
        {u"flags"_s, arrayOf({true, false, JSONvalue(), arrayOf({arrayOf({})})})},
        {u"nested"_s, dictionaryOf({{u"Lab"_s, arrayOf({52.31, -0.5, 1e-7})}})},
        {u"looksNumeric"_s, u"250"_s},
    });
    // The text is read back and written again; equal strings show that nothing was lost or
    // reordered in the trip.
    const QString text = written(doc);
    const JSONvalue back = JSONqv::parse(text);
    EXPECT_EQ(written(back), text);
    const auto d = back.dictionary();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->value(u"name").text(), u"GRACoL \"2013\" / Δ\t\\ \r\n end"_s);
    EXPECT_EQ(d->value(u"count").toInteger(), -1234567890123);
    // Compared exactly, so the digits written for 0.1 must read back to the very same double.
    EXPECT_EQ(d->value(u"ratio").toReal(), 0.1);
    const auto nested = d->value(u"nested").dictionary();
    ASSERT_TRUE(nested);
    const auto lab = nested->value(u"lab").array();
    ASSERT_TRUE(lab);
    EXPECT_EQ(lab->item(2).toReal(), 1e-7);
    // A text equal to the default text of its number comes back as a number.
    EXPECT_EQ(d->value(u"looksNumeric").kind(), Kind::Integer);
    EXPECT_EQ(d->keyAt(5), u"looksNumeric"_s); // members keep their order
}

TEST(JSONwriter, tooDeepValuesAreCutOff)
{
    // One empty array wrapped maxDepth + 5 more times gives maxDepth + 6 levels; the writer emits
    // maxDepth opening brackets and then null in place of everything deeper.
    auto inner = arrayOf({});
    JSONvalue v = inner;
    for (int level = 0; level < JSONqv::maxDepth + 5; ++level)
        v = arrayOf({v});
    const QString text = written(v);
    EXPECT_TRUE(text.startsWith(QString(JSONqv::maxDepth, u'[') + u"null]"_s));
    // A list that holds itself is written, not followed forever.
    auto self = arrayOf({1});
    // The array now holds a shared pointer to itself, so its count never reaches zero until the
    // element is removed.
    self->Append(self);
    EXPECT_TRUE(written(self).startsWith(u"[1,[1,[1,"_s));
    self->Remove(1); // break the cycle so the memory is released
}

// Reading outside the bounds gives nothing, whereas Insert and Remove throw std::out_of_range;
// Insert accepts an index equal to the count and appends there.
TEST(JSONarray, operations)
{
    cJSONarray a;
    EXPECT_EQ(a.Count(), 0);
    EXPECT_TRUE(a.item(0).isNothing());
    a.Append(1);
    a.Append(3);
    // Trace: [1,3] becomes [1,2,3], then Insert at 3 appends to give [1,2,3,4], then Insert at 0
    // gives [0,1,2,3,4].
    a.Insert(1, 2);
    a.Insert(3, 4);
    a.Insert(0, 0);
    ASSERT_EQ(a.Count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a.item(i).toInteger(), i);
    EXPECT_TRUE(a.item(-1).isNothing());
    EXPECT_TRUE(a.item(5).isNothing());
    // Removing index 0 leaves [1,2,3,4], and removing index 3 then leaves [1,2,3]; inserting at 4
    // afterwards is one past the count and throws.
    a.Remove(0);
    a.Remove(3);
    EXPECT_EQ(written(std::make_shared<cJSONarray>(a)), u"[1,2,3]"_s);
    EXPECT_THROW(a.Insert(4, 9), std::out_of_range);
    EXPECT_THROW(a.Remove(3), std::out_of_range);
    EXPECT_THROW(a.Remove(-1), std::out_of_range);
    EXPECT_EQ(a.stringValue(), u"Hey!"_s);
}

// Setting "MEMBER7" replaces the value of "Member7" without adding a member, so the count stays 40
// and the name keeps its first spelling and place; removing "member0" shifts every later member
// down one, putting "Member39" at index 38, and a second remove finds nothing and returns false.
TEST(JSONdictionary, largeObjectsFindMembersIgnoringCase)
{
    JSONdictionary d;
    for (int i = 0; i < 40; ++i)
        d.setValue(u"Member%1"_s.arg(i), i);
    d.setValue(u"MEMBER7"_s, 700);
    EXPECT_EQ(d.count(), 40);
    EXPECT_EQ(d.value(u"member7").toInteger(), 700);
    EXPECT_EQ(d.keyAt(7), u"Member7"_s);
    EXPECT_TRUE(d.remove(u"member0"));
    EXPECT_FALSE(d.remove(u"member0"));
    EXPECT_EQ(d.indexOf(u"MEMBER39"), 38);
    EXPECT_TRUE(d.value(u"absent").isNothing());
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/NumberText.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace {

// One table row holds the value, the mask text and the exact text expected.
struct MaskCase
{
    double value;
    const char* mask;
    const char* expected;
};

class NumberMask : public ::testing::TestWithParam<MaskCase> {};

// The test checks that all three entry points give one text: the one-off format, appendFormatted
// and a parsed Mask's append. The row starts as "1\t", so appending must keep what was already
// there.
TEST_P(NumberMask, formatsAsExpected)
{
    const MaskCase& c = GetParam();
    EXPECT_EQ(NumberText::format(c.value, QString::fromLatin1(c.mask)).toStdString(), c.expected)
        << "value " << c.value << " mask " << c.mask;
    // Appended to a text, as a writer does: the same text after what was there.
    QString row = QStringLiteral("1\t");
    NumberText::appendFormatted(row, c.value, QString::fromLatin1(c.mask));
    row += u'\t';
    // The mask is parsed once here and then used on its own, apart from the calls above. It must
    // still give the same text as they do.
    const NumberText::Mask mask(QString::fromLatin1(c.mask));
    mask.append(row, c.value);
    EXPECT_EQ(row.toStdString(), std::string("1\t") + c.expected + "\t" + c.expected)
        << "value " << c.value << " mask " << c.mask;
}

// The rows pin down several mask rules. "#" is an optional digit and "0" a required one, and ","
// groups thousands. "-" shows a minus sign only for negative values. Digits beyond the mask's
// width still print, so 99.95 with "-##.0" gives 100.0. Rounding works on the shortest decimal
// text: 1.005 gives 1.01 even though the double lies just below 1.005.
INSTANTIATE_TEST_SUITE_P(Table, NumberMask, ::testing::Values(
    // The forms the program's writers and views rely on.
    MaskCase{0.5, "#.00", ".50"},
    MaskCase{-0.37, "-#.00", "-.37"},
    MaskCase{2, "#.0", "2.0"},
    MaskCase{100, "#.0", "100.0"},
    MaskCase{12.25, "#.0#", "12.25"},
    MaskCase{12.2, "#.0#", "12.2"},
    MaskCase{1234, "#,###", "1,234"},
    MaskCase{1234567, "###,###", "1,234,567"},
    MaskCase{123, "###,###", "123"},
    MaskCase{0.1234567, "#0.0#####", "0.123457"},
    MaskCase{0.25, "#0.0#####", "0.25"},
    MaskCase{1, "#0.0#####", "1.0"},
    MaskCase{-3.14159, "-0.000####", "-3.14159"},
    MaskCase{2.5, "-0.000####", "2.500"},
    MaskCase{-1.5, "-#0.00", "-1.50"},
    MaskCase{7, "00000000", "00000007"},
    // Rounding is half away from zero, on the decimal text of the double.
    MaskCase{0.125, "#.00", ".13"},
    MaskCase{-0.125, "-#.00", "-.13"},
    MaskCase{2.5, "#", "3"},
    MaskCase{-2.5, "-#", "-3"},
    MaskCase{0.285, "#.00", ".29"},
    MaskCase{1.005, "#.00", "1.01"},
    MaskCase{9.96, "#.0", "10.0"},
    MaskCase{99.95, "-##.0", "100.0"},
    MaskCase{0.006, "#.00", ".01"},
    MaskCase{0.004, "#.00", ".00"},
    MaskCase{1e-9, "#.00", ".00"},
    MaskCase{1e20, "#", "100000000000000000000"},
    // Never "-0"; zero never prints as nothing.
    MaskCase{-0.001, "-#.00", ".00"},
    MaskCase{-0.0, "-#", "0"},
    MaskCase{0, "#", "0"},
    MaskCase{0, "-#", "0"},
    MaskCase{0.3, "-#", "0"},
    MaskCase{0, "#.##", "0"},
    MaskCase{0, "#.0#", ".0"},
    MaskCase{0, "#0.0#####", "0.0"},
    // Without a sign in the mask only the magnitude shows; "+" shows both.
    MaskCase{-4.2, "#.0", "4.2"},
    MaskCase{4.2, "+#.0", "+4.2"},
    MaskCase{-4.2, "+#.0", "-4.2"},
    // Literal text around the number is kept.
    MaskCase{45, "#\\%", "45\\%"}));

// format with a fixed number of places against the same rule worked by
// other means: the shortest fixed-point text of the double (std::to_chars)
// rounded half away from zero on its decimal digits.
TEST(NumberText, fixedPlacesAgreeWithRoundingTheShortestText)
{
    // The reference works on the magnitude's text by string arithmetic. For 0.285 with 2 places,
    // the text "0.285" splits into "0" and "285". The third fraction digit is '5', so the number
    // rounds up: "028" becomes "029", which gives "0.29".
    const auto reference = [](double v, int places) {
        char buf[400];
        const auto end = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed).ptr;
        const std::string text(buf, end);
        // When there is no point, find returns npos. Taking the minimum with the size then makes
        // the whole text the integer part.
        const std::size_t point = std::min(text.find('.'), text.size());
        std::string digits = text.substr(0, point);
        std::string frac = point < text.size() ? text.substr(point + 1) : std::string();
        // Rounding up on a '5' or more is applied to the magnitude, with the sign added back at
        // the end. Together that is rounding half away from zero.
        const bool up = static_cast<int>(frac.size()) > places && frac[static_cast<std::size_t>(places)] >= '5';
        frac.resize(static_cast<std::size_t>(places), '0');
        digits += frac;
        if (up) {
            // The carry turns trailing 9s into 0s. If every digit was 9, a 1 goes in front, so
            // "999" becomes "1000".
            std::ptrdiff_t k = static_cast<std::ptrdiff_t>(digits.size()) - 1;
            while (k >= 0 && digits[static_cast<std::size_t>(k)] == '9')
                digits[static_cast<std::size_t>(k--)] = '0';
            if (k < 0)
                digits.insert(digits.begin(), '1');
            else
                ++digits[static_cast<std::size_t>(k)];
        }
        // The last `places` digits are the fraction and the rest are the whole part.
        std::string whole = digits.substr(0, digits.size() - static_cast<std::size_t>(places));
        frac = digits.substr(whole.size());
        whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
        // A negative value that rounds to zero prints without a minus sign. For example, -0.001
        // with 2 places gives "0.00", which matches the mask's rule of never showing "-0".
        const bool zero = whole.empty() && frac.find_first_not_of('0') == std::string::npos;
        return (v < 0 && !zero ? "-" : "") + (whole.empty() ? std::string("0") : whole) + "." + frac;
    };
    // The fixed seed makes every run test the same 20000 values.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // Exponents from -12 to 14 keep the magnitudes below 1e14. That is well under 2^53, about
    // 9.0e15.
    std::uniform_int_distribution<int> exponent(-12, 14);
    std::uniform_int_distribution<int> placeCount(1, 9);
    // Dividing by 200 gives multiples of 0.005, such as 57 / 200 = 0.285. Values like these sit on
    // a decimal tie at 2 places.
    std::uniform_int_distribution<int> hundredths(-100000, 100000);
    for (int n = 0; n < 20000; ++n) {
        const int places = placeCount(random);
        // Values of every size below 2^53 (where the fixed text is the shortest
        // one), and values on decimal ties such as 0.285.
        const double v = n % 2 == 0 ? unit(random) * std::pow(10.0, exponent(random))
                                    : hundredths(random) / 200.0;
        // For 3 places the mask is "-#0.000". It shows a minus sign only when the value is
        // negative, at least one whole digit and exactly 3 places.
        const QString mask = QStringLiteral("-#0.") + QString(places, u'0');
        ASSERT_EQ(NumberText::format(v, mask).toStdString(), reference(v, places)) << v << " " << places;
    }
}

TEST(NumberText, nonFiniteValuesAreVisible)
{
    // NaN and infinities ignore the mask and print in lowercase, with the sign kept for -inf.
    EXPECT_EQ(NumberText::format(std::nan(""), u"#.00"), QStringLiteral("nan"));
    EXPECT_EQ(NumberText::format(-std::numeric_limits<double>::infinity(), u"#"), QStringLiteral("-inf"));
}

// The default text must read back as the same double, from denormals to the largest finite value.
// Whole values print without a point, and -0.0 prints as "0".
TEST(NumberText, defaultTextReadsBackExactly)
{
    const double values[] = {0.0, 1.0, -1.0, 0.1, 1.0 / 3.0, 2.55, 123456789.125, 1e-300, -6.02e23,
                             0.9642944, std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::denorm_min()};
    for (double v : values) {
        const QString text = NumberText::toText(v);
        EXPECT_EQ(NumberText::val(text), v) << text.toStdString();
    }
    EXPECT_EQ(NumberText::toText(-0.0), QStringLiteral("0"));
    EXPECT_EQ(NumberText::toText(std::int64_t{-42}), QStringLiteral("-42"));
    EXPECT_EQ(NumberText::toText(2.0), QStringLiteral("2"));
    EXPECT_EQ(NumberText::toText(0.1), QStringLiteral("0.1"));
}

// val skips leading blanks and reads as far as the text still forms a number. An unfinished
// exponent such as "2e" or "2e+" is dropped. A comma ends the number, and "0x1F" stops after its
// "0". An exponent too large gives the largest finite value with the number's sign, and one too
// small gives 0.
TEST(NumberText, valReadsTheNumberAtTheStart)
{
    struct Case
    {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"12", 12},         {"  12.5abc", 12.5}, {"\t-3", -3},     {"+4", 4},        {".5", 0.5},
        {"-.25", -0.25},    {"5.", 5},           {"1e3", 1000},    {"1E-2", 0.01},   {"2e", 2},
        {"2e+", 2},         {"abc", 0},          {"", 0},          {"-", 0},         {".", 0},
        {"1,5", 1},         {"0x1F", 0},         {"1e999", std::numeric_limits<double>::max()},
        {"-1e999", -std::numeric_limits<double>::max()},             {"1e-999", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberText::val(QString::fromLatin1(c.text)), c.expected) << c.text;

    // Out of range through many digits rather than the exponent: the digits
    // say which way the number left the range of a double.
    const QString zeros(400, u'0');
    // With hundreds of digits, the direction in which the value leaves a double's range comes from
    // where its first nonzero digit falls. An exponent that does not offset those digits changes
    // nothing: "1" followed by 400 zeros with "e-50" still gives the largest value.
    const struct
    {
        QString text;
        double expected;
    } longCases[] = {
        {QStringLiteral("0.") + zeros + u'1', 0},
        {QStringLiteral("-0.") + zeros + u'1', 0},
        {u'1' + zeros, std::numeric_limits<double>::max()},
        {u'1' + zeros + QStringLiteral("e-50"), std::numeric_limits<double>::max()},
        {QStringLiteral("-1") + zeros + QStringLiteral("e-50"), -std::numeric_limits<double>::max()},
        {QStringLiteral("0.") + zeros + QStringLiteral("1e50"), 0},
        {QStringLiteral("0.001e-99999999999999999999"), 0},
    };
    for (const auto& c : longCases)
        EXPECT_EQ(NumberText::val(c.text), c.expected) << c.text.left(40).toStdString();
}

// valInt drops the fraction toward zero and limits the result to the range of std::int32_t.
TEST(NumberText, valIntTruncatesTowardZeroAndClamps)
{
    EXPECT_EQ(NumberText::valInt(u"3.9"), 3);
    EXPECT_EQ(NumberText::valInt(u"-3.9"), -3);
    EXPECT_EQ(NumberText::valInt(u"1e12"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(NumberText::valInt(u"-1e12"), std::numeric_limits<std::int32_t>::min());
}

} // namespace

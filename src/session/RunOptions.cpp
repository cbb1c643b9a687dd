// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/RunOptions.h"

#include "foundation/NumberText.h"
#include "foundation/REALEasyPrefs.h"
#include "numerics/SliceMethod.h"
#include "session/SessionKeyReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// The int32 bounds as doubles: they are SIDreference's range, and write() clamps whole-number
// doubles to them before storing them as integers.
constexpr double kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr double kIntMax = std::numeric_limits<std::int32_t>::max();

using O = cRunOptions;
using F = cRunOptionField;

// The file's key names that differ from the member they hold ("CyanCusp",
// "blendGraySamples", "KusesCMY") belong to the format.
const std::array<F, 23> kFields{{
    {u"doGrayBalance", u"doGrayBalance", &O::doGrayBalance, true},
    {u"outputCurvesAsDelta", u"outputCurvesAsDelta", &O::outputCurvesAsDelta, false},
    {u"outputColumnSort", u"outputColumnSort", &O::outputColumnSort, std::int32_t{0}, -1, 1, false,
     std::int32_t{1}},
    {u"featherOffStart100", u"CyanCusp", &O::featherOffStart100, 50.0, 0, 100},
    {u"featherOffStop100", u"featherOffStop100", &O::featherOffStop100, 100.0, 0, 100},
    {u"SIDreference", u"SIDreference", &O::SIDreference, std::int32_t{0}, kIntMin, kIntMax, false,
     std::int32_t{0}},
    {u"grayBalanceScaled", u"grayBalanceScaled", &O::grayBalanceScaled, true},
    {u"grayAimCustom", u"grayAimCustom", &O::grayAimCustom, false},
    {u"avgPinwheel", u"blendGraySamples", &O::avgPinwheel, false},
    {u"grayPercentAt50", u"grayPercentAt50", &O::grayPercentAt50, 50.0, 0, 100, true},
    // Older files doubled the key's name; -1000000 stands for "not stored".
    {u"paperWhiteA", u"paperWhiteA", &O::paperWhiteA, 0.0, -200, 200, false, std::nullopt, -1000000.0,
     u"paperWhiteApaperWhiteA"},
    {u"paperWhiteB", u"paperWhiteB", &O::paperWhiteB, -2.0, -200, 200},
    {u"KcurveUsesCMY", u"KusesCMY", &O::KcurveUsesCMY, false},
    {u"smoothGray", u"smoothGray", &O::smoothGray, false},
    {u"outputCurveSet", u"outputCurveSet", &O::outputCurveSet, std::int32_t{3}, 0, 12},
    {u"sliceInterpMethod", u"sliceInterpMethod", &O::sliceInterpMethod, QString(), 0, 0, false, std::nullopt,
     std::nullopt, nullptr, 64, &cRunOptions::sliceMethodNames},
    {u"blackAimCustom", u"blackAimCustom", &O::blackAimCustom, false},
    {u"syntheticSlices", u"syntheticSlices", &O::syntheticSlices, true},
    {u"sliceInterpPlus", u"sliceInterpPlus", &O::sliceInterpPlus, false},
    {u"outputCurvesAsAbsolute", u"outputCurvesAsAbsolute", &O::outputCurvesAsAbsolute, false},
    {u"marovelOutMatchMethod", u"marovelOutMatchMethod", &O::marovelOutMatchMethod, std::int32_t{1}, 0, 1},
    // Not stored: nothing calculates with the first, and the second would
    // ask for a file at every opening of the session.
    {u"skipBadSlices", nullptr, &O::skipBadSlices, false},
    {u"saveRawSlices", nullptr, &O::saveRawSlices, false},
}};

QString fieldName(const F& f)
{
    // f.name is a null-terminated UTF-16 literal from the table.
    return QString::fromUtf16(f.name);
}

QString rangeProblem(const F& f, double x)
{
    // The message names the field, the value and the two bounds of its row.
    return QStringLiteral("%1: %2 is outside %3 ... %4")
        .arg(fieldName(f), NumberText::toText(x), NumberText::toText(f.min), NumberText::toText(f.max));
}

} // namespace

std::span<const cRunOptionField> runOptionFields()
{
    // A view over the static table, in table order, including the two rows that have no key.
    return kFields;
}

const QStringList& cRunOptions::sliceMethodNames()
{
    return SliceMethods::names();
}

cRunOptions::cRunOptions()
{
    for (const F& f : kFields) {
        std::visit(
            [this, &f](auto member) {
                using T = std::remove_cvref_t<decltype(this->*member)>;
                // std::get<T> needs the row's default to hold exactly the member's type; each row
                // in kFields pairs them, for example 50.0 for a double and std::int32_t{0} for an
                // int.
                this->*member = std::get<T>(f.defaultValue);
            },
            f.member);
    }
}

bool cRunOptions::operator==(const cRunOptions& other) const
{
    // Two option sets are equal when every member listed in kFields matches, including the two
    // that are never stored.
    return std::all_of(kFields.begin(), kFields.end(), [this, &other](const F& f) {
        return std::visit([this, &other](auto member) { return this->*member == other.*member; }, f.member);
    });
}

QString cRunOptions::validate() const
{
    // Rows are checked in table order, and the first problem found is returned; "" means every
    // field passed.
    for (const F& f : kFields) {
        QString problem;
        std::visit(
            [this, &f, &problem](auto member) {
                using T = std::remove_cvref_t<decltype(this->*member)>;
                const T& value = this->*member;
                // Integers and doubles must be finite and within the row's min…max; bools are not
                // checked.
                if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, double>) {
                    const double x = static_cast<double>(value);
                    if (!std::isfinite(x))
                        problem = QStringLiteral("%1 is not a number").arg(fieldName(f));
                    else if (x < f.min || x > f.max)
                        problem = rangeProblem(f, x);
                } else if constexpr (std::is_same_v<T, QString>) {
                    // A maxLength of 0 sets no length limit. An empty text is always accepted; any
                    // other text must be one of the accepted names, compared case-insensitively.
                    if (f.maxLength > 0 && value.size() > f.maxLength)
                        problem = QStringLiteral("%1 is longer than %2 characters").arg(fieldName(f)).arg(f.maxLength);
                    else if (f.accepted && !value.isEmpty() && !f.accepted().contains(value, Qt::CaseInsensitive))
                        problem = QStringLiteral("%1: \"%2\" is none of %3")
                                      .arg(fieldName(f), value, f.accepted().join(QStringLiteral(", ")));
                }
            },
            f.member);
        if (!problem.isEmpty())
            return problem;
    }
    return QString();
}

namespace {

double readNumber(const F& f, QStringView key, double fallback, double defaultValue, cSessionKeyReader& keys)
{
    if (f.wholeNumber) {
        // Whole-number doubles such as grayPercentAt50 are read as integers: a fallback of 50.4 is
        // held to the range and rounded to 50, and a non-finite fallback is replaced by the
        // default.
        const double whole = std::isfinite(fallback) ? std::round(std::clamp(fallback, f.min, f.max)) : defaultValue;
        return keys.integer(key, static_cast<std::int32_t>(whole), static_cast<std::int32_t>(f.min),
                            static_cast<std::int32_t>(f.max));
    }
    if (!f.absentValue)
        return keys.number(key, fallback, f.min, f.max);
    const double absent = *f.absentValue;
    // The lower bound is widened to the marker (-1000000 for paperWhiteA) so the marker itself
    // reads back; a missing key also gives the marker.
    const double x = keys.raw(key) ? keys.number(key, absent, absent, f.max) : absent;
    // A stored value inside the range is kept, for example 3.5.
    if (x != absent && x >= f.min)
        return x;
    // A stored value below the real minimum (for example -500 against -200) passes the widened
    // range but is reported as damaged, and then the older key is tried.
    if (x != absent)
        keys.damaged(key);
    // The doubled older key ("paperWhiteApaperWhiteA") is read within the real range; without an
    // older key, the fallback is used.
    return f.olderKey ? keys.number(QStringView(f.olderKey), fallback, f.min, f.max) : fallback;
}

} // namespace

namespace RunOptionsStore {

void write(const cRunOptions& options, const std::function<void(QStringView key)>& after)
{
    using namespace REALEasyPrefs;
    for (const F& f : kFields) {
        // Rows without a key (skipBadSlices, saveRawSlices) are never written.
        if (!f.key)
            continue;
        const QString key = QString::fromUtf16(f.key);
        std::visit(
            [&](auto member) {
                using T = std::remove_cvref_t<decltype(options.*member)>;
                const T& value = options.*member;
                // The member's type chooses the preference setter. A whole-number double is held
                // to int32, rounded (50.6 gives 51) and stored as an integer; a non-finite value
                // stores the row's default instead.
                if constexpr (std::is_same_v<T, bool>)
                    SetPrefBoolean(key, value);
                else if constexpr (std::is_same_v<T, std::int32_t>)
                    SetPrefNumber(key, value);
                else if constexpr (std::is_same_v<T, QString>)
                    SetPrefString(key, value);
                else if (!f.wholeNumber)
                    SetPrefDouble(key, value);
                else
                    SetPrefNumber(key, static_cast<std::int32_t>(std::lround(
                                           std::isfinite(value) ? std::clamp(value, kIntMin, kIntMax)
                                                                : std::get<double>(f.defaultValue))));
            },
            f.member);
        // The callback runs once for each key written, after its preference has been set.
        if (after)
            after(key);
    }
}

void read(cRunOptions& options, cSessionKeyReader& keys)
{
    // Fresh defaults are used only as readNumber's replacement for a non-finite whole-number
    // fallback.
    const cRunOptions defaults;
    for (const F& f : kFields) {
        if (!f.key)
            continue;
        const QStringView key(f.key);
        std::visit(
            [&](auto member) {
                using T = std::remove_cvref_t<decltype(options.*member)>;
                // A missing key normally leaves the option as it is. absentReadsAs gives the value
                // a missing key means instead: outputColumnSort reads as 1 although its default is
                // 0.
                const T fallback = f.absentReadsAs ? std::get<T>(*f.absentReadsAs) : options.*member;
                T& value = options.*member;
                if constexpr (std::is_same_v<T, bool>) {
                    value = keys.boolean(key, fallback);
                } else if constexpr (std::is_same_v<T, std::int32_t>) {
                    value = keys.integer(key, fallback, static_cast<std::int32_t>(f.min),
                                         static_cast<std::int32_t>(f.max));
                } else if constexpr (std::is_same_v<T, QString>) {
                    // Text is read up to the row's maxLength (64 for sliceInterpMethod), or 65536
                    // characters when the row sets no limit.
                    T text = keys.text(key, fallback, f.maxLength > 0 ? f.maxLength : (1 << 16));
                    // A non-empty text that names no accepted slice method is reported as damaged
                    // and replaced by the fallback.
                    if (f.accepted && !text.isEmpty() && !f.accepted().contains(text, Qt::CaseInsensitive)) {
                        keys.damaged(key);
                        text = fallback;
                    }
                    value = text;
                } else {
                    value = readNumber(f, key, fallback, defaults.*member, keys);
                }
            },
            f.member);
    }
}

} // namespace RunOptionsStore

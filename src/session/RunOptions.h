// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <variant>

class cSessionKeyReader;

// The settings a run's calculation reads, and the few pane settings kept
// beside them in the run's entry of the session file. One value: a run
// holds it (cSessionDocRoot::options), changes it through setOptions, and
// hands a copy to each calculation step (cRunCalcInput).
//
// Every member is described by one row of runOptionFields(): its key in the
// session file, its default and its valid range. The constructor, the
// session file's writer and reader, and validation all read that table, so
// a new option is one member and one row.
struct cRunOptions
{
    bool doGrayBalance;
    bool outputCurvesAsDelta;       // exports write changes instead of curves
    std::int32_t outputColumnSort;  // the control-point table's sort: -1, 0, 1
    double featherOffStart100;      // percent
    double featherOffStop100;       // percent
    std::int32_t SIDreference;      // kept with the run; nothing calculates with it
    bool grayBalanceScaled;
    bool grayAimCustom;             // aim at paperWhiteA/B instead of the measured paper
    bool avgPinwheel;
    double grayPercentAt50;         // a whole number; kept, nothing calculates with it
    double paperWhiteA;
    double paperWhiteB;
    bool KcurveUsesCMY;
    bool smoothGray;
    std::int32_t outputCurveSet;    // the output control-point set, rows 0 ... 12
    // The gray-slice lookup method ("pinwheel", "quads" ...); empty until the
    // first G7 calculation takes the application's choice.
    QString sliceInterpMethod;
    bool blackAimCustom;            // aim at the measured C+M+Y solid instead of a* = b* = 0
    bool syntheticSlices;
    bool sliceInterpPlus;           // gray balance by regression instead of slice lookup
    bool outputCurvesAsAbsolute;
    std::int32_t marovelOutMatchMethod; // 0 absolute differences, 1 squared
    bool skipBadSlices;             // kept with the run; nothing calculates with it
    bool saveRawSlices;             // one-off: dump the raw slices at the next solve

    // Every member at its table default.
    cRunOptions();

    bool operator==(const cRunOptions& other) const;

    // "" when every member is within its row's range, otherwise what is wrong
    // with the first member that is not ("featherOffStop100: 120 is outside
    // 0 ... 100").
    QString validate() const;

    // The names sliceInterpMethod accepts.
    static const QStringList& sliceMethodNames();
};

// One row of the option table.
struct cRunOptionField
{
    using Member = std::variant<bool cRunOptions::*, std::int32_t cRunOptions::*, double cRunOptions::*,
                                QString cRunOptions::*>;
    using Value = std::variant<bool, std::int32_t, double, QString>;

    const char16_t* name; // the member's name, for messages
    // The key in the run's entry of the session file; nullptr: not stored
    // (the option starts from its default in every opened session).
    const char16_t* key;
    Member member;
    Value defaultValue;
    double min = 0.0; // numbers and integers: the valid range
    double max = 0.0;
    // The session file stores this double as a whole number.
    bool wholeNumber = false;
    // What an absent or unusable key reads as; nothing: the value the run
    // held before the key was read.
    std::optional<Value> absentReadsAs = std::nullopt;
    // A stored value that counts as absent, and an older key read then.
    std::optional<double> absentValue = std::nullopt;
    const char16_t* olderKey = nullptr;
    qsizetype maxLength = 0; // texts
    // Texts: the accepted values (any letter case), besides ""; nullptr: any.
    const QStringList& (*accepted)() = nullptr;
};

// The rows, in the order the session file holds their keys.
std::span<const cRunOptionField> runOptionFields();

namespace RunOptionsStore {
// Writes every stored option into the current key/value store, in table
// order; `after(key)` runs after each key is written, so that the caller can
// place its own keys where the file has them.
void write(const cRunOptions& options, const std::function<void(QStringView key)>& after = {});
// Reads every stored option from the current key/value store into `options`
// (whose values are the fallbacks). A key whose text is not a valid value of
// its row is noted in the reader's report and leaves the fallback.
void read(cRunOptions& options, cSessionKeyReader& keys);
} // namespace RunOptionsStore

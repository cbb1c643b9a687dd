// SPDX-License-Identifier: GPL-3.0-or-later
// Text forms of a patch: writing one side as a line of numbers, filling a
// list-box row, and defining values from text.
#include "color/QVcolor.h"

#include "color/ColorDefRecord.h"
#include "color/Curve.h"
#include "color/TextFields.h"
#include "color/nColor.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"

#include <QStringList>

#include <array>
#include <cmath>
#include <optional>

namespace {

// Compares case-insensitively, but blanks count, so the list names with a trailing blank such as
// "Lab " or "XYZ " match only a name that carries the same blank.
bool spaceIs(QStringView name, QStringView other)
{
    return name.compare(other, Qt::CaseInsensitive) == 0;
}

// True for the spaces that hold one difference number: "dE", "dE76", "dE94" and "dE2000" when
// withCMC is false; with withCMC true, plain "dE" is refused and "CMC 1:1" and "CMC 1:2" are
// accepted. Examples: ("dE94", false) gives true, ("dE", true) gives false, ("CMC 1:2", false)
// gives false.
bool isDifferenceOfOne(QStringView space, bool withCMC)
{
    for (QStringView one : {u"dE", u"dE76", u"dE94", u"dE2000"})
        if (spaceIs(space, one))
            return !(withCMC && spaceIs(space, u"dE"));
    return withCMC && (spaceIs(space, u"CMC 1:1") || spaceIs(space, u"CMC 1:2"));
}

// The value of side 0 (source), 1 (destination) or 2 (CIE reference) with
// the space the lists show it in; nothing for another side.
struct ShownSide
{
    std::shared_ptr<nColor> value;
    QString space;
};

// Side 2 takes its value from getLabRef() and its space from the record's CIEdisplaySpace. The
// value may still be an empty pointer, so callers check it after checking for nullopt.
std::optional<ShownSide> shownSide(const QVcolor& patch, int side)
{
    switch (side) {
    case 0:
        return ShownSide{patch.source, patch.myCDR->sourceDisplaySpace()};
    case 1:
        return ShownSide{patch.dest, patch.myCDR->destDisplaySpace()};
    case 2:
        return ShownSide{patch.getLabRef(), patch.myCDR->CIEdisplaySpace};
    default:
        return std::nullopt;
    }
}

// Exactly three numbers separated by single spaces.
std::optional<std::array<double, 3>> threeNumbers(QStringView text)
{
    // Splitting on one space keeps empty parts, so "1  2 3" gives four words and is refused. Each
    // word only has to begin with a number, so "50x 1 2" is read as 50, 1, 2.
    const QList<QStringView> words = text.split(u' ');
    if (words.size() != 3)
        return std::nullopt;
    std::array<double, 3> values{};
    for (int i = 0; i < 3; ++i) {
        const std::optional<double> v = TextFields::leadingNumber(words[i]);
        if (!v)
            return std::nullopt;
        values[static_cast<std::size_t>(i)] = *v;
    }
    return values;
}

} // namespace

// The defaults are a "-#0.0####" mask, the side's display space and ", " as separator. XYZ and Yxy
// fields use "-0.000####" only when no mask is passed; otherwise they use the caller's mask like
// every other field.
QString QVcolor::format(int side, QStringView space, QStringView numberFormat, QStringView separator) const
{
    const std::optional<ShownSide> shown = shownSide(*this, side);
    if (!shown) {
        App::debugLog(QStringLiteral("error, case 3 format not supported"));
        return QString();
    }
    const std::shared_ptr<nColor>& value = shown->value;
    const QString nf = numberFormat.isEmpty() ? QStringLiteral("-#0.0####") : numberFormat.toString();
    const QString sp = space.isEmpty() ? shown->space : space.toString();
    const QString sep = separator.isEmpty() ? QStringLiteral(", ") : separator.toString();
    // This test comes after the defaults are worked out, so a missing value gives an empty text
    // and no log line, unlike a bad side.
    if (!value)
        return QString();
    const auto num = [](double v, const QString& mask) { return NumberText::format(v, mask); };
    const QString cieFormat = numberFormat.isEmpty() ? QStringLiteral("-0.000####") : nf;

    QStringList fields;
    if (spaceIs(sp, u"Lab ")) {
        // L is read alone first, so the Lab refresh it can trigger from a changed XYZ happens
        // before a* and b* are read.
        const double l = value->L();
        fields << num(l, nf) << num(value->a(), nf) << num(value->b(), nf);
    } else if (isDifferenceOfOne(sp, false)) {
        // Difference spaces keep their single number in c1. With withCMC false, the CMC names are
        // not taken here and go on to the later branches.
        fields << num(value->c1, nf);
    } else if (spaceIs(sp, u"dLab") || spaceIs(sp, u"dLCH")) {
        // dLab and dLCH print the three stored components as they are, with no conversion.
        fields << num(value->c1, nf) << num(value->c2, nf) << num(value->c3, nf);
    } else if (spaceIs(sp, u"XYZ ")) {
        fields << num(value->X(), cieFormat) << num(value->Y(), cieFormat) << num(value->Z(), cieFormat);
    } else if (spaceIs(sp, u"LCH ")) {
        const double l = value->L();
        fields << num(l, nf) << num(value->asLCH_C(), nf) << num(value->asLCH_H(), nf);
    } else if (spaceIs(sp, u"specLD")) {
        // Returns the spectrum's own text from the patch's spec for every side, ignoring mask and
        // separator; the result is empty when the patch has no spectrum.
        return spec ? spec->asLDspec() : QString();
    } else if (spaceIs(sp, u"Yxy ")) {
        fields << num(value->Y(), cieFormat) << num(value->asYxy_x(), cieFormat)
               << num(value->asYxy_y(), cieFormat);
    } else if (spaceIs(sp, u"Luv ")) {
        fields << num(L(), nf) << num(value->asLuv_u(), nf) << num(value->asLuv_v(), nf);
    } else {
        // Any other name is taken as a device space: channels 1 to devChannelNum in order, and
        // with showTAC one more field holding their sum. Example: 4 channels at 10, 20, 30 and 40
        // give five fields, the last one 100.
        const int n = myCDR->devChannelNum();
        double sum = 0.0;
        for (int i = 1; i <= n; ++i) {
            fields << num(value->c(i), nf);
            sum += value->c(i);
        }
        if (myCDR->showTAC)
            fields << num(sum, nf);
    }
    return fields.join(sep);
}

// Writes one cell per field from the given column rightwards, then marks a right border on the
// last cell written. An unknown side or a missing value writes nothing, and no border is drawn.
void QVcolor::populateListBox(int side, iListBoxCells& cells, int row, int column) const
{
    const std::optional<ShownSide> shown = shownSide(*this, side);
    if (!shown || !shown->value)
        return;
    nColor* const value = shown->value.get();
    const QString& space = shown->space;
    const auto put = [&](int offset, double v, QStringView mask) {
        cells.setCell(row, column + offset, NumberText::format(v, mask));
    };
    // The index of the last cell written, relative to column; 2 fits the three-cell spaces.
    int last = 2;
    if (spaceIs(space, u"Lab ")) {
        const double l = value->L();
        put(0, l, u"-#0.00");
        put(1, value->a(), u"-#0.00");
        put(2, value->b(), u"-#0.00");
    } else if (isDifferenceOfOne(space, true)) {
        put(0, value->c1, u"-#0.00");
        last = 0;
    } else if (spaceIs(space, u"dLab") || spaceIs(space, u"dLCH")) {
        put(0, value->c1, u"-#0.00");
        put(1, value->c2, u"-#0.00");
        put(2, value->c3, u"-#0.00");
    } else if (spaceIs(space, u"XYZ ")) {
        put(0, value->X(), u"-0.000");
        put(1, value->Y(), u"-0.000");
        put(2, value->Z(), u"-0.000");
    } else if (spaceIs(space, u"LCH ")) {
        const double l = value->L();
        put(0, l, u"-#0.00");
        put(1, value->asLCH_C(), u"-#0.00");
        put(2, value->asLCH_H(), u"-#0.00");
    } else if (spaceIs(space, u"Yxy ")) {
        // Y keeps a "#" in its mask, while the chromaticities x and y use "-0.000".
        put(0, value->Y(), u"-#0.000");
        put(1, value->asYxy_x(), u"-0.000");
        put(2, value->asYxy_y(), u"-0.000");
    } else if (spaceIs(space, u"Luv ")) {
        put(0, L(), u"-#0.00");
        put(1, value->asLuv_u(), u"-#0.00");
        put(2, value->asLuv_v(), u"-#0.00");
    } else {
        const int n = myCDR->devChannelNum();
        double sum = 0.0;
        for (int i = 1; i <= n; ++i) {
            put(i - 1, value->c(i), u"-#0.0");
            sum += value->c(i);
        }
        // With 4 channels, cells 0 to 3 are written and last is 3; with showTAC the sum goes to
        // cell 4 and last becomes 4.
        last = n - 1;
        if (myCDR->showTAC) {
            put(n, sum, u"-#0.0");
            last = n;
        }
        // A record with no channels and no sum leaves last at -1; no cell was written, so no
        // border is set.
        if (last < 0)
            return;
    }
    cells.setRightBorder(row, column + last);
}

// Every word is checked before the patch is touched, so a bad word leaves the source as it was.
// Empty words from doubled blanks count 0: "10  20" sets channel 1 to 10, channel 2 to 0 and
// channel 3 to 20. An empty text becomes one word and sets channel 1 to 0.
bool QVcolor::defineAsDeviceString(QStringView values)
{
    const QList<QStringView> words = values.split(u' ');
    std::vector<double> numbers;
    numbers.reserve(static_cast<std::size_t>(words.size()));
    for (QStringView word : words) {
        if (word.isEmpty()) {
            numbers.push_back(0.0);
            continue;
        }
        const std::optional<double> v = TextFields::leadingNumber(word);
        if (!v)
            return false;
        numbers.push_back(*v);
    }
    if (myCDR->sourceChannelNum() <= 0)
        return false;
    // The source is set up only after the text has passed and the record has at least one source
    // channel. As many channels are written as there are words.
    setupSource();
    if (!source)
        return false;
    for (std::size_t i = 0; i < numbers.size(); ++i)
        source->setC(static_cast<int>(i) + 1, numbers[i]);
    return true;
}

bool QVcolor::defineAsLab(QStringView values)
{
    const auto numbers = threeNumbers(values);
    if (!numbers)
        return false;
    // The destination space is set before getDest() and before the values are loaded;
    // setupLabRef() runs afterwards, so the reference follows the new values.
    myCDR->destSpace = QStringLiteral("Lab ");
    const std::shared_ptr<nColor> d = getDest();
    d->loadLab((*numbers)[0], (*numbers)[1], (*numbers)[2]);
    setupLabRef();
    return true;
}

bool QVcolor::defineAsXYZ(QStringView values, double scale)
{
    // A scale that is zero, negative, NaN or infinite is refused before the text is read.
    if (!(scale > 0.0) || !std::isfinite(scale))
        return false;
    const auto numbers = threeNumbers(values);
    if (!numbers)
        return false;
    myCDR->destSpace = QStringLiteral("XYZ ");
    const std::shared_ptr<nColor> d = getDest();
    // Each value is divided by the scale: with scale 100, "96.42 100 82.49" is stored as 0.9642, 1
    // and 0.8249. setX marks the Lab values stale, so they are worked out again from XYZ when next
    // read.
    d->setX((*numbers)[0] / scale);
    d->setY((*numbers)[1] / scale);
    d->setZ((*numbers)[2] / scale);
    setupLabRef();
    return true;
}

bool QVcolor::defineAsSpecString(QStringView line, int firstField, int fieldCount, int startNm, double scale)
{
    // The curve is parsed into a new object first, so a text that fails leaves the patch's
    // spectrum as it was.
    auto curve = std::make_shared<cCurve>();
    if (!curve->defineFromString(line, firstField, fieldCount, startNm, scale))
        return false;
    setupDest();
    if (!dest)
        return false;
    // When a spectrum already exists, only its sample array is replaced; the object stays the
    // same, so every other holder of that shared pointer sees the new samples.
    if (spec)
        spec->curveArray1D = std::move(curve->curveArray1D);
    else
        spec = std::move(curve);
    return defineCIEfromSpec();
}

bool QVcolor::defineAsSpecString(QStringView line)
{
    // The tab-separated form: field 0 is the sample count, field 1 the first wavelength, field 2
    // the step, and the samples start at field 4.
    const QList<QStringView> fields = line.split(u'\t');
    if (fields.size() < 4)
        return false;
    const std::optional<double> count = TextFields::leadingNumber(fields[0]);
    const std::optional<double> start = TextFields::leadingNumber(fields[1]);
    const std::optional<double> step = TextFields::leadingNumber(fields[2]);
    // Only a 10 nm step, 1 to 41 samples and a start of 380 to 780 nm are accepted. Count and
    // start are cut to whole numbers, so a count of 36.7 gives 36 samples.
    if (!count || !start || !step || *step != 10.0 || *count < 1 || *count > 41 || *start < 380 ||
        *start > 780)
        return false;
    return defineAsSpecString(line, 4, static_cast<int>(*count), static_cast<int>(*start), 1.0);
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a JSON colour set: the reference data of a printing condition as a
// table whose header names its columns and whose rows are the patches.
#include "measurement/QVcolorList.h"

#include "color/ColorDefRecord.h"
#include "color/ColorGlobals.h"
#include "color/QVcolor.h"
#include "color/TextFields.h"
#include "color/nColor.h"
#include "foundation/JSONdictionary.h"
#include "foundation/JSONqv.h"
#include "foundation/StringWorks.h"
#include "foundation/cJSONarray.h"
#include "measurement/MeasurementText.h"

#include <array>

namespace {

// A parsed JSON tree takes many times the memory of its text; the built-in
// sets are well under 1 MB.
constexpr qsizetype kMaxJSONBytes = 16 * 1024 * 1024;

enum Column { kName, kSampleID, kDeviceSpace, kDeviceValues, kXYZ, kColumnCount };

const char16_t* const kFieldUIDs[kColumnCount] = {u"LDobjectName", u"C_sampleID", u"C_deviceSpace",
                                                  u"C_deviceValues", u"C_CIEXYZvalues"};

std::shared_ptr<JSONdictionary> member(const std::shared_ptr<JSONdictionary>& object, QStringView name)
{
    return object ? object->value(name).dictionary() : nullptr;
}

struct StagedPatch
{
    QString name;
    QString sampleID;
    std::vector<double> device;
    std::array<double, 3> XYZ{};
};

// A list of values as the sets write it: numbers (TextFields::wholeNumber)
// separated by single blanks, nothing before the first or after the last.
// Anything else (two blanks, which leave an empty value between them; a
// blank at either end; a tab; a number followed by letters; "nan", "inf")
// refuses the whole list: a value that cannot be read is never taken as 0,
// nor the number before the letters for the value.
bool blankSeparatedNumbers(QStringView text, std::vector<double>& out)
{
    out.clear();
    for (QStringView word : text.split(u' ')) {
        const std::optional<double> v = TextFields::wholeNumber(word);
        if (!v)
            return false;
        out.push_back(*v);
    }
    return true;
}

// A value as a message quotes it: its first 40 characters.
QString shown(const QString& value)
{
    return value.size() > 40 ? value.left(40) + QStringLiteral("...") : value;
}

} // namespace

bool QVcolorList::readFromJSON(QByteArrayView text, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = QStringLiteral("Error in JSON colour set. ") + why;
        return false;
    };
    if (text.size() > kMaxJSONBytes)
        return fail(QStringLiteral("The text is larger than %1 MB.").arg(kMaxJSONBytes / (1024 * 1024)));
    const JSONvalue root = text.isEmpty() ? JSONvalue() : JSONqv::parse(text);
    const std::shared_ptr<JSONdictionary> ldObject = member(root.dictionary(), u"LDobject");
    if (!ldObject)
        return fail(QStringLiteral("There is no \"LDobject\"."));
    const QString recordID = StringWorks::LdID_recIDonly(JSONqv::JSONgetString(u"LdID", ldObject));
    const std::shared_ptr<JSONdictionary> colorList =
        member(member(ldObject, u"relatedLDobjects"), QString(QStringLiteral("CSeCL:") + recordID));
    if (!colorList)
        return fail(QStringLiteral("There is no colour list \"CSeCL:%1\".").arg(recordID));
    const std::shared_ptr<JSONdictionary> fields = member(member(colorList, u"header"), u"fields");
    const std::shared_ptr<cJSONarray> rows = colorList->value(u"rows").array();
    if (!fields || !rows)
        return fail(QStringLiteral("The colour list has no header fields or no rows."));
    if (fields->count() > MeasurementText::kMaxColumns || rows->Count() > MeasurementText::kMaxPatches)
        return fail(QStringLiteral("The colour list is too large."));

    // Columns: the key ("field" + k) of each recognised fieldUID; a later
    // declaration of the same fieldUID wins.
    std::array<QString, kColumnCount> keys;
    for (qsizetype k = 1; k <= fields->count(); ++k) {
        const QString key = QStringLiteral("field") + QString::number(k);
        const std::shared_ptr<JSONdictionary> field = member(fields, key);
        const JSONvalue uid = field ? field->value(u"fieldUID") : JSONvalue();
        if (!uid.isText())
            return fail(QStringLiteral("The header has no field \"%1\" with a fieldUID.").arg(key));
        for (int c = 0; c < kColumnCount; ++c)
            if (uid.text().compare(QStringView(kFieldUIDs[c]), Qt::CaseInsensitive) == 0)
                keys[static_cast<std::size_t>(c)] = key;
    }
    for (int c : {kDeviceSpace, kDeviceValues, kXYZ})
        if (keys[static_cast<std::size_t>(c)].isEmpty())
            return fail(QStringLiteral("The header declares no column \"%1\".")
                            .arg(QString::fromUtf16(kFieldUIDs[c])));

    std::vector<StagedPatch> staged;
    staged.reserve(static_cast<std::size_t>(rows->Count()));
    QString deviceSpace;
    int channels = 0;
    bool percent = false;
    std::vector<double> numbers;
    for (std::int32_t r = 0; r < rows->Count(); ++r) {
        const std::shared_ptr<JSONdictionary> row = rows->item(r).dictionary();
        if (!row)
            return fail(QStringLiteral("Row %1 is not an object.").arg(r + 1));
        std::array<QString, kColumnCount> value;
        for (int c = 0; c < kColumnCount; ++c) {
            const QString& key = keys[static_cast<std::size_t>(c)];
            if (key.isEmpty())
                continue;
            const std::shared_ptr<JSONdictionary> cell = member(row, key);
            if (!cell || !cell->hasKey(u"fieldValue"))
                return fail(QStringLiteral("Row %1 has no value in column \"%2\".")
                                .arg(r + 1)
                                .arg(QString::fromUtf16(kFieldUIDs[c])));
            value[static_cast<std::size_t>(c)] = JSONqv::JSONgetString(u"fieldValue", cell);
        }
        if (r == 0) {
            // The first row's device space holds for the whole list.
            deviceSpace = value[kDeviceSpace];
            if (!ColorGlobals::isDeviceSpace(deviceSpace))
                return fail(QStringLiteral("\"%1\" is not a device colour space.").arg(deviceSpace));
            channels = ColorGlobals::channelNum(deviceSpace);
        }
        StagedPatch patch;
        patch.name = std::move(value[kName]);
        patch.sampleID = std::move(value[kSampleID]);
        if (!blankSeparatedNumbers(value[kDeviceValues], patch.device))
            return fail(QStringLiteral("Row %1: the device values \"%2\" are not numbers separated by "
                                       "single blanks.")
                            .arg(r + 1)
                            .arg(shown(value[kDeviceValues])));
        // As in a text file, a missing device value is not taken as 0.
        if (static_cast<int>(patch.device.size()) < channels)
            return fail(
                QStringLiteral("Row %1: the device space \"%2\" has %3 channels, but the row gives %4 "
                               "device values: its device values are incomplete.")
                    .arg(r + 1)
                    .arg(deviceSpace.trimmed())
                    .arg(channels)
                    .arg(patch.device.size()));
        if (static_cast<int>(patch.device.size()) > channels)
            patch.device.resize(static_cast<std::size_t>(channels));
        if (!blankSeparatedNumbers(value[kXYZ], numbers) || numbers.size() != 3)
            return fail(QStringLiteral("Row %1: the XYZ values \"%2\" are not three numbers separated by "
                                       "single blanks.")
                            .arg(r + 1)
                            .arg(shown(value[kXYZ])));
        for (std::size_t k = 0; k < 3; ++k) {
            patch.XYZ[k] = numbers[k];
            percent = percent || numbers[k] > 1.2;
        }
        staged.push_back(std::move(patch));
    }
    if (staged.empty())
        return true;

    // The whole set is on one scale: any value above 1.2 means 0..100.
    const double divisor = percent ? 100.0 : 1.0;
    myCDR->sourceSpace = deviceSpace;
    myCDR->destSpace = QStringLiteral("XYZ ");
    for (StagedPatch& s : staged) {
        const std::shared_ptr<QVcolor> patch = newColor();
        patch->name = std::move(s.name);
        patch->sampleID = std::move(s.sampleID);
        for (std::size_t ch = 0; ch < s.device.size(); ++ch)
            patch->setC(0, static_cast<int>(ch) + 1, s.device[ch]);
        const std::shared_ptr<nColor> dest = patch->getDest();
        dest->setX(s.XYZ[0] / divisor);
        dest->setY(s.XYZ[1] / divisor);
        dest->setZ(s.XYZ[2] / divisor);
        patch->setupLabRef();
        patch->calcRoughDisplayRGB();
    }
    return true;
}

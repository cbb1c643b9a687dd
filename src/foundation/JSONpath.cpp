// SPDX-License-Identifier: GPL-3.0-or-later
// Path queries of JSONqv ("a.b[2].c").
#include "foundation/JSONqv.h"

#include "foundation/JSONdictionary.h"
#include "foundation/NumberText.h"
#include "foundation/cJSONarray.h"

namespace {

// What a member name selects in the current value.
JSONvalue selectByName(QStringView name, const JSONvalue& current)
{
    // The array passes through unchanged so that the step's bracket index applies to it.
    if (current.isArray())
        return current; // on an array the name is not looked at
    const auto dictionary = current.dictionary();
    if (!dictionary)
        return JSONvalue();
    const qsizetype i = dictionary->indexOf(name);
    if (i >= 0)
        return dictionary->valueAt(i);
    // This fallback is reached only after a real member lookup fails, so a member actually named
    // "_key" wins. An empty object gives nothing.
    if (!name.startsWith(u'_') || dictionary->count() == 0)
        return JSONvalue();
    if (name.compare(u"_key", Qt::CaseInsensitive) == 0)
        return dictionary->keyAt(0);
    if (name.compare(u"_value", Qt::CaseInsensitive) == 0)
        return dictionary->valueAt(0);
    return JSONvalue();
}

} // namespace

JSONvalue JSONqv::JSONget(QStringView path, const JSONvalue& value)
{
    JSONvalue current = value;
    while (true) {
        // Each pass consumes one dotted step. For "a.b[2].c" the steps are "a", then "b[2]" (name
        // "b", index 2), then "c".
        const qsizetype dot = path.indexOf(u'.');
        const QStringView step = dot < 0 ? path : path.left(dot);
        const QStringView rest = dot < 0 ? QStringView() : path.mid(dot + 1);

        QStringView name = step;
        std::int32_t index = -1;
        if (step.endsWith(u']')) {
            // Only the first bracket pair counts: "a[1][2]" takes index 1.
            const qsizetype bracket = step.indexOf(u'[');
            name = bracket < 0 ? step : step.left(bracket);
            index = NumberText::valInt(step.mid(bracket + 1, step.size() - bracket - 2));
        }
        // An empty name, as in "a..b" or "[0]", selects nothing.
        if (name.isEmpty())
            return JSONvalue();

        JSONvalue selection = selectByName(name, current);
        // With no brackets the index stays -1 and an array is kept whole. An index on a value that
        // is not an array is passed over and the value kept.
        if (const auto array = selection.array(); array && index != -1)
            selection = array->item(index);
        else if (selection.isNothing())
            return JSONvalue();
        // The last step returns its selection as it is, which may be an array or an object.
        if (rest.isEmpty())
            return selection;
        current = std::move(selection);
        path = rest;
    }
}

QString JSONqv::JSONgetString(QStringView path, const JSONvalue& value)
{
    const JSONvalue selection = JSONget(path, value);
    switch (selection.kind()) {
    case JSONvalue::Kind::Text:
        return selection.text();
    case JSONvalue::Kind::Integer:
        // Integers pass through double so that they share the real numbers' text form.
        return NumberText::toText(static_cast<double>(selection.toInteger()));
    case JSONvalue::Kind::Real:
        return NumberText::toText(selection.toReal());
    // Any other kind, such as nothing, arrays or objects, gives an empty string.
    default:
        return QString();
    }
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "numerics/SliceMethod.h"

#include "foundation/AppServices.h"

namespace {

struct Named
{
    const char16_t* name;
    SliceMethod method;
};

// Both "pinwheel" and "pinwheelAvg" map to Pinwheel. name() returns the first entry that matches,
// so Pinwheel is named "pinwheel", while names() lists all seven spellings in table order.
constexpr Named kNames[] = {
    {u"halfAverage", SliceMethod::HalfAverage}, {u"extremes", SliceMethod::Extremes},
    {u"centerPatch", SliceMethod::CenterPatch}, {u"closest", SliceMethod::Closest},
    {u"quads", SliceMethod::Quads},             {u"pinwheel", SliceMethod::Pinwheel},
    {u"pinwheelAvg", SliceMethod::Pinwheel},
};

} // namespace

const QStringList& SliceMethods::names()
{
    // The list is built once, on the first call, and the same object is returned afterwards.
    static const QStringList list = [] {
        QStringList l;
        for (const Named& n : kNames)
            l.append(QString::fromUtf16(n.name));
        return l;
    }();
    return list;
}

std::optional<SliceMethod> SliceMethods::parse(QStringView text, QString* error)
{
    for (const Named& n : kNames) {
        // The comparison ignores letter case, so "QUADS" gives Quads.
        if (text.compare(QStringView(n.name), Qt::CaseInsensitive) == 0)
            return n.method;
    }
    if (error)
        *error = QStringLiteral("Unknown gray-slice lookup method \"%1\".").arg(text.left(64));
    return std::nullopt;
}

QString SliceMethods::name(SliceMethod method)
{
    for (const Named& n : kNames) {
        if (n.method == method)
            return QString::fromUtf16(n.name);
    }
    // Every enumerator has an entry in the table, so this fallback is reached only by a value that
    // is not one of them.
    return QStringLiteral("pinwheel");
}

SliceMethod SliceMethods::applicationDefault()
{
    return AppServices::part(&AppServices::sliceMethod);
}

void SliceMethods::setApplicationDefault(SliceMethod method)
{
    AppServices::change([method](AppServices& s) { s.sliceMethod = method; });
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/cJSONobject.h"

#include "foundation/JSONqv.h"
#include "foundation/NumberText.h"

cJSONobject::cJSONobject(const QString& text)
{
    // An empty text is not parsed, so the root keeps its default value, the "nothing" the header
    // describes.
    if (!text.isEmpty())
        JSONroot = JSONqv::parse(text);
}

cJSONobject::cJSONobject(QByteArrayView utf8)
{
    if (!utf8.isEmpty())
        JSONroot = JSONqv::parse(utf8);
}

QString cJSONobject::asString() const
{
    return JSONqv::toString(JSONroot);
}

QString cJSONobject::getString(QStringView path) const
{
    return JSONqv::JSONgetString(path, JSONroot);
}

std::int32_t cJSONobject::getInteger(QStringView path) const
{
    // The number is read from the value's text form, not from the value itself.
    return NumberText::valInt(getString(path));
}

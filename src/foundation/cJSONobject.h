// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/JSONvalue.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>

// One parsed JSON document with path queries on its root (JSONqv::JSONget).
//
// Thread contract: queries change nothing; a document that nobody changes may
// be queried from several threads at once.
class cJSONobject
{
public:
    cJSONobject() = default;
    // An empty text leaves the root nothing.
    explicit cJSONobject(const QString& text);
    explicit cJSONobject(QByteArrayView utf8);

    // The root: a dictionary for an object text, a cJSONarray for an array
    // text, a plain value for a scalar, nothing for an empty or unreadable
    // text.
    JSONvalue JSONroot;

    // The JSON text of the root ("null" without a root).
    QString asString() const;
    // The selected value as text (JSONqv::JSONgetString).
    QString getString(QStringView path) const;
    // The number at the start of getString(path), its fraction dropped; 0 when
    // there is none. Beyond 32 bits it clamps.
    std::int32_t getInteger(QStringView path) const;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/JSONvalue.h"

#include <QString>

#include <cstdint>
#include <vector>

// An ordered list of JSON values, indexed from 0.
//
// Thread contract: as JSONvalue.
class cJSONarray
{
public:
    void Append(JSONvalue value) { mElements.push_back(std::move(value)); }
    std::int32_t Count() const { return static_cast<std::int32_t>(mElements.size()); }
    // index 0 to Count(); the elements from there on move up one place.
    // Throws std::out_of_range for another index.
    void Insert(std::int32_t index, JSONvalue value);
    // The element at the index; nothing outside 0 to Count() - 1.
    JSONvalue item(std::int32_t index) const;
    // index 0 to Count() - 1; throws std::out_of_range for another index.
    void Remove(std::int32_t index);
    // Always "Hey!": the JSON text of an array comes from JSONqv::toString.
    QString stringValue() const { return QStringLiteral("Hey!"); }

    void reserve(std::int32_t n) { mElements.reserve(static_cast<std::size_t>(n)); }

private:
    std::vector<JSONvalue> mElements;
};

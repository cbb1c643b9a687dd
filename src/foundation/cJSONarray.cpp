// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/cJSONarray.h"

#include <stdexcept>

// The index may equal Count(), which appends at the end; any index outside 0..Count() throws
// std::out_of_range.
void cJSONarray::Insert(std::int32_t index, JSONvalue value)
{
    if (index < 0 || index > Count())
        throw std::out_of_range("cJSONarray::Insert: index out of range");
    mElements.insert(mElements.begin() + index, std::move(value));
}

// Unlike Insert and Remove, an out-of-range index does not throw but yields a default-constructed
// JSONvalue.
JSONvalue cJSONarray::item(std::int32_t index) const
{
    if (index < 0 || index >= Count())
        return JSONvalue();
    return mElements[static_cast<std::size_t>(index)];
}

void cJSONarray::Remove(std::int32_t index)
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("cJSONarray::Remove: index out of range");
    mElements.erase(mElements.begin() + index);
}

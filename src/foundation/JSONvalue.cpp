// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/JSONvalue.h"

#include "foundation/JSONdictionary.h"
#include "foundation/cJSONarray.h"

// A null pointer leaves the value Nothing, so a Dictionary value always holds a dictionary.
JSONvalue::JSONvalue(std::shared_ptr<JSONdictionary> dictionary)
{
    if (dictionary)
        m_value = std::move(dictionary);
}

// As with dictionaries, a null array leaves the value Nothing.
JSONvalue::JSONvalue(std::shared_ptr<cJSONarray> array)
{
    if (array)
        m_value = std::move(array);
}

bool JSONvalue::toBoolean() const
{
    const bool* b = std::get_if<bool>(&m_value);
    return b && *b;
}

std::int64_t JSONvalue::toInteger() const
{
    const std::int64_t* n = std::get_if<std::int64_t>(&m_value);
    return n ? *n : 0;
}

double JSONvalue::toReal() const
{
    const double* x = std::get_if<double>(&m_value);
    return x ? *x : 0.0;
}

const QString& JSONvalue::text() const
{
    // Static, so the reference returned for other kinds stays valid.
    static const QString empty;
    const QString* t = std::get_if<QString>(&m_value);
    return t ? *t : empty;
}

std::shared_ptr<JSONdictionary> JSONvalue::dictionary() const
{
    const auto* d = std::get_if<std::shared_ptr<JSONdictionary>>(&m_value);
    // Returns a new shared reference to the same dictionary, not a copy of it.
    return d ? *d : nullptr;
}

std::shared_ptr<cJSONarray> JSONvalue::array() const
{
    const auto* a = std::get_if<std::shared_ptr<cJSONarray>>(&m_value);
    return a ? *a : nullptr;
}

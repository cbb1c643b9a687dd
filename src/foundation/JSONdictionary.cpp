// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/JSONdictionary.h"

qsizetype JSONdictionary::indexOf(QStringView name) const
{
    // From 12 members on, lookups use the hash of case-folded names. Below that, a
    // case-insensitive linear scan is used and the hash stays empty.
    if (m_members.size() >= indexFrom)
        return m_index.value(name.toString().toCaseFolded(), -1);
    for (std::size_t i = 0; i < m_members.size(); ++i)
        if (QStringView(m_members[i].first).compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<qsizetype>(i);
    return -1;
}

JSONvalue JSONdictionary::value(QStringView name) const
{
    const qsizetype i = indexOf(name);
    return i < 0 ? JSONvalue() : m_members[static_cast<std::size_t>(i)].second;
}

void JSONdictionary::setValue(const QString& name, JSONvalue value)
{
    const qsizetype i = indexOf(name);
    // An existing member is updated in place and keeps its first-stored name and its position.
    if (i >= 0) {
        m_members[static_cast<std::size_t>(i)].second = std::move(value);
        return;
    }
    m_members.emplace_back(name, std::move(value));
    // Adding the 12th member builds the whole index at once. Each later member adds one entry, at
    // the last position.
    if (m_members.size() == indexFrom)
        rebuildIndex();
    else if (m_members.size() > indexFrom)
        m_index.insert(name.toCaseFolded(), count() - 1);
}

bool JSONdictionary::remove(QStringView name)
{
    const qsizetype i = indexOf(name);
    if (i < 0)
        return false;
    // Erasing shifts every later member down one position, so the stored indices are rebuilt in
    // full, or cleared if fewer than 12 members remain.
    m_members.erase(m_members.begin() + i);
    rebuildIndex();
    return true;
}

void JSONdictionary::rebuildIndex()
{
    m_index.clear();
    if (m_members.size() < indexFrom)
        return;
    m_index.reserve(count());
    for (std::size_t i = 0; i < m_members.size(); ++i)
        m_index.insert(m_members[i].first.toCaseFolded(), static_cast<qsizetype>(i));
}

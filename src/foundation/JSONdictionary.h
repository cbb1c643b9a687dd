// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/JSONvalue.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <utility>
#include <vector>

// The members of a JSON object. Names ignore letter case, as every name in
// the program does: setting a name that differs from a member's only in case
// replaces that member's value, and the member keeps the name it was first
// stored with. Members keep the order in which their names were first stored;
// the writer writes them, and path queries take the "first member", in that
// order.
//
// Thread contract: as JSONvalue.
class JSONdictionary
{
public:
    qsizetype count() const { return static_cast<qsizetype>(m_members.size()); }
    bool hasKey(QStringView name) const { return indexOf(name) >= 0; }
    // The member's value; nothing when there is no such member.
    JSONvalue value(QStringView name) const;
    void setValue(const QString& name, JSONvalue value);
    // False when there was no such member.
    bool remove(QStringView name);

    // Members by position, 0 to count() - 1.
    const QString& keyAt(qsizetype i) const { return m_members.at(static_cast<std::size_t>(i)).first; }
    const JSONvalue& valueAt(qsizetype i) const { return m_members.at(static_cast<std::size_t>(i)).second; }

    qsizetype indexOf(QStringView name) const;

private:
    // Small objects are searched directly; larger ones keep an index by the
    // case-folded name, so a large object reads in linear time.
    static constexpr std::size_t indexFrom = 12;

    void rebuildIndex();

    std::vector<std::pair<QString, JSONvalue>> m_members;
    QHash<QString, qsizetype> m_index;
};

// SPDX-License-Identifier: GPL-3.0-or-later
// Opens arbitrary bytes as a session container. Whatever opens must walk,
// rebuild into an archive and open again to the same tree, less the items
// that could not be read (which are named, and not written).
#include "FuzzSupport.h"
#include "foundation/SessionContainer.h"
#include "foundation/SessionContainerItem.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

// Both trees hold the same names, kinds and contents in the same order,
// but for the damaged items of the first, which the second lacks.
int compare(const SessionContainerItem& a, const SessionContainerItem& b, int depth)
{
    check(depth < 64);
    check(a.name() == b.name());
    check(a.isFolder() == b.isFolder());
    check(!b.isDamaged());
    if (!a.isFolder()) {
        QByteArray x, y;
        check(a.read(x) && b.read(y) && x == y);
        return 0;
    }
    const QList<SessionContainerItem> all = a.children();
    check(a.count() == all.size());
    if (!all.isEmpty())
        check(a.firstItem().name() == all.first().name());
    QList<SessionContainerItem> left;
    int damaged = 0;
    for (const SessionContainerItem& item : all) {
        check(a.child(item.name()).exists());
        if (item.isDamaged()) {
            QByteArray x;
            check(!item.read(x));
            ++damaged;
        } else {
            left.append(item);
        }
    }
    const QList<SessionContainerItem> right = b.children();
    check(left.size() == right.size());
    for (qsizetype i = 0; i < left.size(); ++i)
        damaged += compare(left.at(i), right.at(i), depth + 1);
    return damaged;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const SessionContainer::Limits limits = fuzzContainerLimits();
    if (size > static_cast<std::size_t>(limits.maxFileBytes) + 1)
        return 0;
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    auto container = SessionContainer::openBytes(bytes, &error, nullptr, limits);
    if (!container) {
        check(error == SessionContainer::openFailureMessage());
        return 0;
    }
    const QByteArray rebuilt = container->toBytes();
    check(!rebuilt.isEmpty());
    auto again = SessionContainer::openBytes(rebuilt, nullptr, nullptr, limits);
    check(again != nullptr);
    check(again->damagedEntries().isEmpty());
    const int damaged = compare(container->root(), again->root(), 0);
    // Each damaged item is named, with whatever was not taken into the tree.
    check(container->damagedEntries().size() >= damaged);
    return 0;
}

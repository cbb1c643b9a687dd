// SPDX-License-Identifier: GPL-3.0-or-later
// Opens arbitrary bytes as a session container. Whatever opens must walk,
// rebuild into an archive and open again to the same tree.
#include "FuzzSupport.h"
#include "foundation/SessionContainer.h"
#include "foundation/SessionContainerItem.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

// Both trees hold the same names, kinds and contents in the same order.
void compare(const SessionContainerItem& a, const SessionContainerItem& b, int depth)
{
    check(depth < 64);
    check(a.name() == b.name());
    check(a.isFolder() == b.isFolder());
    if (!a.isFolder()) {
        QByteArray x, y;
        check(a.read(x) && b.read(y) && x == y);
        return;
    }
    const QList<SessionContainerItem> left = a.children();
    const QList<SessionContainerItem> right = b.children();
    check(left.size() == right.size());
    check(a.count() == left.size());
    if (!left.isEmpty())
        check(a.firstItem().name() == left.first().name());
    for (qsizetype i = 0; i < left.size(); ++i) {
        check(a.child(left.at(i).name()).exists());
        compare(left.at(i), right.at(i), depth + 1);
    }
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
    compare(container->root(), again->root(), 0);
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The settings reader on arbitrary bytes: the store read must write out as
// text that reads back to the same store, and every typed getter must cope
// with whatever text the keys hold.
#include "foundation/PrefFile.h"
#include "foundation/REALEasyPrefs.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

class MemoryItem final : public TextItem
{
public:
    explicit MemoryItem(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    QString name() const override { return QStringLiteral("prefsFile"); }
    bool exists() const override { return true; }
    bool read(QByteArray& bytes, QString*) const override
    {
        bytes = m_bytes;
        return true;
    }
    bool write(const QByteArray& bytes, QString*) override
    {
        m_bytes = bytes;
        return true;
    }

private:
    QByteArray m_bytes;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    cPrefFile store;
    store.readText(bytes);
    cPrefFile again;
    again.readText(store.toText());
    if (!(again == store)) {
        std::fprintf(stderr, "written settings do not read back\n");
        std::abort();
    }

    using namespace REALEasyPrefs;
    ScopedDocumentPrefs scope(ScopedDocumentPrefs::Mode::Loading, std::make_shared<MemoryItem>(bytes));
    for (const QString& name : store.prefNames()) {
        (void)GetPrefBoolean(name, true);
        (void)GetPrefNumber(name, 1);
        (void)GetPrefDouble(name, 0.5);
        (void)GetPrefColor(name, RGBColor{1, 2, 3});
        (void)GetPrefDate(name, QDateTime());
        (void)GetPrefFolderItem(name, QString());
        WindowBounds bounds{1, 2, 3, 4};
        GetPrefWindow(name, bounds);
    }
    scope.close();
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "color/ResourceTexts.h"

#include "foundation/Log.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

// Registers the tables compiled into the model library. Referring to the
// registration function here also keeps the static library's linker from
// leaving the data out of a program that never names it.
static void registerModelResources()
{
    Q_INIT_RESOURCE(tonvale_resources);
}

namespace {

// Larger than any table the program ships; protects against a wrong file.
constexpr qint64 kMaxResourceSize = 16 * 1024 * 1024;
// Texts up to this size are kept for the run (curves asked for again and
// again); larger ones (the colour standards, parsed once by their registry)
// are read again when asked, rather than held for nothing.
constexpr qint64 kMaxKeptSize = 64 * 1024;

struct Store
{
    QMutex mutex;
    QString root = QStringLiteral(":/");
    QHash<QString, std::optional<QByteArray>> texts;
    QHash<QString, QString> problems; // name -> text, first report only
    QStringList order;
};

Store& store()
{
    static Store s = [] {
        registerModelResources();
        return Store();
    }();
    return s;
}

void recordProblem(Store& s, const QString& name, const QString& text)
{
    if (s.problems.contains(name))
        return;
    s.problems.insert(name, text);
    s.order.append(name);
    App::debugLog(text);
}

} // namespace

void ResourceTexts::registerBuiltIn()
{
    store();
}

std::optional<QByteArray> ResourceTexts::bytes(const QString& name)
{
    Store& s = store();
    QMutexLocker lock(&s.mutex);
    if (auto it = s.texts.constFind(name); it != s.texts.constEnd())
        return *it;
    QFile file(s.root + name);
    std::optional<QByteArray> result;
    if (!file.open(QIODevice::ReadOnly)) {
        recordProblem(s, name, QStringLiteral("Built-in resource \"%1\" is missing").arg(name));
    } else if (file.size() > kMaxResourceSize) {
        recordProblem(s, name, QStringLiteral("Built-in resource \"%1\" is too large").arg(name));
    } else {
        result = file.readAll();
        if (result->size() > kMaxKeptSize)
            return result;
    }
    s.texts.insert(name, result);
    return result;
}

void ResourceTexts::reportMalformed(const QString& name, const QString& detail)
{
    Store& s = store();
    QMutexLocker lock(&s.mutex);
    s.texts.insert(name, std::nullopt);
    recordProblem(s, name, QStringLiteral("Built-in resource \"%1\" is malformed: %2").arg(name, detail));
}

void ResourceTexts::reportProblem(const QString& name, const QString& text)
{
    Store& s = store();
    QMutexLocker lock(&s.mutex);
    recordProblem(s, name, text);
}

QStringList ResourceTexts::problems()
{
    Store& s = store();
    QMutexLocker lock(&s.mutex);
    QStringList out;
    for (const QString& name : s.order)
        out.append(s.problems.value(name));
    return out;
}

void ResourceTexts::setRoot(const QString& root)
{
    Store& s = store();
    QMutexLocker lock(&s.mutex);
    s.root = root.isEmpty() ? QStringLiteral(":/") : (root.endsWith(u'/') ? root : root + u'/');
    s.texts.clear();
    s.problems.clear();
    s.order.clear();
}

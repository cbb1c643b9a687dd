// SPDX-License-Identifier: GPL-3.0-or-later
#include "measurement/SinglaneExtraction.h"

#include "color/ResourceTexts.h"
#include "measurement/QVcolorList.h"

#include <QFile>

namespace {

// Optional definitions: no public data exists for them, so their absence is
// normal and not reported.
bool optionalDefinition(const QString& name)
{
    return name == u"targ_VL2052Fv";
}

// The extraction of a definition from the source, when it is complete.
std::shared_ptr<QVcolorList> complete(QVcolorList& source, const QString& name)
{
    const std::shared_ptr<QVcolorList> definition = cSinglaneExtraction::targetDefinition(name);
    if (!definition || definition->colorCount0() < 0)
        return nullptr;
    std::shared_ptr<QVcolorList> part = source.extractUsingUPC(definition.get());
    if (!part || part->colorCount0() != definition->colorCount0())
        return nullptr;
    return part;
}

} // namespace

std::shared_ptr<QVcolorList> cSinglaneExtraction::targetDefinition(const QString& name)
{
    const QString file = name + QStringLiteral(".txt");
    if (optionalDefinition(name) && !QFile::exists(QStringLiteral(":/") + file))
        return nullptr;
    const std::optional<QByteArray> text = ResourceTexts::bytes(file);
    if (!text)
        return nullptr;
    auto list = std::make_shared<QVcolorList>();
    QString error;
    if (!list->readText(*text, file, &error)) {
        ResourceTexts::reportMalformed(file, error);
        return nullptr;
    }
    return list;
}

const QStringList& cSinglaneExtraction::p2pDefinitions()
{
    static const QStringList names{QStringLiteral("targ_P2P25"), QStringLiteral("targ_P2P23"),
                                   QStringLiteral("targ_P2P51")};
    return names;
}

QString cSinglaneExtraction::matchingP2PLayout(QVcolorList& list)
{
    for (const QString& p2p : p2pDefinitions())
        if (complete(list, p2p))
            return p2p.mid(5);
    return QString();
}

cSinglaneExtraction::cSinglaneExtraction(QVcolorList& source)
{
    if (std::shared_ptr<QVcolorList> it8 = complete(source, QStringLiteral("targ_IT874"))) {
        extractedProfTarg = std::move(it8);
        profTargName = QStringLiteral("IT8.7/4");
    }
    for (const QString& p2p : p2pDefinitions()) {
        extractedP2P = complete(source, p2p);
        if (extractedP2P) {
            p2pName = p2p.mid(5);
            break;
        }
    }
    // VL2052F last, so that it wins when both profiling targets are complete.
    if (std::shared_ptr<QVcolorList> vl = complete(source, QStringLiteral("targ_VL2052Fv"))) {
        extractedProfTarg = std::move(vl);
        profTargName = QStringLiteral("VL2052F");
    }
}

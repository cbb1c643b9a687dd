// SPDX-License-Identifier: GPL-3.0-or-later
#include "measurement/SinglaneExtraction.h"

#include "color/ColorDefRecord.h"
#include "color/ResourceTexts.h"
#include "foundation/AppServices.h"
#include "measurement/QVcolorList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString kVL2052Definition = QStringLiteral("targ_VL2052Fv");

// Definitions the program does not ship (no public data exists for them):
// taken from the build when it carries one, else from the user's folders.
bool optionalDefinition(const QString& name)
{
    return name == kVL2052Definition;
}

// The first file of that name in the user's definition folders. One that
// cannot serve gives nothing, and the reason (naming the file) in *problem.
std::shared_ptr<QVcolorList> userDefinition(const QString& file, QString* problem)
{
    for (const QString& folder : cSinglaneExtraction::userDefinitionFolders()) {
        const QString path = QDir(folder).filePath(file);
        if (!QFileInfo::exists(path))
            continue;
        auto list = std::make_shared<QVcolorList>();
        QString why;
        if (list->readFile(path, &why)) {
            // Without device values every patch would carry the code of
            // paper, and any data set with a paper patch would pass for the
            // target.
            if (list->colorCount0() < 0)
                why = QStringLiteral("it lists no patches.");
            else if (list->myCDR->sourceSpace.compare(u"CMYK", Qt::CaseInsensitive) != 0)
                why = QStringLiteral(
                    "it gives no CMYK device values (CMYK_C, CMYK_M, CMYK_Y, CMYK_K) for its patches.");
            else
                return list;
        }
        if (problem)
            *problem = QStringLiteral("The target definition \"%1\" cannot be used, so that target is not looked "
                                      "for in measurement files: %2")
                           .arg(QDir::toNativeSeparators(path), why);
        return nullptr;
    }
    return nullptr;
}

// The extraction of a definition from the source, when it is complete.
std::shared_ptr<QVcolorList> complete(QVcolorList& source, const QString& name, QString* problem = nullptr)
{
    const std::shared_ptr<QVcolorList> definition = cSinglaneExtraction::targetDefinition(name, problem);
    if (!definition || definition->colorCount0() < 0)
        return nullptr;
    std::shared_ptr<QVcolorList> part = source.extractUsingUPC(definition.get());
    if (!part || part->colorCount0() != definition->colorCount0())
        return nullptr;
    return part;
}

} // namespace

QStringList cSinglaneExtraction::userDefinitionFolders()
{
    if (std::optional<QStringList> set = AppServices::part(&AppServices::targetDefinitionFolders))
        return *set;
    QStringList folders;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!data.isEmpty())
        folders.append(data + QStringLiteral("/Target Definitions"));
    if (QCoreApplication::instance())
        folders.append(QCoreApplication::applicationDirPath() + QStringLiteral("/Target Definitions"));
    return folders;
}

std::shared_ptr<QVcolorList> cSinglaneExtraction::targetDefinition(const QString& name, QString* problem)
{
    const QString file = name + QStringLiteral(".txt");
    if (optionalDefinition(name) && !QFile::exists(QStringLiteral(":/") + file))
        return userDefinition(file, problem);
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
        profTargIT8 = true;
    }
    for (const QString& p2p : p2pDefinitions()) {
        extractedP2P = complete(source, p2p);
        if (extractedP2P) {
            p2pName = p2p.mid(5);
            break;
        }
    }
    // VL2052F last, so that it wins when both profiling targets are complete.
    if (std::shared_ptr<QVcolorList> vl = complete(source, kVL2052Definition, &definitionProblem)) {
        extractedProfTarg = std::move(vl);
        profTargName = QStringLiteral("VL2052F");
        profTargVL2052 = true;
    }
}

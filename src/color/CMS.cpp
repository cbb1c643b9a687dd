// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#include "color/CMS.h"

#include "color/ColorListReader.h"
#include "compare/CompToolDatum.h"
#include "color/Curve.h"
#include "color/Illuminant.h"
#include "color/QVcolor.h"
#include "color/ResourceTexts.h"
#include "foundation/Log.h"
#include "foundation/StringWorks.h"
#include "measurement/QVcolorList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

struct BuiltInStandard
{
    const char16_t* name;
    const char16_t* resource;
};

// The reference printing conditions shipped with the program, in menu order.
constexpr BuiltInStandard kBuiltInStandards[] = {
    {u"Commercial (GRACoL2006 coated1)", u"GRACoL1plus_JSON.txt"},
    {u"SWOP (2006 Coated 3)", u"SWOP3plus_JSON.txt"},
    {u"SWOP (2006 Coated 5)", u"SWOP5plus_JSON.txt"},
    {u"FOGRA51 (PSO Coated v3)", u"FOGRA51_JSON.txt"},
};

const QString kIlluminantResource = QStringLiteral("kTXTIlluminantCurves.txt");
const QString kReaderName = QStringLiteral("colour-list reader");

// The colour lists of built-in data need the measurement reader; say once
// when it is not there.
iColorListReader* readerFor(const QString& what)
{
    iColorListReader* reader = iColorListReader::current();
    if (!reader)
        ResourceTexts::reportProblem(
            kReaderName, QStringLiteral("No colour-list reader is installed; %1 not loaded").arg(what));
    return reader;
}

std::shared_ptr<cCurve> tableCurve(QStringView name)
{
    return std::make_shared<cCurve>(name);
}

} // namespace

cCMS::cCMS() = default;
cCMS::~cCMS() = default;

void cCMS::setColorStandardsFolders(const QStringList& folders)
{
    std::lock_guard lock(m_mutex);
    m_folders = folders;
    m_foldersSet = true;
}

QStringList cCMS::colorStandardsFolders() const
{
    std::lock_guard lock(m_mutex);
    if (m_foldersSet)
        return m_folders;
    QStringList folders;
    if (QCoreApplication::instance())
        folders.append(QCoreApplication::applicationDirPath() + QStringLiteral("/Color Standards"));
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!data.isEmpty())
        folders.append(data + QStringLiteral("/Color Standards"));
    return folders;
}

// --- illuminants -------------------------------------------------------------------

void cCMS::setup()
{
    std::call_once(m_setupOnce, [this] {
        std::vector<std::shared_ptr<cIlluminant>> list{std::make_shared<cIlluminant>()};
        const std::optional<QByteArray> text = ResourceTexts::bytes(kIlluminantResource);
        iColorListReader* reader = text ? readerFor(QStringLiteral("the named illuminants are")) : nullptr;
        if (reader) {
            QString error;
            const std::shared_ptr<QVcolorList> rows =
                reader->readMeasurementText(*text, kIlluminantResource, &error);
            std::size_t added = 0;
            for (int i = 0; rows && i <= rows->colorCount0(); ++i) {
                const std::shared_ptr<QVcolor> patch = rows->colorN(i);
                if (!patch || !patch->spec)
                    continue;
                auto illuminant = std::make_shared<cIlluminant>();
                illuminant->setCurve(patch->spec);
                illuminant->name = patch->name;
                list.push_back(std::move(illuminant));
                ++added;
            }
            if (added == 0)
                ResourceTexts::reportMalformed(kIlluminantResource,
                                               error.isEmpty() ? QStringLiteral("no row with spectral data")
                                                               : error);
        }
        std::lock_guard lock(m_mutex);
        m_illuminants = std::move(list);
    });
}

std::vector<std::shared_ptr<cIlluminant>> cCMS::illuminants() const
{
    std::lock_guard lock(m_mutex);
    return m_illuminants;
}

std::shared_ptr<cIlluminant> cCMS::D50illuminant() const
{
    return std::make_shared<cIlluminant>();
}

std::shared_ptr<cIlluminant> cCMS::openIlluminantFile(const QString& path) const
{
    if (path.isEmpty())
        return nullptr;
    iColorListReader* reader = iColorListReader::current();
    if (!reader)
        return nullptr;
    QString error;
    const std::shared_ptr<QVcolorList> rows = reader->readMeasurementFile(path, &error);
    if (!rows || rows->colorCount0() < 0)
        return nullptr;
    const std::shared_ptr<QVcolor> first = rows->colorN(0);
    if (!first || !first->spec)
        return nullptr;
    auto illuminant = std::make_shared<cIlluminant>();
    illuminant->setCurve(first->spec);
    illuminant->name = first->name.isEmpty() ? QFileInfo(path).fileName() : first->name;
    return illuminant;
}

// --- standards -----------------------------------------------------------------------

const cCMS::StandardList& cCMS::colorStandards()
{
    std::call_once(m_colStdsOnce, [this] {
        StandardList list;
        for (const BuiltInStandard& s : kBuiltInStandards) {
            const QString resource = QString::fromUtf16(s.resource);
            const std::optional<QByteArray> text = ResourceTexts::bytes(resource);
            if (!text)
                continue;
            iColorListReader* reader = readerFor(QStringLiteral("the built-in colour standards are"));
            if (!reader)
                break;
            QString error;
            std::shared_ptr<QVcolorList> colors = reader->readJSON(*text, &error);
            if (!colors || colors->colorCount0() < 0) {
                ResourceTexts::reportMalformed(resource,
                                               error.isEmpty() ? QStringLiteral("no colours") : error);
                continue;
            }
            auto entry = std::make_shared<cCompToolDatum>();
            entry->name = QString::fromUtf16(s.name);
            entry->colorList = std::move(colors);
            list.push_back(std::move(entry));
        }
        getColorStdsFiles(list);
        m_colStds = std::move(list);
    });
    return m_colStds;
}

void cCMS::getColorStdsFiles(StandardList& into) const
{
    for (const QString& folder : colorStandardsFolders()) {
        const QDir dir(folder);
        if (!dir.exists())
            continue;
        const QFileInfoList entries = dir.entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries) {
            if (entry.fileName().startsWith(u'.'))
                continue;
            // A symbolic link stands for the item it points to.
            const QFileInfo item = entry.isSymLink() ? QFileInfo(entry.symLinkTarget()) : entry;
            if (!item.exists()) {
                App::debugLog(QStringLiteral("Color standard \"%1\" points to a missing item; skipped")
                                  .arg(entry.absoluteFilePath()));
                continue;
            }
            auto standard = std::make_shared<cCompToolDatum>();
            standard->name = StringWorks::stripSuffix(item.fileName());
            if (standard->name.isEmpty())
                standard->name = item.fileName();
            standard->fileSpec = item.absoluteFilePath();
            into.push_back(std::move(standard));
        }
    }
}

const cCMS::StandardList& cCMS::TVIStandards()
{
    std::call_once(m_tviOnce, [this] {
        StandardList list;
        for (const QChar letter : QStringLiteral("ABCDEF")) {
            auto entry = std::make_shared<cCompToolDatum>();
            entry->name = QStringLiteral("ISO_") + letter;
            entry->curve = std::make_shared<cCurve>();
            entry->curve->name = entry->name;
            if (entry->curve->loadISOTVICurve(QStringView(&letter, 1)))
                entry->curve->prepare();
            list.push_back(std::move(entry));
        }
        m_TVIStds = std::move(list);
    });
    return m_TVIStds;
}

// --- shared curves ---------------------------------------------------------------------

std::shared_ptr<cCurve> cCMS::D50curve()
{
    std::call_once(m_d50Once, [this] { m_D50 = tableCurve(u"D50"); });
    return m_D50;
}

std::shared_ptr<cCurve> cCMS::D65curve()
{
    std::call_once(m_d65Once, [this] { m_D65 = tableCurve(u"D65"); });
    return m_D65;
}

void cCMS::makeObservers2()
{
    std::call_once(m_obs2Once, [this] {
        m_twoX = tableCurve(u"2x");
        m_twoY = tableCurve(u"2y");
        m_twoZ = tableCurve(u"2z");
    });
}

void cCMS::makeObservers10()
{
    std::call_once(m_obs10Once, [this] {
        m_tenX = tableCurve(u"10x");
        m_tenY = tableCurve(u"10y");
        m_tenZ = tableCurve(u"10z");
    });
}

void cCMS::makeWeightings()
{
    std::call_once(m_weightOnce, [this] {
        m_weightX = tableCurve(u"weighted10x");
        m_weightY = tableCurve(u"weighted10y");
        m_weightZ = tableCurve(u"weighted10z");
    });
}

void cCMS::makeStatusT()
{
    std::call_once(m_statusTOnce, [this] {
        m_statusTRed = std::make_shared<cCurve>();
        m_statusTRed->loadStatusT(1);
        m_statusTGreen = std::make_shared<cCurve>();
        m_statusTGreen->loadStatusT(2);
        m_statusTBlue = std::make_shared<cCurve>();
        m_statusTBlue->loadStatusT(3);
    });
}

std::shared_ptr<cCurve> cCMS::stdObs2x()
{
    makeObservers2();
    return m_twoX;
}
std::shared_ptr<cCurve> cCMS::stdObs2y()
{
    makeObservers2();
    return m_twoY;
}
std::shared_ptr<cCurve> cCMS::stdObs2z()
{
    makeObservers2();
    return m_twoZ;
}
std::shared_ptr<cCurve> cCMS::stdObs10x()
{
    makeObservers10();
    return m_tenX;
}
std::shared_ptr<cCurve> cCMS::stdObs10y()
{
    makeObservers10();
    return m_tenY;
}
std::shared_ptr<cCurve> cCMS::stdObs10z()
{
    makeObservers10();
    return m_tenZ;
}
std::shared_ptr<cCurve> cCMS::weighting10X()
{
    makeWeightings();
    return m_weightX;
}
std::shared_ptr<cCurve> cCMS::weighting10Y()
{
    makeWeightings();
    return m_weightY;
}
std::shared_ptr<cCurve> cCMS::weighting10Z()
{
    makeWeightings();
    return m_weightZ;
}
std::shared_ptr<cCurve> cCMS::statusT_RedFilter()
{
    makeStatusT();
    return m_statusTRed;
}
std::shared_ptr<cCurve> cCMS::statusT_GreenFilter()
{
    makeStatusT();
    return m_statusTGreen;
}
std::shared_ptr<cCurve> cCMS::statusT_BlueFilter()
{
    makeStatusT();
    return m_statusTBlue;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "compare/ColorStandardsRegistry.h"

#include "color/Curve.h"
#include "color/Illuminant.h"
#include "color/QVcolor.h"
#include "color/ResourceTexts.h"
#include "compare/CompToolDatum.h"
#include "foundation/AppServices.h"
#include "foundation/StringWorks.h"
#include "measurement/QVcolorList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// The menu name and the resource file of one built-in standard, both UTF-16 literals that
// colorStandards() turns into QStrings with QString::fromUtf16.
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

// The illuminant set read by setup(); the same name is given to the reader as the text's source
// and to reportMalformed.
const QString kIlluminantResource = QStringLiteral("kTXTIlluminantCurves.txt");

} // namespace

// An empty reader is kept empty: reader() then asks iColorListReader::current() on each use, so
// the fallback is looked up when a list is read, not fixed here.
ColorStandardsRegistry::ColorStandardsRegistry(std::shared_ptr<iColorListReader> reader)
    : m_reader(std::move(reader))
{
}

ColorStandardsRegistry::~ColorStandardsRegistry() = default;

// The built-in registry is a function-local static, made on the first call with the default
// reader; an installed AppServices registry is checked on every call and wins whenever present.
ColorStandardsRegistry& ColorStandardsRegistry::shared()
{
    static ColorStandardsRegistry builtIn;
    ColorStandardsRegistry* installed = AppServices::part(&AppServices::standards);
    return installed ? *installed : builtIn;
}

iColorListReader* ColorStandardsRegistry::reader() const
{
    return m_reader ? m_reader.get() : iColorListReader::current();
}

// m_foldersSet tells an explicit list from no setting, so an empty list set here means no folder
// is scanned rather than the defaults.
void ColorStandardsRegistry::setColorStandardsFolders(const QStringList& folders)
{
    std::lock_guard lock(m_mutex);
    m_folders = folders;
    m_foldersSet = true;
}

// The defaults are worked out anew on each call and never stored. The executable's folder needs a
// QCoreApplication, and an empty application data location is left out, so the result can hold
// zero, one or two folders.
QStringList ColorStandardsRegistry::colorStandardsFolders() const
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

void ColorStandardsRegistry::setup()
{
    // call_once runs the lambda once; callers arriving meanwhile wait for it. The list is built
    // without the lock and moved in under it at the end, so illuminants() sees either nothing or
    // the whole list.
    std::call_once(m_setupOnce, [this] {
        // The default (D50) illuminant is always first, so after setup the list has at least one
        // entry even when the resource is absent or unreadable.
        std::vector<std::shared_ptr<cIlluminant>> list{std::make_shared<cIlluminant>()};
        const std::optional<QByteArray> text = ResourceTexts::bytes(kIlluminantResource);
        if (text) {
            QString error;
            const std::shared_ptr<QVcolorList> rows =
                reader()->readMeasurementText(*text, kIlluminantResource, &error);
            std::size_t added = 0;
            // colorCount0() is the last zero-based index (-1 for an empty list), hence the <=; the
            // rows check guards a reader that returned nothing, and patches without a spectrum are
            // skipped.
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
            // Reported only when no row yielded an illuminant, with the reader's error when it
            // gave one; rows skipped beside good ones go unreported.
            if (added == 0)
                ResourceTexts::reportMalformed(kIlluminantResource,
                                               error.isEmpty() ? QStringLiteral("no row with spectral data")
                                                               : error);
        }
        std::lock_guard lock(m_mutex);
        m_illuminants = std::move(list);
    });
}

// Returns a copy of the vector whose pointers share the illuminants; it is empty until setup() has
// run.
std::vector<std::shared_ptr<cIlluminant>> ColorStandardsRegistry::illuminants() const
{
    std::lock_guard lock(m_mutex);
    return m_illuminants;
}

std::shared_ptr<cIlluminant> ColorStandardsRegistry::D50illuminant() const
{
    return std::make_shared<cIlluminant>();
}

// An empty path returns nullptr without calling the reader; the reader's error text is not passed
// on.
std::shared_ptr<cIlluminant> ColorStandardsRegistry::openIlluminantFile(const QString& path) const
{
    if (path.isEmpty())
        return nullptr;
    QString error;
    const std::shared_ptr<QVcolorList> rows = reader()->readMeasurementFile(path, &error);
    if (!rows || rows->colorCount0() < 0)
        return nullptr;
    const std::shared_ptr<QVcolor> first = rows->colorN(0);
    if (!first || !first->spec)
        return nullptr;
    auto illuminant = std::make_shared<cIlluminant>();
    illuminant->setCurve(first->spec);
    // A patch without a name takes the file's name, extension included.
    illuminant->name = first->name.isEmpty() ? QFileInfo(path).fileName() : first->name;
    return illuminant;
}

// --- standards -----------------------------------------------------------------------

const ColorStandardsRegistry::StandardList& ColorStandardsRegistry::colorStandards()
{
    // Built once under its own once flag; the folders are read at this moment, so
    // setColorStandardsFolders has effect only before the first call. m_colStds is assigned only
    // here, so the returned reference stays valid.
    std::call_once(m_colStdsOnce, [this] {
        StandardList list;
        for (const BuiltInStandard& s : kBuiltInStandards) {
            const QString resource = QString::fromUtf16(s.resource);
            const std::optional<QByteArray> text = ResourceTexts::bytes(resource);
            // A built-in resource that yields no text is skipped here without a report.
            if (!text)
                continue;
            QString error;
            std::shared_ptr<QVcolorList> colors = reader()->readJSON(*text, &error);
            // A list that is null or holds no colour is reported and left out, not kept as an
            // empty standard.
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
        // Folder items come after the built-in standards, in folder order.
        getColorStdsFiles(list);
        m_colStds = std::move(list);
    });
    return m_colStds;
}

void ColorStandardsRegistry::getColorStdsFiles(StandardList& into) const
{
    // Folders that do not exist are skipped. Entries are sorted by name and include directories
    // and hidden or system items; NoDotAndDotDot drops only "." and "..", so names beginning with
    // a dot are dropped by the check below.
    for (const QString& folder : colorStandardsFolders()) {
        const QDir dir(folder);
        if (!dir.exists())
            continue;
        const QFileInfoList entries = dir.entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries) {
            if (entry.fileName().startsWith(u'.'))
                continue;
            // A symbolic link stands for the item it points to. A link to
            // nothing stays listed under its own name, as a file that cannot
            // be read does: its first use says why, where skipping it would
            // take a standard the user put here off the list without a word.
            const QFileInfo target = entry.isSymLink() ? QFileInfo(entry.symLinkTarget()) : entry;
            // For a dangling link the target does not exist, so the link's own entry supplies the
            // name and path.
            const QFileInfo item = target.exists() ? target : entry;
            auto standard = std::make_shared<cCompToolDatum>();
            // When stripping the suffix leaves nothing, the whole file name is used instead.
            standard->name = StringWorks::stripSuffix(item.fileName());
            if (standard->name.isEmpty())
                standard->name = item.fileName();
            // Only the absolute path is kept; the file is read on first use, not here.
            standard->fileSpec = item.absoluteFilePath();
            standard->setServesAsStandard(true);
            into.push_back(std::move(standard));
        }
    }
}

const ColorStandardsRegistry::StandardList& ColorStandardsRegistry::TVIStandards()
{
    // All six entries are always made; a letter whose ISO curve fails to load keeps its name and
    // an unprepared curve, since prepare() runs only after a successful load.
    std::call_once(m_tviOnce, [this] {
        StandardList list;
        for (const QChar letter : QStringLiteral("ABCDEF")) {
            auto entry = std::make_shared<cCompToolDatum>();
            entry->name = QStringLiteral("ISO_") + letter;
            entry->curve = std::make_shared<cCurve>();
            entry->curve->name = entry->name;
            // The view covers the single letter, e.g. "A" for "ISO_A".
            if (entry->curve->loadISOTVICurve(QStringView(&letter, 1)))
                entry->curve->prepare();
            list.push_back(std::move(entry));
        }
        m_TVIStds = std::move(list);
    });
    return m_TVIStds;
}

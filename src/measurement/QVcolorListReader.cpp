// SPDX-License-Identifier: GPL-3.0-or-later
// Reading measurement text into a list: the file, the patches made from the
// parsed table, and the list-wide XYZ scale.
#include "measurement/QVcolorList.h"

#include "color/ColorDefRecord.h"
#include "color/Curve.h"
#include "color/DeviceColors.h"
#include "color/QVcolor.h"
#include "color/nColor.h"
#include "foundation/FileChecks.h"
#include "foundation/Numerics.h"
#include "foundation/ObjectArena.h"
#include "foundation/ProgressManager.h"
#include "measurement/MeasurementText.h"
#include "measurement/SharedListReading.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

bool fail(const QString& why, QString* error)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

bool QVcolorList::readFile(const QString& path, QString* error)
{
    ProgressManager::gProgressManager().sendUpdateString(QStringLiteral("Parsing color file"));
    const QString fileName = QFileInfo(path).fileName();
    // Before opening: open() on a pipe waits for a writer that may never come.
    if (const QString why = FileChecks::notARegularFile(path); !why.isEmpty())
        return fail(QStringLiteral("Error in Color Data File. The file \"%1\" %2.").arg(fileName, why), error);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return fail(
            QStringLiteral("Error in Color Data File. The file \"%1\" could not be opened.").arg(fileName),
            error);
    if (file.size() > MeasurementText::kMaxTextBytes)
        return fail(QStringLiteral("Error in Color Data File. The file \"%1\" is larger than %2 MB.")
                        .arg(fileName)
                        .arg(MeasurementText::kMaxTextBytes / (1024 * 1024)),
                    error);
    // In chunks, each read straight into the end of the text within the room
    // reserved for the file's size, so a large file is held once and never
    // copied; a file that grew since its size was taken grows the text as it
    // goes, up to the largest size allowed.
    QByteArray bytes;
    bytes.reserve(file.size());
    ObjectArena::adviseLargePages(bytes.data(), static_cast<std::size_t>(bytes.capacity()));
    while (bytes.size() <= MeasurementText::kMaxTextBytes) {
        const qsizetype held = bytes.size();
        const qsizetype room = bytes.capacity() - held;
        qint64 got = 0;
        if (room > 0) {
            bytes.resize(held + std::min<qsizetype>(room, 1024 * 1024));
            got = file.read(bytes.data() + held, bytes.size() - held);
            bytes.resize(held + std::max<qint64>(got, 0));
        } else {
            char probe[64 * 1024];
            got = file.read(probe, sizeof probe);
            if (got > 0)
                bytes.append(probe, got);
        }
        if (got <= 0)
            break;
    }
    if (file.error() != QFileDevice::NoError)
        return fail(QStringLiteral("Error in Color Data File. The file \"%1\" could not be read: %2")
                        .arg(fileName, file.errorString()),
                    error);
    QString why;
    const std::optional<MeasurementText::Table> table = MeasurementText::parse(bytes, &why, fileName);
    if (!table)
        return fail(why, error);
    // The table holds everything the patches need: the text can go before
    // they are made, so a large file is not held twice.
    bytes = QByteArray();
    takeTable(*table, fileName);
    return true;
}

bool QVcolorList::readText(QByteArrayView text, const QString& fileName, QString* error,
                           SharedListReading* shared)
{
    QString why;
    const std::optional<MeasurementText::Table> table = MeasurementText::parse(text, &why, fileName);
    if (!table)
        return fail(why, error);
    takeTable(*table, fileName, shared);
    return true;
}

void QVcolorList::takeTable(const MeasurementText::Table& table, const QString& fileName,
                            SharedListReading* shared)
{
    emptyList();
    name = fileName;
    rowLength = table.rowLength;
    if (!table.LGOROWLENGTH.isEmpty())
        LGOROWLENGTH = table.LGOROWLENGTH;
    if (table.monacoSource)
        monacoSource = true;
    // Spaces first, so that every new patch is made for them.
    if (!table.destSpace.isEmpty())
        myCDR->destSpace = table.destSpace;
    if (!table.sourceSpace.isEmpty())
        myCDR->sourceSpace = table.sourceSpace;

    using Cie = MeasurementText::Table::Cie;
    // The spectra stay where the table read them: one block that the
    // patches share, each patch its row.
    const auto stride = static_cast<std::size_t>(table.spectralStride);
    const std::shared_ptr<const MeasurementText::Table::Block<double>> spectra = table.spectra;
    reserveSlots(static_cast<int>(table.rows.size()));
    // The patches' objects (patch, device and CIE values) in one arena
    // rather than a heap block each: most of the time a large file took went
    // into fresh memory pages for those blocks.
    const std::size_t patchBytes = QVcolor::arenaBytes();
    std::optional<ObjectArena> own;
    ObjectArena& arena = shared ? shared->arena : own.emplace(table.rows.size() * patchBytes);
    // The text of a name field; with the lists read before, shared with the
    // same row's text when equal.
    const auto fieldText = [&](MeasurementText::Span span, std::vector<QString>* lastList, std::size_t r) {
        if (!lastList)
            return table.text(span);
        if (r < lastList->size() && table.textEquals(span, (*lastList)[r]))
            return (*lastList)[r];
        if (r >= lastList->size())
            lastList->resize(r + 1);
        return (*lastList)[r] = table.text(span);
    };
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const MeasurementText::Row& row = table.rows[r];
        const double* cie = table.cieValues(r);
        const double* device = table.deviceValues(r);
        arena.keepTogether(patchBytes);
        const std::shared_ptr<QVcolor> patch = arena.make<QVcolor>(myCDR, arena);
        append(patch);
        if (table.hasIdColumn)
            patch->sampleID = fieldText(row.id, shared ? &shared->ids : nullptr, r);
        if (table.hasNameColumn)
            patch->name = fieldText(row.name, shared ? &shared->names : nullptr, r);
        else if (table.hasIdColumn)
            patch->name = patch->sampleID;
        else
            patch->name = QStringLiteral("Sample_") + QString::number(r + 1);

        switch (table.cie) {
        case Cie::Spectral:
            patch->spec =
                PatchSpectrum(std::shared_ptr<const double>(spectra, spectra->data() + r * stride), stride);
            patch->defineCIEfromSpec();
            break;
        case Cie::XYZ:
            patch->dest->setX(cie[0]);
            patch->dest->setY(cie[1]);
            patch->dest->setZ(cie[2]);
            break;
        case Cie::Lab:
            patch->dest->loadLab(cie[0], cie[1], cie[2]);
            break;
        case Cie::LCH: {
            const double c = cie[1], h = Numerics::degreeAsRadian(cie[2]);
            patch->dest->loadLab(cie[0], c * std::cos(h), c * std::sin(h));
            break;
        }
        case Cie::None:
            break;
        }
        if (table.cie != Cie::None)
            patch->setupLabRef();
        for (int k = 0; k < table.deviceChannels; ++k)
            patch->setC(0, k + 1, device[k]);
        patch->calcRoughDisplayRGB();
    }
    if (table.namedXYZcolumns)
        normalizeXYZifRequired();
}

QString QVcolorList::Clean(QStringView line)
{
    const QByteArray bytes = line.toUtf8();
    MeasurementText::Tokens tokens;
    tokens.split(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    QString out;
    for (int n = 1; n <= tokens.count(); ++n) {
        if (n > 1)
            out += u'\t';
        const std::string_view f = tokens.field(n);
        out += QString::fromUtf8(f.data(), static_cast<qsizetype>(f.size()));
    }
    return out;
}

namespace {

// Measured values that are CIE values (device values have no XYZ to scale).
nColor* measuredCIE(const QVcolor& patch)
{
    if (!patch.dest || !patch.myCDR->destTypeIS(u"CIE"))
        return nullptr;
    return patch.dest.get();
}

} // namespace

void QVcolorList::normalizeXYZifRequired()
{
    bool percent = false;
    for (int i = 0; i <= m_count0 && !percent; ++i) {
        nColor* d = measuredCIE(*m_slots[static_cast<std::size_t>(i)]);
        if (d && (d->X() > 1.2 || d->Y() > 1.2 || d->Z() > 1.2))
            percent = true;
    }
    if (!percent)
        return;
    for (int i = 0; i <= m_count0; ++i) {
        const std::shared_ptr<QVcolor>& patch = m_slots[static_cast<std::size_t>(i)];
        if (nColor* d = measuredCIE(*patch)) {
            // Through the setters, so that L*a*b* follows the new XYZ.
            const double x = d->X(), y = d->Y(), z = d->Z();
            d->setX(x / 100.0);
            d->setY(y / 100.0);
            d->setZ(z / 100.0);
        }
        patch->calcRoughDisplayRGB();
    }
}

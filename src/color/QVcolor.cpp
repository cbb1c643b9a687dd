// SPDX-License-Identifier: GPL-3.0-or-later
#include "color/QVcolor.h"

#include "color/ColorDefRecord.h"
#include "color/Curve.h"
#include "color/DeviceColors.h"
#include "foundation/Log.h"
#include "foundation/ObjectArena.h"

namespace {

char16_t foldedAscii(char16_t c)
{
    // Only ASCII a to z are folded; any other code unit compares as it is.
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// "Lab " or "XYZ " in any letter case. Asked on every colour read, so it
// compares the four code units itself instead of a locale-aware comparison.
bool isCIEspace(const QString& space)
{
    // Length and the trailing space are checked first: "Lab" or "LabX" fail before any folding.
    if (space.size() != 4 || space[3] != u' ')
        return false;
    const char16_t c0 = foldedAscii(space[0].unicode());
    const char16_t c1 = foldedAscii(space[1].unicode());
    const char16_t c2 = foldedAscii(space[2].unicode());
    return (c0 == u'L' && c1 == u'A' && c2 == u'B') || (c0 == u'X' && c1 == u'Y' && c2 == u'Z');
}

template <class T> std::shared_ptr<nColor> made(ObjectArena* arena)
{
    return arena ? arena->make<T>() : std::make_shared<T>();
}

// The value class for a side with `channels` channels; nullptr for none.
std::shared_ptr<nColor> makeValue(int channels, ObjectArena* arena)
{
    // 1 to 3 channels get nColor3, 4 nColor4, 5 or 6 nColor6 and anything above nColor10; five
    // channels thus leave channel 6 unused.
    if (channels <= 0)
        return nullptr;
    if (channels <= 3)
        return made<nColor3>(arena);
    if (channels == 4)
        return made<nColor4>(arena);
    if (channels <= 6)
        return made<nColor6>(arena);
    return made<nColor10>(arena);
}

// Keeps an existing value whose class fits the channel count.
void fitValue(std::shared_ptr<nColor>& value, int channels, ObjectArena* arena = nullptr)
{
    if (channels <= 0)
        return;
    // The same class choice as makeValue, so a 5-channel record keeps an existing nColor6 with its
    // values instead of a fresh one.
    const int classChannels = channels <= 3 ? 3 : channels == 4 ? 4 : channels <= 6 ? 6 : 10;
    if (value && value->channelCount() == classChannels)
        return;
    value = makeValue(channels, arena);
}

std::shared_ptr<nColor> deepCopy(const std::shared_ptr<nColor>& value)
{
    return value ? std::shared_ptr<nColor>(value->clone()) : nullptr;
}

} // namespace

QVcolor::QVcolor() : myCDR(std::make_shared<cColorDefRecord>())
{
    App::debugLog(QStringLiteral("Unspecified color CDR"));
}

QVcolor::QVcolor(std::shared_ptr<cColorDefRecord> record) : myCDR(std::move(record))
{
    // A null record becomes a default one, so myCDR is never null after construction.
    if (!myCDR)
        myCDR = std::make_shared<cColorDefRecord>();
}

QVcolor::QVcolor(std::shared_ptr<cColorDefRecord> record, ObjectArena& arena) : myCDR(std::move(record))
{
    if (!myCDR)
        myCDR = std::make_shared<cColorDefRecord>();
    fitValue(source, myCDR->sourceChannelNum(), &arena);
    fitValue(dest, myCDR->destChannelNum(), &arena);
    if (isCIEspace(myCDR->destSpace))
        LabRef = dest;
}

std::size_t QVcolor::arenaBytes()
{
    // Both values are sized as nColor10, the largest class makeValue picks, so this bounds every
    // channel count.
    return sizeof(QVcolor) + 2 * sizeof(nColor10) + 3 * 32;
}

QVcolor::QVcolor(double L, double a, double b) : myCDR(std::make_shared<cColorDefRecord>())
{
    myCDR->destSpace = QStringLiteral("Lab ");
    // Makes dest and, the space being "Lab ", aliases LabRef to it, so setupLabRef below keeps
    // that alias.
    setupDest();
    dest->c1 = L;
    dest->c2 = a;
    dest->c3 = b;
    setupLabRef();
}

QVcolor::QVcolor(const QString& sourceSpace, const QString& destSpace)
    : myCDR(std::make_shared<cColorDefRecord>())
{
    myCDR->sourceSpace = sourceSpace;
    // No value object is made; setC or getDest makes one when first needed.
    myCDR->destSpace = destSpace;
}

QVcolor::~QVcolor() = default;

std::shared_ptr<QVcolor> QVcolor::clone() const
{
    auto copy = std::make_shared<QVcolor>(myCDR);
    copy->dest = deepCopy(dest);
    if (LabRef)
        copy->LabRef = LabRef == dest ? copy->dest : deepCopy(LabRef);
    // A source handed to setSource is deep-copied too, so the clone does not share the caller's
    // object.
    copy->source = deepCopy(source);
    copy->spec = spec.clone();
    copy->setMonitorRGB(monitorRGB());
    copy->name = name;
    return copy;
}

void QVcolor::setCDR(std::shared_ptr<cColorDefRecord> record)
{
    myCDR = record ? std::move(record) : std::make_shared<cColorDefRecord>();
    // Existing values whose class fits the new counts are kept with their values; when the new
    // destination space is not CIE, LabRef keeps whatever object it held.
    setupSource();
    setupDest();
}

void QVcolor::setSource(std::shared_ptr<nColor> value)
{
    source = std::move(value);
}

void QVcolor::setupSource()
{
    fitValue(source, myCDR->sourceChannelNum());
}

void QVcolor::setupDest()
{
    fitValue(dest, myCDR->destChannelNum());
    if (isCIEspace(myCDR->destSpace))
        LabRef = dest;
}

void QVcolor::setupLabRef()
{
    if (isCIEspace(myCDR->destSpace))
        LabRef = dest;
    // For a non-CIE space a blank nColor3 is made only when no reference exists yet.
    if (!LabRef)
        LabRef = std::make_shared<nColor3>();
}

std::shared_ptr<nColor> QVcolor::getDest()
{
    // dest is made on first request; an existing one is returned even if the record's counts
    // changed since.
    if (!dest)
        setupDest();
    return dest;
}

std::shared_ptr<nColor> QVcolor::getLabRef() const
{
    // Chosen from the record's current space on every call, so a record switched to "Lab " or "XYZ
    // " reads dest even if LabRef was never re-aliased.
    return isCIEspace(myCDR->destSpace) ? dest : LabRef;
}

nColor* QVcolor::labRefPtr() const
{
    return isCIEspace(myCDR->destSpace) ? dest.get() : LabRef.get();
}

double QVcolor::X() const
{
    nColor* const v = labRefPtr();
    return v ? v->X() : 0.0;
}

double QVcolor::Y() const
{
    nColor* const v = labRefPtr();
    return v ? v->Y() : 0.0;
}

double QVcolor::Z() const
{
    nColor* const v = labRefPtr();
    return v ? v->Z() : 0.0;
}

double QVcolor::L() const
{
    nColor* const v = labRefPtr();
    return v ? v->L() : 0.0;
}

double QVcolor::a() const
{
    nColor* const v = labRefPtr();
    return v ? v->a() : 0.0;
}

double QVcolor::b() const
{
    nColor* const v = labRefPtr();
    return v ? v->b() : 0.0;
}

std::shared_ptr<nColor> QVcolor::sideValue(int side) const
{
    switch (side) {
    case 0:
        return source;
    case 1:
        return dest;
    case 2:
        return getLabRef();
    default:
        return nullptr;
    }
}

double QVcolor::c(int side, int channel) const
{
    if (side != 0 && side != 1)
        return 0.0;
    const std::shared_ptr<nColor> v = sideValue(side);
    return v ? v->c(channel) : 0.0;
}

bool QVcolor::setC(int side, int channel, double value)
{
    if (side == 0) {
        // Made on demand; it stays null when the record declares no source channels, hence false.
        if (!source)
            setupSource();
        if (!source)
            return false;
        source->setC(channel, value);
        return true;
    }
    if (side == 1) {
        if (!dest)
            setupDest();
        if (!dest)
            return false;
        dest->setC(channel, value);
        return true;
    }
    return false;
}

void QVcolor::defineAsLab(double L, double a, double b)
{
    // The space changes on the shared record, so every patch sharing it reads as Lab; an existing
    // dest is loaded as it is, not refitted.
    myCDR->destSpace = QStringLiteral("Lab ");
    if (const std::shared_ptr<nColor> d = getDest())
        d->loadLab(L, a, b);
}

void QVcolor::defineAsXYZ(double X, double Y, double Z)
{
    myCDR->destSpace = QStringLiteral("XYZ ");
    if (const std::shared_ptr<nColor> d = getDest())
        d->loadXYZ(X, Y, Z);
}

bool QVcolor::defineCIEfromSpec(QString* error)
{
    if (!spec) {
        if (error)
            *error = QStringLiteral("Error, spectral information not available");
        return false;
    }
    // From the values as they are held: a spectrum read with its list needs
    // no curve of its own for this.
    switch (myCDR->colorType) {
    // Types 0 and 1 are both reflective; 2 also takes the record; any other type gives false
    // without a message.
    case 0:
    case 1:
        return SpectralMeasures::calcCIEreflective(spec.values(), *this);
    case 2:
        return SpectralMeasures::calcCIEilluminant(spec.values(), *myCDR, *this);
    default:
        return false;
    }
}

bool QVcolor::normalizeXYZ()
{
    return dest && dest->normalizeXYZ();
}

bool QVcolor::scaleToD50(float whiteX, float whiteY, float whiteZ)
{
    const std::shared_ptr<nColor> d = getDest();
    if (!d)
        return false;
    // X, Y, Z are read from the CIE reference and the result goes into dest; e.g. X = 47.5 against
    // white 95 gives 47.5 * 96.42 / 95 = 48.21.
    const double x = X() * 96.42 / static_cast<double>(whiteX);
    const double y = Y() * 100.0 / static_cast<double>(whiteY);
    const double z = Z() * 82.49 / static_cast<double>(whiteZ);
    d->loadXYZ(x, y, z);
    return true;
}

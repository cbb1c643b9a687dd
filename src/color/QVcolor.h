// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "color/PatchSpectrum.h"
#include "color/QVcolorSuper.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <vector>

class ObjectArena;
class QDataStream;
class QVcolorList;
class cColorDefRecord;
class cCurve;
class nColor;
class nColor3;

// Cells of one list-box row, as a patch fills them (the window implements it).
class iListBoxCells
{
public:
    virtual ~iListBoxCells() = default;
    virtual void setCell(int row, int column, const QString& text) = 0;
    // A thin solid right border closing a group of columns.
    virtual void setRightBorder(int row, int column) = 0;
};

// One colour patch: device values (`source`), destination values (`dest`,
// the CIE values in measurement sets), the CIE reference the accessors and
// differences read (`LabRef`: the very same object as `dest` when the
// destination space is "Lab " or "XYZ "), optionally a spectral reflectance
// (`spec`, 380 nm + 10 nm * i, factors 0..1; a curve of its own or its row of
// the list's block of spectra, see PatchSpectrum) and densities.
//
// The colour definition record is shared with the patch's list and every
// clone; the value objects are the patch's own except an object handed to
// setSource, which stays shared with the caller.
//
// Sides: 0 = source (device), 1 = destination, 2 = CIE reference. Channels are
// numbered from 1. A missing value object reads 0 through the accessors;
// differences with a missing side give ColorGlobals::kMissingValue.
class QVcolor : public QVcolorSuper
{
public:
    std::shared_ptr<cColorDefRecord> myCDR;
    std::shared_ptr<nColor> source;
    std::shared_ptr<nColor> dest;
    std::shared_ptr<nColor> LabRef;
    PatchSpectrum spec;
    std::vector<double> densities;

    // --- construction (colour model) -------------------------------------------
    // A record of its own with the defaults, after the message "Unspecified color CDR".
    QVcolor();
    // Shares the record; makes no value object.
    explicit QVcolor(std::shared_ptr<cColorDefRecord> record);
    // Shares the list's record and makes the source and destination values.
    explicit QVcolor(QVcolorList& list);
    // Shares the record and makes the source and destination values, as
    // setCDR does, in the arena (for many patches made at once).
    QVcolor(std::shared_ptr<cColorDefRecord> record, ObjectArena& arena);
    // The most such a patch takes of its arena, its values and the control
    // blocks included.
    static std::size_t arenaBytes();
    // A CIE colour in a record of its own whose destination space is "Lab ".
    QVcolor(double L, double a, double b);
    // A record of its own with these two spaces; no value object.
    QVcolor(const QString& sourceSpace, const QString& destSpace);
    ~QVcolor() override;

    // Shares the record, deep-copies the value objects (keeping the
    // dest/LabRef alias) and the spectrum, copies name and display colour.
    std::shared_ptr<QVcolor> clone() const;

    void setCDR(std::shared_ptr<cColorDefRecord> record);
    // Stores the object itself (shared with the caller).
    void setSource(std::shared_ptr<nColor> value);
    void setupSource();
    void setupDest();
    void setupLabRef();
    std::shared_ptr<nColor> getSource() const { return source; }
    std::shared_ptr<nColor> getDest();
    std::shared_ptr<nColor> getLabRef() const;

    double X() const;
    double Y() const;
    double Z() const;
    double L() const;
    double a() const;
    double b() const;
    // The stored channel of side 0 or 1 (no recomputation); 0 when missing.
    double c(int side, int channel) const;
    // Writes a channel of side 0 or 1, making the side's value first when
    // needed. False when the side has no channels (or another side is given).
    bool setC(int side, int channel, double value);
    bool hasDensity() const { return !densities.empty(); }
    bool hasSpectral() const { return static_cast<bool>(spec); }
    std::int32_t UPCxx() const { return 0; }

    // Sets the shared record's destination space and loads the value.
    void defineAsLab(double L, double a, double b);
    // Divides by 100 when any value exceeds 1.5 (numbers from code; text goes
    // through the list-wide scale of defineAsXYZ(text, scale)).
    void defineAsXYZ(double X, double Y, double Z);
    // XYZ and L*a*b* of `spec`; false when nothing could be computed (with
    // "Error, spectral information not available" in *error when there is no
    // spectrum).
    bool defineCIEfromSpec(QString* error = nullptr);
    // Divides the destination's XYZ by 100; false without one.
    bool normalizeXYZ();
    // Rescales XYZ from a measured white to D50 (96.42, 100, 82.49).
    bool scaleToD50(float whiteX, float whiteY, float whiteZ);

    // --- density and tone value --------------------------------------------------
    // Density channel -1 picks 0 (neutral), 1, 2 or 3 from the source values.
    int automaticDensityChannel() const;
    double asDensity(int channel, bool fallBackToY) const;
    double asDensityFromSpectral(int channel) const;
    double asDensityFromY() const;
    // Tone value increase in percentage points against paper and solid.
    double asDotGain(int side, int inkChannel, const QVcolor* paper, const QVcolor* solid) const;
    double asPrintContrast(int inkChannel, const QVcolor& other) const;
    double TAC(int side) const;
    std::int32_t activeColorants(int side) const;

    // --- coordinates and temperature -----------------------------------------------
    double asLCH_C() const;
    double asLCH_C_off(double offsetA, double offsetB) const;
    double asLCH_H() const;
    double asLCH_H_off(double offsetA, double offsetB) const;
    double asLuv_u() const { return 0.0; }
    double asLuv_v() const { return 0.0; }
    // Y, x, y in channels 1 to 3.
    std::unique_ptr<nColor3> asYxy() const;
    double asYxy_x() const;
    double asYxy_y() const;
    // Distance and angle of (x, y) from (0.35, 0.36).
    double asYxy_C() const;
    double asYxy_H() const;
    double asYxy_x4graphing() const { return 0.0; }
    double asYxy_y4graphing() const { return 0.0; }
    // Correlated colour temperature; -1 when there is none.
    double asColorTemp() const;
    // Nearest black-body temperature of a 4000 ... 10000 K table by x, as
    // "6500°K", "<4000°K" or ">10000°K"; "n/a" for black.
    QString asKelvin() const;

    // --- arithmetic, codes and keys ----------------------------------------------------
    void addColorValue(const QVcolor& other);
    void addDensityValue(const QVcolor& other);
    void divideColorValue(double divisor);
    void divideDensityValue(double divisor);
    // 48-bit device-value code of side 0 or 1, always of the current values
    // (a cached code could outlive a change of them). 0 for any other side.
    std::uint64_t asUPC(int side) const;
    QString asUPChex(int side) const;
    // The device values (side 0) of both lie within one 8-bit level of each
    // other in each of the code's six channels: 100/255 % (one level, 1, for
    // RGB). Software that writes device values at 8-bit levels rounds a
    // half-way value either way (30 % is level 76.5: "29.80" or "30.20"), so
    // the same patch may be written a level off.
    bool sameDeviceLevel(const QVcolor& other) const;
    QString asKey(QStringView space) const;
    QString asString(int side) const;
    QString asString(int side, QStringView separator) const;
    QString asString(int side, QStringView space, QStringView separator) const;
    QString asSpectral() const;
    void calcRoughDisplayRGB();

    // --- colour differences --------------------------------------------------------------
    // "dE76", "dE94", "dE2000", "CMC 1:1", "CMC 1:2", "dL", "dC", "dH", "dF" (any
    // letter case) of `other` against this patch (the reference).
    // ColorGlobals::kMissingValue when either patch has no CIE reference or
    // the metric is unknown.
    double deltaE(const QVcolor& other, QStringView metric) const;

    // --- text forms ---------------------------------------------------------------------------
    // One side as numbers joined by a separator, laid out by a space name.
    QString format(int side, QStringView space, QStringView numberFormat, QStringView separator) const;
    void populateListBox(int side, iListBoxCells& cells, int row, int column) const;
    // Values separated by single spaces into the device side. False when the
    // record has no device channels or a word is not a number (empty words
    // count 0); nothing is changed then.
    bool defineAsDeviceString(QStringView values);
    // Three numbers separated by single spaces. False, and neither the patch
    // nor the shared record changed, for any other text.
    bool defineAsLab(QStringView values);
    // `scale` is 1 for XYZ on the 0..1 scale and 100 for 0..100; the list
    // decides it once for all its patches.
    bool defineAsXYZ(QStringView values, double scale);
    // A spectrum from TAB-separated fields (cCurve::defineFromString) and the
    // CIE values from it. False, with the patch unchanged, for malformed data.
    bool defineAsSpecString(QStringView line, int firstField, int fieldCount, int startNm, double scale);
    // The "specLD" form: count, first wavelength, step 10, then the values.
    bool defineAsSpecString(QStringView line);

    // --- colour-management encodings ------------------------------------------------------
    bool pack4CM(int side, MemoryBlock& block, int offset);
    bool unpack4CM(int side, const MemoryBlock& block, int offset);
    // False when the value does not fit the block or the space cannot be
    // encoded (the reason in *error).
    bool encodeIntoLUT(int side, MemoryBlock& block, int offset, int stride, QString* error = nullptr);
    bool encodeIntoLUTnorm(MemoryBlock& block, int offset, int stride, QStringView space,
                           QString* error = nullptr) const;
    // Three s15Fixed16Number values (signed) from the stream, into dest by loadXYZ.
    bool readXYZ(QDataStream& stream);
    // Three s15Fixed16Number values at offsets 0, 4 and 8, into dest as they are.
    bool stream2XYZ(const MemoryBlock& block);

private:
    std::shared_ptr<nColor> sideValue(int side) const;
    // getLabRef without touching reference counts: the accessors and the
    // differences run in every loop over a list.
    nColor* labRefPtr() const;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/ObjectArena.h"

#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Measurement text: CGATS / IT8 text (header, data-format block, data block)
// with the row-length keywords "LGOROWLENGTH" and "QVROWLENGTH=", and the
// "Monaco Patches", "PATCH_HEADER" / "PATCH_DATA" and "MSTX" dialects.
//
// parse() reads the whole text into a cMeasurementTable without touching any
// list, so a reader that fails leaves nothing half-done; QVcolorList turns the
// table into patches.
//
// Input is treated as hostile: the text, the number of rows and the number
// of columns are bounded. Nothing is guessed: a field that should hold a
// number and does not (text, an empty field, a number out of range, a row
// that ends before it) refuses the file with a message that names the line,
// the field and what it holds; a file that ends before its data or before
// the patches its header announces is refused as ending early. A decimal
// comma is read as the decimal separator; a field with more commas, or a
// field-name line separated by commas, is refused, as such commas cannot be
// told from separators. A row whose field count differs from the data
// format's (empty fields after the last one, from tabs at its end, aside)
// would be read shifted and is refused with both counts. Device values are
// percentages: CMYK or n-colour values outside 0 to 100 refuse the file.
namespace MeasurementText {

inline constexpr qsizetype kMaxTextBytes = 64 * 1024 * 1024;
inline constexpr int kMaxPatches = 100000;
inline constexpr int kMaxColumns = 1000;
// Spectral samples the program keeps: 380 to 780 nm in 10 nm steps.
inline constexpr int kSpectralSamples = 41;
// No measured value comes near this; anything larger is refused, so that no
// value computed from the values read overflows.
inline constexpr double kLargestValue = 1e15;

// Bytes of a text kept in a table's string store.
struct Span
{
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

// One data row: name and identifier as the file gives them, in the table's
// string store. Its numbers are in the table's `values`.
struct Row
{
    Span name;
    Span id;
};

struct Table
{
    enum class Cie { None, Spectral, XYZ, Lab, LCH };

    // What the header says about the list.
    std::int32_t rowLength = 0;
    QString LGOROWLENGTH;
    bool monacoSource = false;
    // Spaces of the patches; empty where the file says nothing.
    QString sourceSpace;
    QString destSpace;

    Cie cie = Cie::None;
    bool namedXYZcolumns = false; // the field names hold XYZ_X, XYZ_Y or XYZ_Z
    bool hasNameColumn = false;
    bool hasIdColumn = false;
    int deviceChannels = 0;
    // Spectral data: `spectralCount` samples per row from 380 + 10 * spectralFirst nm.
    int spectralFirst = 0;
    int spectralCount = 0;
    // Values per row in `spectra`: from 380 nm on, at least 36 (to 730 nm).
    int spectralStride = 0;
    // 1 for reflectance factors, 100 for percentages; decided once for the
    // whole table (any sample above 1.2 means percentages).
    double spectralDivisor = 1.0;

    // The large blocks of a table come whole in huge pages (LargePageAllocator).
    template <class T> using Block = std::vector<T, LargePageAllocator<T>>;

    Block<Row> rows;
    // Per row, one after another: the three CIE values in the columns' own
    // terms (X, Y, Z; L, a, b; or L, C, h), then the device channels.
    Block<double> values;
    int valuesPerRow() const { return 3 + deviceChannels; }
    const double* cieValues(std::size_t row) const { return values.data() + row * valuesPerRow(); }
    const double* deviceValues(std::size_t row) const { return cieValues(row) + 3; }
    // Per row, `spectralStride` reflectance factors from 380 nm in 10 nm
    // steps: 0 before the first band and after the last, the samples read
    // divided by `spectralDivisor`. The patches of a list share this block.
    std::shared_ptr<Block<double>> spectra = std::make_shared<Block<double>>();

    // The names and identifiers of the rows, one after another, as UTF-8
    // (or Latin-1 when the text is not UTF-8). Kept in one buffer so that a
    // large file does not cost two strings per row before its patches exist.
    std::string strings;
    bool utf8 = true;
    QString text(Span span) const;
    // Whether text(span) would equal `other`, without making it.
    bool textEquals(Span span, const QString& other) const;
};

// The whole text as one table, or nothing with the reason in *error;
// `fileName` names the file in the messages.
std::optional<Table> parse(QByteArrayView text, QString* error, const QString& fileName = QString());

// A line split the way the reader splits data rows: leading blanks and tabs
// removed, tabs separate fields, runs of blanks outside quotes become one
// separator, double quotes delimit text that keeps its blanks. A quoted text
// whose closing quote is on the line also keeps tabs, and "" inside it stands
// for one quote; a field that begins with a single quote closed before a
// blank, a tab or the line end is taken as it stands.
//
// A line without quotes (nearly every data row) is split in place: its
// fields are views into the line, so splitting copies nothing. Lines with
// quotes are copied into a buffer that is reused, so splitting many lines
// allocates nothing once warm. Either way the fields stay valid until the
// next split, and only as long as the line they came from.
class Tokens
{
public:
    // Splits `line`; stops after `maxFields` fields when that is positive.
    void split(std::string_view line, int maxFields = 0);
    // Splits at tabs only, keeping everything else.
    void splitRaw(std::string_view line);
    // Nothing was found: an empty or blank line.
    bool empty() const { return !m_copied; }
    int count() const { return static_cast<int>(m_fields.size()); }
    // Field n, counted from 1; empty beyond the last field.
    std::string_view field(int n) const
    {
        return n >= 1 && n <= count() ? m_fields[static_cast<std::size_t>(n - 1)] : std::string_view();
    }

private:
    void splitPlain(std::string_view line, int maxFields);
    void splitQuoted(std::string_view line, int maxFields);
    void separate();
    void viewsOfBuffer();

    std::string m_buf;
    std::vector<std::size_t> m_ends;
    std::vector<std::string_view> m_fields;
    bool m_copied = false;
};

// How a field read as a number.
enum class NumberRead { Number, Empty, NotANumber, OutOfRange, AmbiguousCommas };

// The whole field as a number: blanks around it, an optional sign, digits
// with a decimal point or a decimal comma, an optional exponent, and nothing
// else. A field with more than one comma, or a comma and a point, is
// AmbiguousCommas; a number beyond kLargestValue OutOfRange.
// `value` is written only for Number.
NumberRead readNumber(std::string_view field, double& value);

// The number at the start of a header value (blanks, sign, digits, point,
// exponent); 0 when there is none or it is not finite.
double fieldNumber(std::string_view field);

} // namespace MeasurementText

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/RGBColor.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class cCompToolDatum;

// What a comparison test shows, as plain data for the window that lists it.
//
// A row's colour fills every cell without a colour of its own; a cell colour
// (column 1 and later) fills that cell. A row coloured white is an empty
// separator between two sections, which the list draws as a light gray ramp.
// Borders are thin solid lines across every cell of the row.
struct cCompResultRow
{
    QStringList cells;
    std::optional<RGBColor> rowColor;
    std::array<std::optional<RGBColor>, 3> cellColors; // [0] unused
    bool borderTop = false;
    bool borderBottom = false;

    bool isSeparator() const { return rowColor && *rowColor == RGBColor{255, 255, 255}; }
};

// The results list of the current test, with the graph page its report
// selects (0 ink hue and chroma, 1 curve shape and gray balance, 2 TVI).
struct cCompResults
{
    std::vector<cCompResultRow> rows;
    int graphPage = -1;       // -1: no report has chosen a page yet
    int defaultRowHeight = 0; // pixels; 0: the list's own
    bool headingVisible = true;

    void removeAllRows() { rows.clear(); }
    // Appends a row and returns it for its colours and borders.
    cCompResultRow& addRow(QStringList cells, std::optional<RGBColor> rowColor = std::nullopt);
    // Thin solid lines above and below every cell of the row.
    static void setHeaderBorders(cCompResultRow& row);
};

// One row of the reference (or sample) pop-up. A row carrying a datum is a
// choice; the others are captions, or separators.
struct cCompMenuRow
{
    QString text;
    std::shared_ptr<cCompToolDatum> datum;
    bool separator = false;
    // A heading over the rows below it: shown, never chosen.
    bool heading = false;
};

struct cCompMenu
{
    std::vector<cCompMenuRow> rows;
    int selected = -1;
    bool enabled = true;
    QString helpTag;

    void removeAllRows()
    {
        rows.clear();
        selected = -1;
    }
    void addRow(const QString& text, std::shared_ptr<cCompToolDatum> datum = nullptr)
    {
        rows.push_back({text, std::move(datum), false});
    }
    void addSeparator() { rows.push_back({QString(), nullptr, true}); }
    void addHeading(const QString& text) { rows.push_back({text, nullptr, false, true}); }
    int lastRow() const { return static_cast<int>(rows.size()) - 1; }
    // The datum of the selected row, or nullptr.
    std::shared_ptr<cCompToolDatum> selectedDatum() const;
};

// Colours of the results rows.
namespace CompColors {
inline constexpr RGBColor header{0xDD, 0xDD, 0xDD};
inline constexpr RGBColor separator{0xFF, 0xFF, 0xFF};
inline constexpr RGBColor neutral{0xE5, 0xE5, 0xE5};
inline constexpr RGBColor cyan{0xE5, 0xFF, 0xFF};
inline constexpr RGBColor magenta{0xFF, 0xE5, 0xFF};
inline constexpr RGBColor yellow{0xFF, 0xFF, 0xE5};
inline constexpr RGBColor red{0xFF, 0xE5, 0xE5};
inline constexpr RGBColor green{0xE5, 0xFF, 0xE5};
inline constexpr RGBColor blue{0xE5, 0xE5, 0xFF};
inline constexpr RGBColor paper{0xF7, 0xF7, 0xF7};
inline constexpr RGBColor outOfTolerance{229, 197, 197};
inline constexpr RGBColor withinTolerance{197, 229, 197};
} // namespace CompColors

// SPDX-License-Identifier: GPL-3.0-or-later
#include "compare/CompResults.h"

// The returned reference points into the vector and is invalidated by the next addRow, since
// push_back may reallocate; finish with the row before adding another.
cCompResultRow& cCompResults::addRow(QStringList cells, std::optional<RGBColor> rowColor)
{
    cCompResultRow row;
    row.cells = std::move(cells);
    row.rowColor = rowColor;
    rows.push_back(std::move(row));
    return rows.back();
}

void cCompResults::setHeaderBorders(cCompResultRow& row)
{
    row.borderTop = true;
    row.borderBottom = true;
}

// nullptr for an index outside the rows and for caption, heading or separator rows, whose datum is
// empty.
std::shared_ptr<cCompToolDatum> cCompMenu::selectedDatum() const
{
    if (selected < 0 || selected > lastRow())
        return nullptr;
    return rows[static_cast<std::size_t>(selected)].datum;
}

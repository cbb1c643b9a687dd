// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QVariant>

class QComboBox;
class QPainter;
class QTableWidget;

// One-line services on pictures, drawing surfaces, list boxes and pop-up
// menus. Main thread only.

namespace CanvasWorks {
// The whole picture stretched over the whole surface of the painter.
void drawPicture2Fill(QPainter& g, const QImage& picture);
// The whole picture scaled to fit the surface with its aspect ratio kept,
// from the top-left corner (CanvasWorks::scaledPictureSize).
void drawPicture2Scale(QPainter& g, const QImage& picture);
} // namespace CanvasWorks

namespace pictureWorks {
// Saves the picture, drawn onto white at its natural size, as a JPEG file of
// quality 100 named "img<random>.jpg" in the temporary folder (created
// exclusively). Returns its path, or "" when it could not be written. The
// caller removes the file.
QString asTempFile(const QImage& picture);
// The picture seen through the mask: a grey-level picture of its size, black
// opaque, white transparent, grey v covering at (255 - v) / 255.
QImage picAndMask(const QImage& picture, const QImage& mask);
} // namespace pictureWorks

namespace graphicsWorks {
// Fills the painter's whole surface with the colour; the painter's pen and
// brush are as before afterwards.
void fillWithColor(QPainter& g, const QColor& color);
} // namespace graphicsWorks

// List boxes are QTableWidgets. A cell's tag (any value, for the painting
// code to use) and its top and bottom border styles (the list's own style
// numbers, passed through) are kept as item data under these roles; nothing
// is drawn here. Cells that have no item yet get an empty one.
namespace listBoxWorks {
enum Role {
    CellTagRole = Qt::UserRole,
    BorderTopRole = Qt::UserRole + 1,
    BorderBottomRole = Qt::UserRole + 2
};
// The index of the last row; -1 for an empty list.
int listCount0(const QTableWidget& list);
void rowBorderBottom(QTableWidget& list, int row, int style);
void rowBorderTop(QTableWidget& list, int row, int style);
// Stores the colour as the cell's tag.
void setCellBackground(QTableWidget& list, int row, int column, const QColor& color);
// Stores the colour as the tag of the row's cell in column 0.
void setRowBackground(QTableWidget& list, int row, const QColor& color);
} // namespace listBoxWorks

namespace popupMenuWorks {
// Replaces the text of a row, keeping the selected index; rows at or beyond
// the row count (or below 0) change nothing.
void alter(QComboBox& menu, int row, const QString& text);
// The index of the last row; -1 for an empty menu.
int lastRow(const QComboBox& menu);
} // namespace popupMenuWorks

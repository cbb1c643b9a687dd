// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/foundation/WidgetWorks.h"

#include "foundation/UtilityModules.h"

#include <QComboBox>
#include <QDir>
#include <QPaintDevice>
#include <QPainter>
#include <QTableWidget>
#include <QTemporaryFile>

namespace {

QSize surfaceSize(const QPainter& g)
{
    const QPaintDevice* device = g.device();
    // A painter with no device gives an empty size, so the fills and draws below then cover
    // nothing.
    return device ? QSize(device->width(), device->height()) : QSize();
}

QTableWidgetItem* cell(QTableWidget& list, int row, int column)
{
    QTableWidgetItem* item = list.item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        // setItem hands the new item to the table, which owns it from then on.
        list.setItem(row, column, item);
    }
    return item;
}

void setRowRole(QTableWidget& list, int row, int role, int style)
{
    // Rows outside the list are ignored rather than created.
    if (row < 0 || row >= list.rowCount())
        return;
    for (int column = 0; column < list.columnCount(); ++column)
        cell(list, row, column)->setData(role, style);
}

} // namespace

void CanvasWorks::drawPicture2Fill(QPainter& g, const QImage& picture)
{
    const QSize surface = surfaceSize(g);
    // The aspect ratio is not kept: a 100×50 picture on a 200×200 surface is drawn 200×200.
    g.drawImage(QRect(QPoint(0, 0), surface), picture, picture.rect());
}

void CanvasWorks::drawPicture2Scale(QPainter& g, const QImage& picture)
{
    const QSize drawn = scaledPictureSize(picture.size(), surfaceSize(g));
    g.drawImage(QRect(QPoint(0, 0), drawn), picture, picture.rect());
}

QString pictureWorks::asTempFile(const QImage& picture)
{
    // QTemporaryFile replaces the XXXXXXXX with random characters and creates the file
    // exclusively.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/imgXXXXXXXX.jpg"));
    // Without this, the file would be deleted when `file` goes out of scope, and the returned path
    // would name nothing.
    file.setAutoRemove(false);
    if (!file.open())
        return QString();
    // JPEG stores no alpha, so the picture is first composed over white. Its transparent parts
    // then come out white.
    QImage copy(picture.size(), QImage::Format_RGB32);
    copy.fill(Qt::white);
    {
        QPainter painter(&copy);
        painter.drawImage(QPoint(0, 0), picture);
    }
    // A failed write or flush removes the partly written file, so no empty temporary file is left
    // behind.
    if (!copy.save(&file, "JPG", 100) || !file.flush()) {
        file.remove();
        return QString();
    }
    return file.fileName();
}

QImage pictureWorks::picAndMask(const QImage& picture, const QImage& mask)
{
    // ARGB32 lets each scan line be read as QRgb values. The picture's own alpha is replaced by
    // the mask's alpha, for example a mask level of 64 gives an alpha of 191.
    QImage result = picture.convertToFormat(QImage::Format_ARGB32);
    const QImage grey = mask.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            // Outside the mask the picture stays opaque.
            const int level = (x < grey.width() && y < grey.height()) ? grey.constScanLine(y)[x] : 0;
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), 255 - level);
        }
    }
    return result;
}

void graphicsWorks::fillWithColor(QPainter& g, const QColor& color)
{
    // Saving and restoring keeps the painter's state the same as it was before the call.
    g.save();
    g.fillRect(QRect(QPoint(0, 0), surfaceSize(g)), color);
    g.restore();
}

int listBoxWorks::listCount0(const QTableWidget& list)
{
    return list.rowCount() - 1;
}

void listBoxWorks::rowBorderBottom(QTableWidget& list, int row, int style)
{
    setRowRole(list, row, BorderBottomRole, style);
}

void listBoxWorks::rowBorderTop(QTableWidget& list, int row, int style)
{
    setRowRole(list, row, BorderTopRole, style);
}

void listBoxWorks::setCellBackground(QTableWidget& list, int row, int column, const QColor& color)
{
    if (row < 0 || row >= list.rowCount() || column < 0 || column >= list.columnCount())
        return;
    cell(list, row, column)->setData(CellTagRole, color);
}

void listBoxWorks::setRowBackground(QTableWidget& list, int row, const QColor& color)
{
    setCellBackground(list, row, 0, color);
}

void popupMenuWorks::alter(QComboBox& menu, int row, const QString& text)
{
    if (row < 0 || row >= menu.count())
        return;
    const int selected = menu.currentIndex();
    const QSignalBlocker quiet(menu);
    menu.removeItem(row);
    menu.insertItem(row, text);
    menu.setCurrentIndex(selected);
}

int popupMenuWorks::lastRow(const QComboBox& menu)
{
    return menu.count() - 1;
}

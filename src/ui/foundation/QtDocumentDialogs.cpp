// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/foundation/QtDocumentDialogs.h"

#include "foundation/Log.h"
#include "foundation/SafeFileWriter.h"
#include "foundation/UserMessages.h"
#include "ui/foundation/QtUserMessages.h"
#include "ui/foundation/wDialogCloseSaving.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

namespace {

QWidget* asWidget(QObject* window)
{
    // A null window or one that is not a widget gives null, and the dialog is then made without a
    // parent.
    return qobject_cast<QWidget*>(window);
}

QString number(double value)
{
    // Ten significant digits and no trailing zeros: 612.0 gives "612" and 595.2755906 stays whole,
    // so the text reads back close to the value written.
    return QString::number(value, 'g', 10);
}

// Two or four finite numbers separated by commas, or an empty list.
QList<double> numbers(const QString& text, int count)
{
    // The count must match exactly: "10,20,30" asked for two numbers gives an empty list.
    const QStringList parts = text.split(u',');
    if (parts.size() != count)
        return {};
    QList<double> values;
    for (const QString& part : parts) {
        bool ok = false;
        const double v = part.trimmed().toDouble(&ok);
        // One bad part (unreadable, infinite, NaN, negative or above 100000) empties the whole
        // list, so a value is never applied half-read.
        if (!ok || !std::isfinite(v) || v < 0 || v > 100000)
            return {};
        values.append(v);
    }
    return values;
}

} // namespace

namespace {

// The question before a session closes, queued in its turn; the dialog,
// which the queue owns and deletes once answered or dropped.
wDialogCloseSaving* askCloseInTurn(QObject* window, const QString& documentName,
                                   std::function<void(const QString& choice)> answered,
                                   std::function<bool()> stillMatters)
{
    // Within its window, and modal to it alone: the other windows stay at
    // the user's hand. One window asks at a time: it shows after the box up,
    // if any, and a message said meanwhile (a read that ends) waits for the
    // answer. The question goes with its window.
    auto* dialog = new wDialogCloseSaving(asWidget(window), documentName.trimmed());
    // The queue may delete the dialog (with its window) before the answer is read; the guarded
    // pointer then reads null and the choice is empty.
    const QPointer<wDialogCloseSaving> asked(dialog);
    QtUserMessages::openInTurn(
        window, dialog,
        [asked, answered = std::move(answered)](int result) {
            if (!answered)
                return;
            // A question the queue dropped because stillMatters said false is reported as the
            // choice "not asked", distinct from an empty choice.
            if (result == QtUserMessages::NotAsked)
                answered(QStringLiteral("not asked"));
            else // deleted later: its choice is still there
                answered(asked ? asked->selection() : QString());
        },
        {}, std::move(stillMatters));
    return dialog;
}

} // namespace

QString QtDocumentDialogs::askSaveBeforeClose(QObject*, const QString& documentName)
{
    // Nothing waits here for the user: the question is asked in turn
    // (askSaveBeforeCloseInTurn). A caller that must have the answer at once
    // gets none, and the document stays open.
    App::debugLog(QStringLiteral("\"%1\" was to be asked at once whether to save: it stays open").arg(documentName));
    return QString();
}

void QtDocumentDialogs::askSaveBeforeCloseInTurn(QObject* window, const QString& documentName,
                                                 std::function<void(const QString& choice)> answered,
                                                 std::function<bool()> stillMatters)
{
    // The dialog returned is not needed here: the queue owns it and may already have deleted it.
    askCloseInTurn(window, documentName, std::move(answered), std::move(stillMatters));
}

bool QtDocumentDialogs::runPageSetup(QString&, QObject*)
{
    // As askSaveBeforeClose: asked in turn only.
    App::debugLog(QStringLiteral("page setup was wanted at once: none is shown"));
    return false;
}

bool QtDocumentDialogs::runPrint(const QString*, QObject*, const std::function<void(QPainter*)>&)
{
    App::debugLog(QStringLiteral("the print dialog was wanted at once: none is shown"));
    return false;
}

void QtDocumentDialogs::runPageSetupInTurn(QObject* window, const QString& pageSettings,
                                           std::function<void(bool, const QString&)> answered)
{
    // The printer lives as long as the dialog that holds it: both go with
    // the window, answered or not.
    auto printer = std::make_shared<QPrinter>();
    // Settings missing from the text keep the new printer's own layout.
    printer->setPageLayout(pageLayoutFromText(pageSettings, printer->pageLayout()));
    auto* dialog = new QPageSetupDialog(printer.get(), asWidget(window));
    // The dialog holds only a raw pointer to the printer; this connection's lambda holds the
    // shared printer until the dialog is destroyed, so the printer never dies first.
    QObject::connect(dialog, &QObject::destroyed, [printer] {});
    const QPointer<QPageSetupDialog> shown(dialog);
    QtUserMessages::openInTurn(window, dialog, [shown, printer, answered](int result) {
        if (!answered)
            return;
        // Rejected, or the dialog already gone: no settings come back, and the caller keeps its
        // own.
        if (result != QDialog::Accepted || !shown) {
            answered(false, QString());
            return;
        }
        // The settings are read from the dialog's own controls, with the printer's layout only as
        // the fallback.
        answered(true, pageSettingsText(pageLayoutShown(*shown, printer->pageLayout())));
    });
}

void QtDocumentDialogs::runPrintInTurn(QObject* window, const std::optional<QString>& pageSettings,
                                       std::function<void(QPainter*)> printPage, std::function<void(bool)> answered)
{
    auto printer = std::make_shared<QPrinter>();
    if (pageSettings)
        printer->setPageLayout(pageLayoutFromText(*pageSettings, printer->pageLayout()));
    auto* dialog = new QPrintDialog(printer.get(), asWidget(window));
    QObject::connect(dialog, &QObject::destroyed, [printer] {});
    // Guarded so that, if the window has gone by the time of the answer, printing's messages speak
    // for no window.
    const QPointer<QObject> owner(window);
    QtUserMessages::openInTurn(window, dialog, [owner, printer, printPage, answered](int result) {
        // The print dialog hands its choices to the printer as it is
        // accepted. What printing says is the window's.
        const QtUserMessages::SpeakingFor speaking(owner.data());
        // printOn runs only for an accepted dialog with a page painter; otherwise the answer is
        // false and nothing is printed.
        const bool printed = result == QDialog::Accepted && printPage && printOn(*printer, printPage);
        if (answered)
            answered(printed);
    });
}

QPageLayout QtDocumentDialogs::pageLayoutShown(const QDialog& pageSetup, const QPageLayout& fallback)
{
    // The controls are found by object name; when any of them but reverseLandscape is missing, the
    // fallback is returned whole.
    const auto* sizes = pageSetup.findChild<QComboBox*>(QStringLiteral("pageSizeCombo"));
    const auto* units = pageSetup.findChild<QComboBox*>(QStringLiteral("unitCombo"));
    const auto* width = pageSetup.findChild<QDoubleSpinBox*>(QStringLiteral("pageWidth"));
    const auto* height = pageSetup.findChild<QDoubleSpinBox*>(QStringLiteral("pageHeight"));
    const auto* landscape = pageSetup.findChild<QRadioButton*>(QStringLiteral("landscape"));
    const auto* reverseLandscape = pageSetup.findChild<QRadioButton*>(QStringLiteral("reverseLandscape"));
    const QDoubleSpinBox* margins[4] = {pageSetup.findChild<QDoubleSpinBox*>(QStringLiteral("leftMargin")),
                                        pageSetup.findChild<QDoubleSpinBox*>(QStringLiteral("topMargin")),
                                        pageSetup.findChild<QDoubleSpinBox*>(QStringLiteral("rightMargin")),
                                        pageSetup.findChild<QDoubleSpinBox*>(QStringLiteral("bottomMargin"))};
    if (!sizes || !units || !width || !height || !landscape ||
        std::any_of(std::begin(margins), std::end(margins), [](const QDoubleSpinBox* m) { return !m; }))
        return fallback;
    const QVariant unitData = units->currentData();
    // Without a readable unit the sizes and margins cannot be interpreted, so nothing is taken
    // from the dialog.
    if (!unitData.canConvert<QPageLayout::Unit>())
        return fallback;
    const auto unit = unitData.value<QPageLayout::Unit>();
    QPageSize size = sizes->currentData().value<QPageSize>();
    // A custom or unknown size is built from the width and height boxes, in the dialog's unit
    // mapped by numeric value onto the page-size unit.
    if (!size.isValid() || size.id() == QPageSize::Custom) {
        const QSizeF custom(width->value(), height->value());
        // Written as a negation so that NaN is rejected as well as zero and negatives.
        if (!(custom.width() > 0 && custom.height() > 0))
            return fallback;
        size = QPageSize(custom, static_cast<QPageSize::Unit>(unit));
    }
    // reverseLandscape is optional; when present and checked it also counts as landscape.
    const bool turned = landscape->isChecked() || (reverseLandscape && reverseLandscape->isChecked());
    QPageLayout layout(size, turned ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(margins[0]->value(), margins[1]->value(), margins[2]->value(), margins[3]->value()),
                       unit);
    return layout.isValid() ? layout : fallback;
}

bool QtDocumentDialogs::printOn(QPrinter& printer, const std::function<void(QPainter*)>& printPage)
{
    // An empty output file name means a real printer; a name means printing to that file.
    const QString file = printer.outputFileName();
    if (file.isEmpty()) {
        QPainter painter;
        // A printer that cannot start is logged and told to the user as a stop, and nothing is
        // printed.
        if (!painter.begin(&printer)) {
            App::debugLog(QStringLiteral("the printer could not be started"));
            UserMessages::show(QStringLiteral("The document could not be printed."), UserMessages::Kind::Stop);
            return false;
        }
        printPage(&painter);
        painter.end();
        return true;
    }

    // Printing to a file: the PDF the printer would make, written like
    // every other file, so that a full disk keeps the old file and is told.
    SafeFileWriter out(file);
    const auto fail = [&out] {
        UserMessages::show(QStringLiteral("The document could not be printed to a file.\n") + out.failureText(),
                           UserMessages::Kind::Stop);
        return false;
    };
    if (!out.open())
        return fail();
    {
        QPdfWriter pdf(out.device());
        // The PDF takes the printer's resolution, page layout, version, creator and title, as the
        // printer would have made it.
        pdf.setResolution(printer.resolution());
        pdf.setPageLayout(printer.pageLayout());
        pdf.setPdfVersion(printer.pdfVersion());
        pdf.setCreator(printer.creator());
        pdf.setTitle(printer.docName());
        QPainter painter;
        if (!painter.begin(&pdf)) {
            App::debugLog(QStringLiteral("the PDF writer could not be started for \"%1\"").arg(file));
            // The partial output is discarded, so any file already there stays as it was.
            out.cancel();
            UserMessages::show(QStringLiteral("The document could not be printed."), UserMessages::Kind::Stop);
            return false;
        }
        printPage(&painter);
        painter.end();
    }
    // A failed commit (such as a full disk) is told with the writer's reason and reports nothing
    // printed.
    if (!out.commit())
        return fail();
    return true;
}

QString QtDocumentDialogs::pageSettingsText(const QPageLayout& layout)
{
    QStringList parts;
    const QPageSize size = layout.pageSize();
    // Custom sizes are stored in points and standard ones by their numeric id; e.g. a 300 by 400
    // point custom page, landscape, with 10 point margins gives
    // "pagePoints=300,400;orientation=1;marginsPoints=10,10,10,10".
    if (size.id() == QPageSize::Custom) {
        const QSizeF points = size.size(QPageSize::Point);
        parts.append(QStringLiteral("pagePoints=%1,%2").arg(number(points.width()), number(points.height())));
    } else {
        parts.append(QStringLiteral("pageSize=%1").arg(static_cast<int>(size.id())));
    }
    parts.append(
        QStringLiteral("orientation=%1").arg(layout.orientation() == QPageLayout::Landscape ? 1 : 0));
    // Margins are always written in points, whatever unit the layout uses.
    const QMarginsF m = layout.margins(QPageLayout::Point);
    parts.append(QStringLiteral("marginsPoints=%1,%2,%3,%4")
                     .arg(number(m.left()), number(m.top()), number(m.right()), number(m.bottom())));
    return parts.join(u';');
}

QPageLayout QtDocumentDialogs::pageLayoutFromText(const QString& text, const QPageLayout& defaults)
{
    QPageLayout layout = defaults;
    // Empty parts, parts without "=" and unknown keys are skipped; a key given twice takes its
    // last readable value.
    for (const QString& part : text.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = part.left(eq).trimmed();
        const QString value = part.mid(eq + 1).trimmed();
        if (key == u"pageSize") {
            bool ok = false;
            const int id = value.toInt(&ok);
            // Custom is refused because an id alone carries no size; custom sizes come only
            // through pagePoints.
            if (ok && id >= 0 && id <= QPageSize::LastPageSize && id != QPageSize::Custom)
                layout.setPageSize(QPageSize(static_cast<QPageSize::PageSizeId>(id)));
        } else if (key == u"pagePoints") {
            const QList<double> v = numbers(value, 2);
            if (!v.isEmpty() && v[0] > 0 && v[1] > 0)
                layout.setPageSize(QPageSize(QSizeF(v[0], v[1]), QPageSize::Point));
        } else if (key == u"orientation") {
            // Any value other than "1" gives portrait, so an unreadable orientation does not keep
            // the default's.
            layout.setOrientation(value == u"1" ? QPageLayout::Landscape : QPageLayout::Portrait);
        } else if (key == u"marginsPoints") {
            const QList<double> v = numbers(value, 4);
            if (!v.isEmpty()) {
                // The layout's unit becomes points before the margins are set, so the four values
                // are read as points, and it stays in points afterwards.
                layout.setUnits(QPageLayout::Point);
                layout.setMargins(QMarginsF(v[0], v[1], v[2], v[3]));
            }
        }
    }
    return layout;
}

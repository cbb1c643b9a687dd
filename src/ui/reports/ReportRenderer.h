// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reports/LdmlProcessor.h"

#include <QImage>
#include <QString>
#include <QTextDocument>

#include <functional>
#include <memory>

class QObject;
class QPagedPaintDevice;
class QPainter;

// Turns one report template into pages: expands its commands through the
// callback, lays the HTML out in a QTextDocument on pages of 576 x 768
// points (8 x 10 2/3 inches), and draws every page, each scaled into the
// printable area of the page it goes to. The same document goes to the
// printer (through the print dialog of DocumentDialogs) or into a PDF file.
//
// The document is laid out at 96 units per inch whatever the screen, so a
// report looks the same on every computer.
class ReportRenderer
{
public:
    static constexpr double kPageWidthPoints = 576.0;
    static constexpr double kPageHeightPoints = 768.0;
    static constexpr double kUnitsPerInch = 96.0;

    explicit ReportRenderer(mLDMLprocessor::dProcessingCallback callback);

    // The session's page settings (QtDocumentDialogs' text); "" for the
    // printer's defaults.
    void setPageSettings(const QString& settings) { m_pageSettings = settings; }

    // Expands the template and lays it out. Exceptions of the callback pass
    // to the caller; nothing has been laid out then.
    void expand(const QString& templateText);
    const QString& html() const { return m_html; }
    QTextDocument& document() { return m_document; }
    int pageCount();

    // Draws every page with the painter of a paged device (a new page
    // between pages), each page scaled to fit the device's printable area
    // and centred across it.
    void paintPages(QPainter& painter, QPagedPaintDevice& device);

    // Writes the pages as a PDF file on US Letter paper (whole and
    // atomically). False, with the reason, when it could not be written.
    bool writePdf(const QString& path, QString* error = nullptr);

    // Shows the print dialog in its turn within `window` and prints every
    // page of `renderer` once it is answered; `done(printed)` follows, false
    // when the user cancelled or printing failed (the failure has been
    // shown). The renderer is held until then, and dropped unanswered with
    // the window.
    static void printInTurn(std::shared_ptr<ReportRenderer> renderer, QObject* window,
                            std::function<void(bool printed)> done = {});

private:
    mLDMLprocessor::dProcessingCallback m_callback;
    QString m_pageSettings;
    QString m_html;
    QImage m_layoutDevice; // fixes the layout's resolution
    QTextDocument m_document;
};

// Opens a finished document (a report's PDF) in the desktop's viewer. The
// application uses the desktop's default; tests install a recorder.
class ReportViewer
{
public:
    virtual ~ReportViewer();
    virtual bool openDocument(const QString& path) = 0;

    static ReportViewer& current();
    static ReportViewer* install(ReportViewer* viewer);
};

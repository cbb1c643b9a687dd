// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/reports/ReportRenderer.h"

#include "foundation/DocumentDialogs.h"
#include "foundation/Log.h"
#include "foundation/SafeFileWriter.h"
#include "foundation/UserMessages.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace {

// Points divided by 72 give inches, and inches times kUnitsPerInch give layout units: 576 / 72 *
// 96.
constexpr double kUnitsWide = ReportRenderer::kPageWidthPoints / 72.0 * ReportRenderer::kUnitsPerInch;  // 768
constexpr double kUnitsHigh = ReportRenderer::kPageHeightPoints / 72.0 * ReportRenderer::kUnitsPerInch; // 1024

class DesktopViewer final : public ReportViewer
{
public:
    bool openDocument(const QString& path) override { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }
};

// A function-local static, so the pointer starts null and lives as long as the program.
ReportViewer*& installedViewer()
{
    static ReportViewer* viewer = nullptr;
    return viewer;
}

} // namespace

ReportViewer::~ReportViewer() = default;

ReportViewer& ReportViewer::current()
{
    static DesktopViewer desktop;
    ReportViewer* viewer = installedViewer();
    return viewer ? *viewer : desktop;
}

ReportViewer* ReportViewer::install(ReportViewer* viewer)
{
    ReportViewer* previous = installedViewer();
    // The previous viewer is returned so a caller can put it back; installing nullptr returns to
    // the desktop viewer.
    installedViewer() = viewer;
    return previous;
}

ReportRenderer::ReportRenderer(mLDMLprocessor::dProcessingCallback callback)
    : m_callback(std::move(callback)), m_layoutDevice(1, 1, QImage::Format_ARGB32_Premultiplied)
{
    // 96 dots per inch are 96 / 0.0254 = 3779.5 dots per metre, which rounds to 3780.
    const int dotsPerMeter = static_cast<int>(std::lround(kUnitsPerInch / 0.0254));
    m_layoutDevice.setDotsPerMeterX(dotsPerMeter);
    m_layoutDevice.setDotsPerMeterY(dotsPerMeter);
    // Fonts are measured against this image, so the layout does not depend on the screen's
    // resolution.
    m_document.documentLayout()->setPaintDevice(&m_layoutDevice);
    // The document breaks into pages 1024 units high.
    m_document.setPageSize(QSizeF(kUnitsWide, kUnitsHigh));
    m_document.setDocumentMargin(0);
    m_document.setUseDesignMetrics(true);
}

void ReportRenderer::expand(const QString& templateText)
{
    // When the callback throws, m_html and the document keep their previous content.
    m_html = mLDMLprocessor::processLdML(templateText, m_callback);
    App::debugLog(QStringLiteral("report render start. HTML size: %1").arg(templateText.size()));
    m_document.setHtml(m_html);
}

int ReportRenderer::pageCount()
{
    return m_document.pageCount();
}

void ReportRenderer::paintPages(QPainter& painter, QPagedPaintDevice& device)
{
    const int pages = pageCount();
    const double width = device.width(), height = device.height();
    // For the Letter page of writePdf at 600 dpi the device is 4800 x 6400 dots, so scale =
    // min(4800/768, 6400/1024) = 6.25 and left = 0.
    const double scale = std::min(width / kUnitsWide, height / kUnitsHigh);
    const double left = (width - kUnitsWide * scale) / 2.0;
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            device.newPage();
        painter.save();
        // The page is centred only across; it is drawn from the top of the device.
        painter.translate(left, 0);
        painter.scale(scale, scale);
        // The shift brings this page's slice of the document to the origin, and the clip rectangle
        // keeps drawing to that slice.
        painter.translate(0, -page * kUnitsHigh);
        m_document.drawContents(&painter, QRectF(0, page * kUnitsHigh, kUnitsWide, kUnitsHigh));
        painter.restore();
    }
}

bool ReportRenderer::writePdf(const QString& path, QString* error)
{
    SafeFileWriter file(path);
    if (!file.open()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    {
        QPdfWriter writer(file.device());
        // Letter is 612 x 792 points; the margins below leave 576 x 768, which at 600 dpi is 4800
        // x 6400 dots.
        writer.setResolution(600);
        writer.setCreator(QStringLiteral("Tonvale2"));
        writer.setTitle(m_document.metaInformation(QTextDocument::DocumentTitle));
        // US Letter with the margins that leave exactly the report's page.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                         QMarginsF(18, 12, 18, 12), QPageLayout::Point));
        QPainter painter;
        // A failed start returns before commit, so no file is committed.
        if (!painter.begin(&writer)) {
            if (error)
                *error = QStringLiteral("The PDF writer could not start.");
            return false;
        }
        paintPages(painter, writer);
        painter.end();
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

void ReportRenderer::printInTurn(std::shared_ptr<ReportRenderer> renderer, QObject* window,
                                 std::function<void(bool)> done)
{
    if (!renderer)
        return;
    // The count is taken before the dialog so the caution message can use it.
    const int pages = renderer->pageCount();
    // Shared by both callbacks: the paint callback clears it when only one of several pages
    // reaches the device.
    auto allPages = std::make_shared<bool>(true);
    std::optional<QString> settings;
    if (!renderer->m_pageSettings.isEmpty())
        settings = renderer->m_pageSettings;
    DocumentDialogs::current().runPrintInTurn(
        window, settings,
        [renderer, allPages, pages](QPainter* painter) {
            if (auto* paged = dynamic_cast<QPagedPaintDevice*>(painter->device())) {
                renderer->paintPages(*painter, *paged);
                return;
            }
            // A device without pages takes the first page only.
            const double scale = std::min(painter->device()->width() / kUnitsWide,
                                          painter->device()->height() / kUnitsHigh);
            painter->save();
            painter->scale(scale, scale);
            renderer->m_document.drawContents(painter, QRectF(0, 0, kUnitsWide, kUnitsHigh));
            painter->restore();
            *allPages = pages <= 1;
        },
        [allPages, pages, done = std::move(done)](bool printed) {
            // The caution shows only after a successful print that lost pages.
            if (printed && !*allPages)
                UserMessages::show(
                    QStringLiteral("Only the first of the report's %1 pages could be printed.").arg(pages),
                    UserMessages::Kind::Caution);
            if (done)
                done(printed);
        });
}

// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#include "app/MainWindow.h"

#include "color/Curve.h"
#include "foundation/NumberText.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"

#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString aimText(const nColor3& aim)
{
    // -128 marks an aim that lacks its measured patch.
    if (aim.c2 == -128.0 || aim.c3 == -128.0)
        return QStringLiteral("n/a");
    return QStringLiteral("L* %1  a* %2  b* %3")
        .arg(NumberText::format(aim.c1, u"#0.0"), NumberText::format(aim.c2, u"-#0.0"),
             NumberText::format(aim.c3, u"-#0.0"));
}

QWidget* runView(const cSessionDocCurve& run)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    QString info = QStringLiteral("<b>%1</b> — %2 measurement set(s), P2P%3")
                       .arg(run.name.toHtmlEscaped())
                       .arg(run.measLists.size())
                       .arg(run.P2Pversion);
    if (run.G7aims.size() >= 6) {
        info += QStringLiteral("<br>G7 print aims, CMY gray 25/50/75 %: %1; %2; %3")
                    .arg(aimText(run.G7aims[0]), aimText(run.G7aims[1]), aimText(run.G7aims[2]));
        info += QStringLiteral("<br>black 25/50/75 %: %1; %2; %3")
                    .arg(aimText(run.G7aims[3]), aimText(run.G7aims[4]), aimText(run.G7aims[5]));
    }
    if (!run.lastCalculationError.isEmpty())
        info += QStringLiteral("<br>No curves: %1").arg(run.lastCalculationError.toHtmlEscaped());
    auto* label = new QLabel(info);
    label->setTextFormat(Qt::RichText);
    layout->addWidget(label);

    const std::shared_ptr<cCurve> curves[4] = {run.CgrayCurvePts, run.MgrayCurvePts, run.YgrayCurvePts,
                                               run.KgrayCurvePts};
    const bool haveCurves = curves[0] && curves[1] && curves[2] && curves[3];
    auto* table = new QTableWidget(haveCurves ? static_cast<int>(run.outputCurvePoints.size()) : 0, 5);
    table->setHorizontalHeaderLabels({QStringLiteral("Input %"), QStringLiteral("Cyan"),
                                      QStringLiteral("Magenta"), QStringLiteral("Yellow"),
                                      QStringLiteral("Black")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int row = 0; row < table->rowCount(); ++row) {
        const double x = run.outputCurvePoints[static_cast<std::size_t>(row)];
        table->setItem(row, 0, new QTableWidgetItem(NumberText::format(x / 2.55, u"#0.0#")));
        for (int ink = 0; ink < 4; ++ink)
            table->setItem(row, ink + 1,
                           new QTableWidgetItem(NumberText::format(curves[ink]->lookup(x) / 2.55, u"#0.00")));
    }
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(table);
    return page;
}

} // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), m_tabs(new QTabWidget(this))
{
    setWindowTitle(QStringLiteral("Tonvale2"));
    setCentralWidget(m_tabs);
    resize(900, 640);
}

void MainWindow::addSession(const std::shared_ptr<cSuperSessionDoc>& session)
{
    auto* runs = new QTabWidget;
    for (const auto& run : session->mySessRunDocs)
        runs->addTab(runView(*run), run->name);
    m_tabs->addTab(runs, session->name);
    m_tabs->setCurrentWidget(runs);
}

int MainWindow::sessionCount() const
{
    return m_tabs->count();
}

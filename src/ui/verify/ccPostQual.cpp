// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#include "ui/verify/ccPostQual.h"

#include "compare/CompResults.h"
#include "ui/controls/EdgeLayout.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QDropEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTreeWidget>

ccPostQual::ccPostQual(std::shared_ptr<cSuperSessionDoc> session, QWidget* parent)
    : QWidget(parent), m_samples(std::move(session))
{
    using L = EdgeLayout;
    m_layout = new EdgeLayout(this, QSize(978, 547));
    resize(978, 547);
    setAcceptDrops(true);
    auto* title = new QLabel(QStringLiteral("G7 / TVI  Verify"), this);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSize(16);
    title->setFont(f);
    m_layout->add(title, {4, 1, 288, 26}, L::LockNone);
    m_list = new QListWidget(this);
    m_layout->add(m_list, {10, 85, 180, 254}, L::LockLeft | L::LockTop | L::LockBottom);
    auto* heading = new QLabel(QStringLiteral("Samples"), this);
    m_layout->add(heading, {10, 63, 180, 20}, L::LockNone);
    m_plus = new QPushButton(QStringLiteral("+"), this);
    m_plus->setToolTip(QStringLiteral("Add verification files"));
    m_layout->add(m_plus, {10, 341, 26, 22}, L::LockLeft | L::LockBottom);
    m_minus = new QPushButton(QStringLiteral("\u2212"), this);
    m_minus->setToolTip(QStringLiteral("Remove the selected file"));
    m_minus->setEnabled(false);
    m_layout->add(m_minus, {37, 341, 26, 22}, L::LockLeft | L::LockBottom);
    auto* note = new QLabel(QStringLiteral("P2P target format not required"), this);
    QFont italic = note->font();
    italic.setItalic(true);
    note->setFont(italic);
    m_layout->add(note, {10, 519, 195, 20}, L::LockLeft | L::LockBottom);
    m_prompt = new QLabel(QStringLiteral("click to\nload\nmeasurement\nfiles"), m_list->viewport());
    m_prompt->setAlignment(Qt::AlignCenter);
    QFont big = m_prompt->font();
    big.setPointSize(14);
    m_prompt->setFont(big);
    m_prompt->setStyleSheet(QStringLiteral("color: rgb(150, 150, 150)"));
    m_prompt->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_prompt->resize(176, 250);
    m_tabs = new QTabBar(this);
    m_layout->add(m_tabs, {202, 36, 776, 26}, L::LockLeft | L::LockTop | L::LockRight);
    m_results = new QTreeWidget(this);
    m_results->setColumnCount(3);
    m_results->setHeaderLabels({QString(), QString(), QString()});
    m_results->setRootIsDecorated(false);
    m_results->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_layout->add(m_results, {202, 64, 776, 483}, L::LockAll);
    for (const auto& test : m_samples.tests().tabTests())
        m_tabs->addTab(QString(test->name).replace(u'&', QStringLiteral("&&")));

    connect(m_plus, &QPushButton::clicked, this, &ccPostQual::openSampleFile);
    connect(m_minus, &QPushButton::clicked, this, &ccPostQual::removeSampleFile);
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        m_samples.select(row);
        m_minus->setEnabled(row >= 0);
        m_prompt->setVisible(m_list->count() == 0);
        showResults();
    });
    connect(m_tabs, &QTabBar::currentChanged, this, [this] { showResults(); });
    updateSampleList();
}

ccPostQual::~ccPostQual() = default;

void ccPostQual::openSampleFile()
{
    const QString path = m_chooser ? m_chooser(this)
                                   : QFileDialog::getOpenFileName(this, QString(), QString(),
                                                                  QStringLiteral("Measurement text (*.txt);;All files (*)"));
    if (!path.isEmpty() && QFileInfo::exists(path))
        addSampleFile(path);
}

void ccPostQual::addSampleFile(const QString& path)
{
    if (m_samples.addSampleFile(path))
        updateSampleList();
}

void ccPostQual::removeSampleFile()
{
    m_samples.removeSampleFile();
    updateSampleList();
}

void ccPostQual::updateSampleList()
{
    {
        const QSignalBlocker block(m_list);
        m_list->clear();
        m_list->addItems(m_samples.rowNames());
        m_list->setCurrentRow(m_samples.selectedRow());
    }
    m_minus->setEnabled(m_samples.selectedRow() >= 0);
    m_prompt->setVisible(m_list->count() == 0);
    showResults();
}

void ccPostQual::showResults()
{
    m_results->clear();
    const auto tabs = m_samples.tests().tabTests();
    const int tab = m_tabs->currentIndex();
    if (tab < 0 || tab >= static_cast<int>(tabs.size()) || m_samples.selectedRow() < 0)
        return;
    cCompResults results;
    tabs[static_cast<std::size_t>(tab)]->reportResults(results);
    for (const cCompResultRow& row : results.rows) {
        auto* item = new QTreeWidgetItem(m_results, row.cells);
        for (int c = 0; c < 3; ++c) {
            std::optional<RGBColor> colour = c > 0 ? row.cellColors[static_cast<std::size_t>(c)] : std::nullopt;
            if (!colour)
                colour = row.rowColor;
            if (colour)
                item->setBackground(c, QColor(colour->red, colour->green, colour->blue));
        }
    }
}

bool ccPostQual::handlePaneChange(int key)
{
    const int n = m_tabs->count();
    if (n > 0 && (key == 29 || key == -29))
        m_tabs->setCurrentIndex((m_tabs->currentIndex() + 1) % n);
    else if (n > 0 && (key == 28 || key == -28))
        m_tabs->setCurrentIndex((m_tabs->currentIndex() + n - 1) % n);
    return true;
}

void ccPostQual::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void ccPostQual::dropEvent(QDropEvent* event)
{
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile() && url.toLocalFile().endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive))
            addSampleFile(url.toLocalFile());
}

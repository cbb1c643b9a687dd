// SPDX-License-Identifier: GPL-3.0-or-later
#include "SessionFakes.h"

#include "foundation/SessionContainer.h"
#include "foundation/SessionContainerItem.h"
#include "measurement/QVcolorList.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"

#include <QFile>

// The run is held weakly, and every connection below uses m_context as its context object, so the
// connections end when the pane is destroyed, whether or not the run lives on.
FakeRunPane::FakeRunPane(const std::shared_ptr<cSessionDocCurve>& shown) : run(shown)
{
    cSessionDocCurve* r = shown.get();
    QObject::connect(r, &cSessionDocRoot::curvesChanged, &m_context, [this] { ++curvesNotices; });
    QObject::connect(r, &cSessionDocRoot::setsChanged, &m_context, [this] { ++setsNotices; });
    QObject::connect(r, &cSessionDocRoot::nameChanged, &m_context, [this] { ++nameNotices; });
    // Each options notice copies the run's output curve set, but a sort of 0 leaves columnSort
    // unchanged, so columnSort holds the last nonzero sort seen.
    QObject::connect(r, &cSessionDocRoot::optionsChanged, &m_context, [this, r] {
        ++optionsNotices;
        shownOutputCurveSet = r->options().outputCurveSet;
        if (r->options().outputColumnSort != 0)
            columnSort = r->options().outputColumnSort;
    });
    // On each source notice, marovelText is set to the source run when hasMarovelSource holds and
    // is cleared to null otherwise.
    QObject::connect(r, &cSessionDocRoot::sourceChanged, &m_context, [this, r] {
        ++sourceNotices;
        marovelText = r->hasMarovelSource() ? r->mySourceCurveDoc.get() : nullptr;
    });
}

FakeSessionWindow::FakeSessionWindow(cSuperSessionDoc& session)
{
    QObject::connect(&session, &cSuperSessionDoc::runListChanged, &m_context, [this] { ++runListNotices; });
    QObject::connect(&session, &cSuperSessionDoc::runsRecalculated, &m_context,
                     [this] { ++recalculatedNotices; });
    // A start is counted only while the two counters are equal. A second start before
    // runsRecalculated is therefore not counted, and the start count stays at most one ahead.
    QObject::connect(&session, &cSuperSessionDoc::recalculationStarted, &m_context, [this, &session] {
        // Told once the recalculation holds the session, before any run.
        if (session.isRecalculating() && recalculatedNotices == recalculationStartNotices)
            ++recalculationStartNotices;
    });
    QObject::connect(&session, &cSuperSessionDoc::methodChanged, &m_context, [this] { ++methodNotices; });
    QObject::connect(&session, &cSuperSessionDoc::nameChanged, &m_context, [this] { ++nameNotices; });
    // Each value is kept in order, so tests can check the sequence of dirty changes and not just
    // how many there were.
    QObject::connect(&session, &cSuperSessionDoc::dirtyChanged, &m_context,
                     [this](bool dirty) { dirtyNotices.push_back(dirty); });
}

// EXPECT is used rather than ASSERT because the function returns a value. On a failed print or
// write, the test goes on with a path that may hold no file.
QString SessionFixture::printedFile(const QString& fileName, TargetPrinter::PrintedTarget target,
                                    const PressCondition& condition)
{
    const std::shared_ptr<QVcolorList> sheet = TargetPrinter::print(target, condition);
    EXPECT_TRUE(sheet);
    const QString file = path(fileName);
    QString error;
    EXPECT_TRUE(sheet && TargetPrinter::write(*sheet, file, TargetPrinter::Values::Lab, false, &error))
        << error.toStdString();
    return file;
}

// For "run0/measureSet1/s.txt", folders run0 and run0/measureSet1 are made, then s.txt is written.
// Any failing step returns false before commit, and commit runs only after every item is written.
bool writeContainer(const QString& file, const std::vector<std::pair<QString, QByteArray>>& items)
{
    const auto container = SessionContainer::create(file);
    for (const auto& [where, bytes] : items) {
        const QStringList parts = where.split(u'/');
        SessionContainerItem item = container->root();
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            item = item.child(parts[i]);
            if (!item.createFolder())
                return false;
        }
        if (!item.child(parts.last()).write(bytes))
            return false;
    }
    return container->commit();
}

QByteArray entryText(std::initializer_list<std::pair<const char*, const char*>> keys)
{
    QByteArray text;
    for (const auto& [name, value] : keys)
        text += QByteArray(name) + '\n' + QByteArray(value) + '\n';
    return text;
}

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

namespace {

// Items are collected depth first in the container's order, with paths joined by '/'. An item that
// fails to read is still added after a non-fatal failure.
void collectTextItems(const SessionContainerItem& folder, const QString& prefix, ContainerTextItems& items)
{
    for (const SessionContainerItem& item : folder.children()) {
        const QString path = prefix.isEmpty() ? item.name() : prefix + u'/' + item.name();
        if (item.isFolder()) {
            collectTextItems(item, path, items);
        } else {
            QByteArray bytes;
            EXPECT_TRUE(item.read(bytes)) << qPrintable(path);
            items.emplace_back(path, bytes);
        }
    }
}

} // namespace

ContainerTextItems textItemsOf(const SessionContainerItem& folder)
{
    ContainerTextItems items;
    collectTextItems(folder, QString(), items);
    return items;
}

// The list is built once, on the first call, and the same list is returned to every caller.
const QStringList& fourRunsStoredNames()
{
    static const QStringList names = {
        QStringLiteral("Run 1 - Calibration"), QStringLiteral("Run 2 -Verification1"),
        QStringLiteral("Run 3 -Verification2"), QStringLiteral("Run 4 -Verification3")};
    return names;
}

// A run with no sets gives "name: " with nothing after it.
QStringList runsAndSets(const cSuperSessionDoc& session)
{
    QStringList runs;
    for (const auto& run : session.mySessRunDocs) {
        QStringList sets;
        for (const auto& set : run->measLists)
            sets.append(set->name);
        runs.append(run->name + QStringLiteral(": ") + sets.join(u", "));
    }
    return runs;
}

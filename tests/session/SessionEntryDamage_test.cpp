// SPDX-License-Identifier: GPL-3.0-or-later
// A session file whose entries' names, compression methods or flags are
// garbled, one byte at a time, in the central directory or in the local
// headers: every byte of every such field of every entry, each several
// ways. Whatever the container makes of it, the session opened from it
// holds the file's runs (by folder: name, sets, source and curves), or the
// user is told of every run that differs. The file has runs based on
// others, so an entry moved to another run shows in the curves of the runs
// based on it.
#include "SessionFakes.h"

#include "color/Curve.h"
#include "foundation/SessionContainer.h"
#include "foundation/SessionContainerItem.h"
#include "foundation/ZipBuilder.h"
#include "measurement/QVcolorList.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
#include "support/TestPaths.h"

#include <QCryptographicHash>
#include <QHash>
#include <QMap>
#include <QSet>

#include <cctype>

namespace {

// What the session shows of one run, by its folder in the file.
struct RunState
{
    QString name;
    QStringList sets;
    QString source;             // the source's folder
    std::vector<double> curves; // the device curves sampled at a few inputs
    bool operator==(const RunState&) const = default;
};

QMap<QString, RunState> runStates(const cSuperSessionDoc& session)
{
    QMap<QString, RunState> runs;
    for (const auto& run : session.mySessRunDocs) {
        RunState s;
        s.name = run->name;
        for (const auto& set : run->measLists)
            s.sets.append(set->name);
        if (const auto& source = run->mySourceCurveDoc)
            s.source = QStringLiteral("%1 %2 (%3 sets)")
                           .arg(source->saveName, source->name)
                           .arg(source->measLists.size());
        // The device and gray curves at a few inputs, the output curves'
        // points whole.
        std::vector<std::shared_ptr<cCurve>> sampled = run->finalDeviceCurves;
        for (const auto& curve : {run->CgrayCurve, run->MgrayCurve, run->YgrayCurve, run->KgrayCurve})
            sampled.push_back(curve);
        for (const auto& curve : sampled)
            for (const int at : {15, 64, 128, 200})
                s.curves.push_back(curve ? curve->controlCurveArray2D(1, at) : -1.0);
        for (const auto& curve :
             {run->CgrayCurvePts, run->MgrayCurvePts, run->YgrayCurvePts, run->KgrayCurvePts}) {
            s.curves.push_back(curve ? curve->controlCurve2DpointNum0() : -1);
            for (int at = 0; curve && at <= curve->controlCurve2DpointNum0(); ++at) {
                s.curves.push_back(curve->controlCurveArray2D(0, at));
                s.curves.push_back(curve->controlCurveArray2D(1, at));
            }
        }
        // A second run of one folder is a run that differs.
        QString key = run->saveName;
        while (runs.contains(key))
            key += u'+';
        runs.insert(key, s);
    }
    return runs;
}

// The container's tree, items with their bytes and the damaged ones marked:
// two containers of one signature make one session.
QByteArray treeSignature(const SessionContainerItem& folder)
{
    QByteArray out;
    for (const SessionContainerItem& item : folder.children()) {
        out += item.name().toUtf8();
        if (item.isFolder()) {
            out += "/{" + treeSignature(item) + "}";
        } else {
            QByteArray bytes;
            out += item.read(bytes) ? QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()
                                    : QByteArray("damaged");
        }
        out += '\n';
    }
    return out;
}

// The other values a byte of a name is garbled to: a bit, and a character
// that keeps the name plausible (another run's or set's number, a letter).
QList<char> nameGarbles(char c)
{
    QList<char> to{char(c ^ 0x01)};
    if (std::isdigit(static_cast<unsigned char>(c)))
        to.append(char('0' + (c - '0' + 4) % 10));
    else if (c == '/')
        to.append('x');
    else
        to.append('(');
    return to;
}

} // namespace

class SessionEntryDamage : public SessionFixture
{
protected:
    // The runs the undamaged file opens with.
    QMap<QString, RunState> m_original;
    // Per container tree, what the session made of it was already judged
    // against the told runs: the runs that differ.
    QHash<QByteArray, QStringList> m_differing;

    void SetUp() override
    {
        const auto container = SessionContainer::openBytes(
            fileBytes(TestPaths::testData(QStringLiteral("session/previous/four runs.sess2"))));
        ASSERT_TRUE(container);
        const auto session = cSuperSessionDoc::openReadSessionFile(path(QStringLiteral("four runs.sess2")),
                                                                   container.get(), QString());
        ASSERT_TRUE(session);
        m_original = runStates(*session);
        ASSERT_EQ(m_original.size(), 4);
        // Run 4 is based on Run 1, so that an entry moved out of Run 1 shows.
        ASSERT_TRUE(m_original.value(QStringLiteral("run3")).source.startsWith(QStringLiteral("run0 ")));
        session->setDirty(false);
        session->close();
        m_differing.insert(treeSignature(container->root()), {});
    }

    // Opens the damaged bytes and checks that every run that differs from
    // the undamaged file's is named to the user.
    void judge(const QByteArray& bytes, const QString& what)
    {
        SCOPED_TRACE(qPrintable(what));
        QString detail;
        const auto container = SessionContainer::openBytes(bytes, nullptr, &detail);
        ASSERT_TRUE(container) << qPrintable(detail);
        // Every entry reported as read whole is in the tree.
        for (const SessionContainerDamage& d : container->damagedEntries()) {
            if (!d.read)
                continue;
            SessionContainerItem item = container->root();
            for (const QString& part : d.entry.split(u'/', Qt::SkipEmptyParts))
                item = item.child(part);
            EXPECT_TRUE(item.exists()) << qPrintable(d.entry + QStringLiteral(": ") + d.reason);
        }
        const QByteArray tree = treeSignature(container->root());
        if (m_differing.contains(tree))
            return;
        messages.clear();
        const auto session = cSuperSessionDoc::openReadSessionFile(path(QStringLiteral("damaged.sess2")),
                                                                   container.get(), QString());
        ASSERT_TRUE(session);
        const QString told = messages.messageTexts().join(u'\n');
        const QMap<QString, RunState> runs = runStates(*session);
        QStringList differing;
        for (auto run = m_original.cbegin(); run != m_original.cend(); ++run)
            if (runs.value(run.key()) != run.value())
                differing.append(run.key());
        for (auto run = runs.cbegin(); run != runs.cend(); ++run)
            if (!m_original.contains(run.key()))
                differing.append(run.key());
        // Named by the name the file gives the run, by the one it is shown
        // under, or by its folder.
        QSet<QString> named;
        for (const QString& folder : std::as_const(differing)) {
            const QString folderName = folder.section(u'+', 0, 0);
            const QStringList names = {m_original.value(folder).name, runs.value(folder).name};
            if (told.contains(folderName + u'/') || told.contains(u'"' + folderName + u'"') ||
                std::any_of(names.begin(), names.end(),
                            [&told](const QString& n) { return !n.isEmpty() && told.contains(n); }))
                named.insert(folder);
        }
        for (const QString& folder : std::as_const(differing)) {
            if (named.contains(folder))
                continue;
            // A run the file holds as it was (its name and sets), based on
            // the same run as before, which is named as differing: its
            // curves follow that run's, as the user is told.
            const RunState& was = m_original.value(folder);
            const RunState& is = runs.value(folder);
            const QString sourceFolder = was.source.section(u' ', 0, 0);
            const bool toldThroughSource = runs.contains(folder) && is.name == was.name &&
                                           is.sets == was.sets && !sourceFolder.isEmpty() &&
                                           is.source.section(u' ', 0, 0) == sourceFolder &&
                                           named.contains(sourceFolder);
            EXPECT_TRUE(toldThroughSource)
                << "the run of folder " << qPrintable(folder) << " differs unnamed; told:\n"
                << qPrintable(told);
        }
        session->setDirty(false);
        session->close();
        m_differing.insert(tree, differing);
    }
};

// Every byte of every entry's name, in its directory record and in its
// local header, garbled two ways.
TEST_F(SessionEntryDamage, aGarbledNameMovesNoEntryToAnotherRunUnnamed)
{
    const QByteArray original =
        fileBytes(TestPaths::testData(QStringLiteral("session/previous/four runs.sess2")));
    const ZipBuilder::Layout layout = ZipBuilder::layoutOf(original);
    ASSERT_EQ(layout.entries.size(), 19);
    for (const ZipBuilder::Layout::Record& r : layout.entries) {
        for (const bool local : {false, true}) {
            const qsizetype at = local ? r.local + 30 : r.central + 46;
            for (qsizetype k = 0; k < r.name.size(); ++k) {
                for (const char to : nameGarbles(r.name.at(k))) {
                    QByteArray bytes = original;
                    bytes[at + k] = to;
                    judge(bytes, QStringLiteral("%1 of %2 named %3")
                                     .arg(local ? u"local header" : u"record", QString::fromUtf8(r.name),
                                          QString::fromUtf8(bytes.mid(at, r.name.size()))));
                    if (HasFatalFailure())
                        return;
                }
            }
        }
    }
}

// Every byte of every entry's compression method and flags, in its
// directory record and in its local header: an unknown method, another
// known one, the flags of encryption, of a data descriptor and of UTF-8
// names.
TEST_F(SessionEntryDamage, aGarbledMethodOrFlagCostsNoMoreThanItsEntry)
{
    const QByteArray original =
        fileBytes(TestPaths::testData(QStringLiteral("session/previous/four runs.sess2")));
    const ZipBuilder::Layout layout = ZipBuilder::layoutOf(original);
    ASSERT_EQ(layout.entries.size(), 19);
    struct Field
    {
        const char* what;
        qsizetype central;    // its place in a directory record
        qsizetype local;      // in a local header
        QList<QList<int>> to; // per byte: values XORed in, or set (>= 0x100: 0x100 + value)
    };
    const Field fields[] = {
        {"flags", 8, 6, {{0x01, 0x08, 0x40, 0x02}, {0x01, 0x08}}},
        {"method", 10, 8, {{0x01, 0x100 + 99, 0x100 + 0, 0x100 + 8, 0x100 + 12}, {0x01, 0x80}}},
    };
    for (const ZipBuilder::Layout::Record& r : layout.entries) {
        for (const Field& f : fields) {
            for (const bool local : {false, true}) {
                const qsizetype at = (local ? r.local : r.central) + (local ? f.local : f.central);
                for (qsizetype k = 0; k < 2; ++k) {
                    for (const int how : f.to[k]) {
                        QByteArray bytes = original;
                        const char before = bytes.at(at + k);
                        bytes[at + k] = how >= 0x100 ? char(how - 0x100) : char(before ^ how);
                        if (bytes.at(at + k) == before)
                            continue;
                        judge(bytes, QStringLiteral("%1 of %2, byte %3 %4 %5")
                                         .arg(QLatin1String(f.what), QString::fromUtf8(r.name))
                                         .arg(k)
                                         .arg(local ? u"in its local header" : u"in its record")
                                         .arg(how >= 0x100 ? QStringLiteral("set to %1").arg(how - 0x100)
                                                           : QStringLiteral("^ %1").arg(how)));
                        if (HasFatalFailure())
                            return;
                    }
                }
            }
        }
    }
}

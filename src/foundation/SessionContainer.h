// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class SessionContainerItem;

// An entry of a session container's file that was not read as its file
// records it: its name as stored (made fit to be shown) and why. `read` says
// that the entry was read whole all the same (by its own local header) and
// is in the tree, so saving loses nothing of it but rewrites the directory.
// `endUnknown` marks the archive's directory made again from its entries'
// local headers where every byte before it belongs to an entry found whole:
// entries that followed the last one found (a file cut right after an
// entry) leave no trace in the file, and only what the entries themselves
// say (a session's counts) can tell whether any are missing.
// `remade` marks that directory wherever it was made again, also where some
// bytes before it belong to no entry found whole (`read` false): any entry
// whose header is lost, or that followed the last one found, leaves no trace
// there either, and again only what the entries say can name it.
struct SessionContainerDamage
{
    QString entry;
    QString reason;
    bool read = false;
    bool endUnknown = false;
    bool remade = false;
};
namespace SessionContainerTree {
struct Tree;
}

// Caps of a session container. Writing refuses what reading would refuse,
// so every container that commits can be opened again.
struct SessionContainerLimits
{
    qint64 maxFileBytes = qint64(256) << 20;  // the archive file
    qint64 maxItemBytes = qint64(64) << 20;   // one text item
    qint64 maxTotalBytes = qint64(256) << 20; // all text items; all that reading inflates
    int maxEntries = 10000;                   // folders and text items
    int maxDepth = 16;                        // nesting of folders
    // An entry's whole name (its path) in bytes: above the longest a
    // session writes (a run's folder, a set's folder and a set's file name
    // of 120 characters), far below what the archive's fields can state.
    int maxNameBytes = 1024;
    // The work a read may do on the file's own bytes beyond
    // kWorkPerFileByte times its size, however small the file (see
    // SessionArchiveRepair::ReadMeter). Only tests change it, to pin the
    // reader's caps with small files.
    qint64 workAllowance = qint64(16) << 20;
};

// The single-file container of a session: a small tree of named folders and
// text items, kept in memory and stored as a ZIP archive (folders as
// directory entries, text items as files). Names are exact: two names that
// differ only in letter case are two items, and neither is found by the
// other's spelling.
//
// Nothing touches the disk but open (which reads the whole file into memory)
// and commit (which writes the whole archive atomically through SafeFileWriter).
// Reading treats the file as hostile: sizes, counts and depth are capped,
// entry names are checked (no "..", no absolute or drive names, no
// separators other than "/"), and nothing is ever extracted to disk.
//
// A damaged file is read as far as it is whole. An entry that the central
// directory's record cannot read (a wrong checksum, size or offset in the
// record, entries moved) but that is whole under its own local header is
// read by that header and named in damagedEntries(), so that saving over
// the file asks first. So is one whose record gives another name than its
// whole local header: one garbled byte cannot tell which is right, so it
// takes the name the rest of the file confirms (its folders hold other
// entries, its own name stands for another entry's elsewhere; see
// SessionArchiveRepair::NameEvidence), and where neither or both are
// confirmed it is named and left out, unless the two names agree on every
// folder and differ in its own name alone: then it is read under its local
// header's name (its record's where the header's is no name an entry can
// have or an agreed folder's) and both are named. A name that the headers
// of two such entries give is neither's: each is read by its record's name
// where that passes the same rule, and is otherwise left out, named by both
// its names, whatever order the two stand in; so is a name that the records
// of two such entries give (each is then read by its header's name where
// that passes the rule), whatever order they stand in, in the directory or
// in the file. Both ways of finding the
// entries (by the directory, by the local headers) ask one rule for the
// name (NameEvidence::decide), so the same file reads the same either way.
// A directory made again from the local headers
// is named too, as repaired where every byte before it belongs to an entry
// found whole, as lost otherwise. A method or flag in its record that
// the reader cannot read by is taken from its whole local header. Names
// longer than maxNameBytes are damage, never copied whole. libzip only ever
// reads a view of the file rebuilt around one end record (never the file as
// it is, nor the 64-bit format, which no session needs within the caps).
// What frames the entries (bytes before or after the
// archive, the counts, size, offset and comment length of its end record,
// local headers unlike the directory) costs nothing as long as the central
// directory itself is found. Each entry is
// read through to its end, its size and checksum checked; one that is not
// whole, that is stored twice with contents that differ, whose name cannot
// be taken, or that is too large, is named in damagedEntries() and the rest
// is read. Such a text item keeps its place in its folder as an item that
// cannot be read (isDamaged), so that nothing else is taken for it. A file
// whose central directory cannot be found, or that is too large or holds too
// many entries, is refused as a whole.
//
// A small file may name one large entry thousands of times: copies of one
// name are told apart by the size and checksum recorded, never inflated
// again, and a record that points at the local header of an earlier one is
// named and not read. Every byte inflated counts against maxTotalBytes, and
// the reading can be cancelled between entries and inside one (GoOn).
//
// Item handles (SessionContainerItem) share the tree and stay valid after
// the container object is gone. Not thread-safe: use it from one thread.
class SessionContainer
{
public:
    using Limits = SessionContainerLimits;
    // Asked while a file is read with the bytes inflated so far: between
    // entries, between chunks of an entry as it is inflated, and after
    // every megabyte of work of the other stages (the search for the
    // directory, the search by local headers, libzip's own reading). When
    // it answers false the reading stops at once, it is not asked again,
    // no stage starts anything more, and nothing is opened. It is asked on
    // the thread that reads.
    using GoOn = std::function<bool(qint64 bytesInflated)>;

    // The message for a file that cannot be opened as a session container.
    static QString openFailureMessage();

    ~SessionContainer();
    SessionContainer(const SessionContainer&) = delete;
    SessionContainer& operator=(const SessionContainer&) = delete;

    // A new, empty container that commit() will write to path. Nothing is
    // written before that.
    static std::unique_ptr<SessionContainer> create(const QString& path, const Limits& limits = Limits());
    // The container stored in the file, or nullptr when the file is not one
    // (missing, empty, not a ZIP archive, or failing a check). *error then
    // receives openFailureMessage() and *detail the reason, for the log.
    static std::unique_ptr<SessionContainer> open(const QString& path, QString* error = nullptr,
                                                  QString* detail = nullptr, const Limits& limits = Limits(),
                                                  const GoOn& goOn = {});
    // The same for the bytes of a file; commit() then needs setPath().
    static std::unique_ptr<SessionContainer> openBytes(const QByteArray& bytes, QString* error = nullptr,
                                                       QString* detail = nullptr,
                                                       const Limits& limits = Limits(),
                                                       const GoOn& goOn = {});

    QString path() const { return m_path; }
    void setPath(const QString& path) { m_path = path; }
    // The root folder.
    SessionContainerItem root() const;

    // The entries of the file that were not read whole: the unreadable
    // items of the tree, then the entries that are not in it.
    QList<SessionContainerDamage> damagedEntries() const;

    // The archive's bytes, without the items that could not be read; empty
    // (with a message in *error) when the tree exceeds the limits or the
    // archive cannot be built.
    QByteArray toBytes(QString* error = nullptr) const;
    // Writes the whole archive to path() in one atomic replace: the file
    // holds either its previous contents or the complete new archive.
    bool commit(QString* error = nullptr) const;

private:
    SessionContainer(std::shared_ptr<SessionContainerTree::Tree> tree, QString path);

    std::shared_ptr<SessionContainerTree::Tree> m_tree;
    QString m_path;
};

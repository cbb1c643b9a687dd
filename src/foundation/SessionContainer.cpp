// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/SessionContainer.h"

#include "foundation/FileChecks.h"
#include "foundation/Log.h"
#include "foundation/SafeFileWriter.h"
#include "foundation/SessionContainerItem.h"
#include "foundation/SessionContainerTree.h"

#include <QFile>
#include <QStringDecoder>

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using SessionContainerTree::Node;
using SessionContainerTree::Tree;

namespace {

// The smallest ZIP archive: an end-of-central-directory record alone.
constexpr qsizetype kEmptyArchiveBytes = 22;

void setText(QString* out, const QString& text)
{
    if (out)
        *out = text;
}

QString zipErrorText(zip_error_t* error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

// Closes what the reader opened on every path.
struct OpenArchive
{
    zip_source_t* source = nullptr;
    zip_t* archive = nullptr;
    ~OpenArchive()
    {
        if (archive)
            zip_discard(archive); // also frees the source
        else if (source)
            zip_source_free(source);
    }
};

// Builds the tree from a ZIP archive held in memory. Returns "" on success,
// otherwise why the archive is refused.
class Reader
{
public:
    Reader(Tree& tree, const SessionContainer::Limits& limits) : m_tree(tree), m_limits(limits) {}

    QString read(const QByteArray& bytes)
    {
        if (bytes.isEmpty())
            return QStringLiteral("the file is empty");
        if (bytes.size() < kEmptyArchiveBytes)
            return QStringLiteral("the file is too short to be a ZIP archive");
        if (bytes.size() > m_limits.maxFileBytes)
            return QStringLiteral("the file is too large");

        const QString counted = checkEntryCounts(bytes);
        if (!counted.isEmpty())
            return counted;

        zip_error_t error;
        zip_error_init(&error);
        OpenArchive zip;
        zip.source =
            zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
        if (!zip.source) {
            const QString text = zipErrorText(&error);
            zip_error_fini(&error);
            return text;
        }
        zip.archive = zip_open_from_source(zip.source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (!zip.archive) {
            const QString text = QStringLiteral("not a ZIP archive (%1)").arg(zipErrorText(&error));
            zip_error_fini(&error);
            return text;
        }
        zip_error_fini(&error);

        const zip_int64_t count = zip_get_num_entries(zip.archive, 0);
        if (count < 0 || count > m_limits.maxEntries)
            return QStringLiteral("too many entries (%1)").arg(count);
        for (zip_int64_t i = 0; i < count; ++i) {
            const QString problem = readEntry(zip.archive, static_cast<zip_uint64_t>(i));
            if (!problem.isEmpty())
                return problem;
        }
        return QString();
    }

private:
    static quint64 little(const QByteArray& bytes, qsizetype at, int width)
    {
        quint64 v = 0;
        for (int k = width - 1; k >= 0; --k)
            v = (v << 8) | static_cast<unsigned char>(bytes.at(at + k));
        return v;
    }

    // libzip sizes its tables by the entry counts of the end records before
    // any entry is looked at, so the counts are checked first, on every
    // record that could be taken for the end of the archive.
    QString checkEntryCounts(const QByteArray& bytes) const
    {
        const quint64 most = static_cast<quint64>(m_limits.maxEntries);
        const qsizetype last = bytes.size() - kEmptyArchiveBytes;
        const qsizetype first = std::max<qsizetype>(0, last - 0xFFFF);
        for (qsizetype at = last; at >= first; --at) {
            if (bytes.at(at) != 'P' || bytes.at(at + 1) != 'K' || bytes.at(at + 2) != 5 ||
                bytes.at(at + 3) != 6)
                continue;
            if (little(bytes, at + 8, 2) > most || little(bytes, at + 10, 2) > most)
                return QStringLiteral("too many entries");
            if (at < 20)
                continue;
            const qsizetype locator = at - 20;
            if (bytes.at(locator) != 'P' || bytes.at(locator + 1) != 'K' || bytes.at(locator + 2) != 6 ||
                bytes.at(locator + 3) != 7)
                continue;
            const quint64 record = little(bytes, locator + 8, 8);
            if (bytes.size() < 56 || record > static_cast<quint64>(bytes.size() - 56))
                continue;
            const auto r = static_cast<qsizetype>(record);
            if (bytes.at(r) == 'P' && bytes.at(r + 1) == 'K' && bytes.at(r + 2) == 6 &&
                bytes.at(r + 3) == 6 && (little(bytes, r + 24, 8) > most || little(bytes, r + 32, 8) > most))
                return QStringLiteral("too many entries");
        }
        return QString();
    }

    QString readEntry(zip_t* archive, zip_uint64_t index)
    {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, index, 0, &st) != 0)
            return QStringLiteral("entry %1 cannot be read").arg(index);
        const zip_uint64_t needed =
            ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
        if ((st.valid & needed) != needed)
            return QStringLiteral("entry %1 is incomplete").arg(index);

        QStringDecoder decode(QStringDecoder::Utf8);
        const QString fullName = decode(QByteArrayView(st.name));
        if (decode.hasError())
            return QStringLiteral("entry %1 has a name that is not UTF-8").arg(index);
        const bool isFolder = fullName.endsWith(u'/');
        const QString name = isFolder ? fullName.chopped(1) : fullName;
        if (name.startsWith(u'/'))
            return QStringLiteral("entry \"%1\" has an absolute name").arg(fullName);
        const QStringList path = name.split(u'/');
        for (const QString& part : path) {
            if (part.isEmpty() || part == u"." || part == u"..")
                return QStringLiteral("entry \"%1\" leaves its folder").arg(fullName);
            if (SessionContainerItem::acceptableName(part) != part)
                return QStringLiteral("entry \"%1\" has an unacceptable name").arg(fullName);
        }
        const int folderDepth = static_cast<int>(path.size()) - (isFolder ? 0 : 1);
        if (folderDepth > m_limits.maxDepth)
            return QStringLiteral("entry \"%1\" is nested too deeply").arg(fullName);
        if (st.encryption_method != ZIP_EM_NONE)
            return QStringLiteral("entry \"%1\" is encrypted").arg(fullName);
        if (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE)
            return QStringLiteral("entry \"%1\" uses an unknown compression").arg(fullName);
        if (isFolder && st.size != 0)
            return QStringLiteral("folder entry \"%1\" holds data").arg(fullName);
        if (st.size > static_cast<zip_uint64_t>(m_limits.maxItemBytes))
            return QStringLiteral("entry \"%1\" is too large (%2 bytes)").arg(fullName).arg(st.size);
        if (m_totalBytes + static_cast<qint64>(st.size) > m_limits.maxTotalBytes)
            return QStringLiteral("the entries are too large together");

        Node* parent = &m_tree.root;
        for (qsizetype k = 0; k + 1 < path.size(); ++k) {
            QString problem;
            parent = folderIn(parent, path.at(k), fullName, problem);
            if (!parent)
                return problem;
        }
        if (isFolder) {
            QString problem;
            return folderIn(parent, path.last(), fullName, problem) ? QString() : problem;
        }
        if (parent->find(path.last()))
            return QStringLiteral("entry \"%1\" is stored twice").arg(fullName);
        QByteArray data;
        const QString problem = readData(archive, index, st.size, fullName, data);
        if (!problem.isEmpty())
            return problem;
        Node* item = addNode(parent, path.last(), false);
        if (!item)
            return QStringLiteral("too many entries");
        item->data = data;
        m_totalBytes += data.size();
        m_tree.totalBytes = m_totalBytes;
        return QString();
    }

    // The folder of that name in parent, made when missing (also for the
    // folders that an archive names only through the paths of its files).
    Node* folderIn(Node* parent, const QString& name, const QString& entry, QString& problem)
    {
        if (Node* existing = parent->find(name)) {
            if (existing->folder)
                return existing;
            problem = QStringLiteral("entry \"%1\" uses a text item as a folder").arg(entry);
            return nullptr;
        }
        Node* folder = addNode(parent, name, true);
        if (!folder)
            problem = QStringLiteral("too many entries");
        return folder;
    }

    Node* addNode(Node* parent, const QString& name, bool folder)
    {
        if (m_tree.entries >= m_limits.maxEntries)
            return nullptr;
        ++m_tree.entries;
        return parent->addChild(name, folder);
    }

    static QString readData(zip_t* archive, zip_uint64_t index, zip_uint64_t size, const QString& entry,
                            QByteArray& data)
    {
        zip_file_t* file = zip_fopen_index(archive, index, 0);
        if (!file)
            return QStringLiteral("entry \"%1\" cannot be opened").arg(entry);
        data.resize(static_cast<qsizetype>(size));
        zip_uint64_t got = 0;
        bool ok = true;
        while (got < size) {
            const zip_int64_t n = zip_fread(file, data.data() + got, size - got);
            if (n <= 0) {
                ok = false;
                break;
            }
            got += static_cast<zip_uint64_t>(n);
        }
        // The stored size must be the whole of the data, and its checksum right.
        char extra = 0;
        if (ok && zip_fread(file, &extra, 1) != 0)
            ok = false;
        if (zip_fclose(file) != 0)
            ok = false;
        return ok ? QString() : QStringLiteral("entry \"%1\" is damaged").arg(entry);
    }

    Tree& m_tree;
    const SessionContainer::Limits& m_limits;
    qint64 m_totalBytes = 0;
};

// The deflate level of every entry written (zlib's 1 to 9).
constexpr zip_uint32_t kDeflateLevel = 1;

// Adds the nodes below `node` to the archive, depth first in stored order.
bool addToArchive(zip_t* archive, const Node& node, const QString& prefix, QString& problem)
{
    for (const auto& child : node.children) {
        const QString path = prefix + child->name;
        const QByteArray name = path.toUtf8();
        if (child->folder) {
            if (zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8) < 0) {
                problem = QString::fromUtf8(zip_strerror(archive));
                return false;
            }
            if (!addToArchive(archive, *child, path + u'/', problem))
                return false;
            continue;
        }
        // The tree outlives zip_close, so the data is not copied.
        zip_source_t* source = zip_source_buffer(archive, child->data.constData(),
                                                 static_cast<zip_uint64_t>(child->data.size()), 0);
        const zip_int64_t index =
            source ? zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (source)
                zip_source_free(source);
            problem = QString::fromUtf8(zip_strerror(archive));
            return false;
        }
        // Plain deflate, as every reader of these files expects, at the
        // level that saves fastest: the best level takes several times as
        // long for a file a fifth smaller.
        if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                     kDeflateLevel) != 0) {
            problem = QString::fromUtf8(zip_strerror(archive));
            return false;
        }
    }
    return true;
}

QByteArray buildArchive(const Tree& tree, QString& problem)
{
    if (tree.root.children.empty()) {
        // libzip writes nothing at all for an archive without entries.
        QByteArray empty(kEmptyArchiveBytes, '\0');
        empty[0] = 'P';
        empty[1] = 'K';
        empty[2] = 5;
        empty[3] = 6;
        return empty;
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) {
        problem = zipErrorText(&error);
        zip_error_fini(&error);
        return QByteArray();
    }
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        problem = zipErrorText(&error);
        zip_error_fini(&error);
        zip_source_free(buffer);
        return QByteArray();
    }
    zip_error_fini(&error);
    zip_source_keep(buffer); // read back after zip_close
    if (!addToArchive(archive, tree.root, QString(), problem)) {
        zip_discard(archive);
        zip_source_free(buffer);
        return QByteArray();
    }
    if (zip_close(archive) != 0) {
        problem = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        zip_source_free(buffer);
        return QByteArray();
    }
    QByteArray bytes;
    bool ok = zip_source_open(buffer) == 0;
    if (ok) {
        ok = zip_source_seek(buffer, 0, SEEK_END) == 0;
        const zip_int64_t size = ok ? zip_source_tell(buffer) : -1;
        ok = ok && size >= 0 && zip_source_seek(buffer, 0, SEEK_SET) == 0;
        if (ok) {
            bytes.resize(static_cast<qsizetype>(size));
            ok = zip_source_read(buffer, bytes.data(), static_cast<zip_uint64_t>(size)) == size;
        }
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    if (!ok) {
        problem = QStringLiteral("the archive cannot be read back from memory");
        return QByteArray();
    }
    return bytes;
}

} // namespace

QString SessionContainer::openFailureMessage()
{
    return QStringLiteral("Error opening session file. File may be busy or damaged");
}

SessionContainer::SessionContainer(std::shared_ptr<Tree> tree, QString path)
    : m_tree(std::move(tree)), m_path(std::move(path))
{
}

SessionContainer::~SessionContainer() = default;

std::unique_ptr<SessionContainer> SessionContainer::create(const QString& path, const Limits& limits)
{
    auto tree = std::make_shared<Tree>();
    tree->limits = limits;
    return std::unique_ptr<SessionContainer>(new SessionContainer(std::move(tree), path));
}

std::unique_ptr<SessionContainer> SessionContainer::open(const QString& path, QString* error, QString* detail,
                                                         const Limits& limits)
{
    // Before opening: open() on a pipe waits for a writer that may never come.
    if (const QString why = FileChecks::notARegularFile(path); !why.isEmpty()) {
        setText(error, openFailureMessage());
        setText(detail, QStringLiteral("It %1.").arg(why));
        App::debugLog(QStringLiteral("refused the session file \"%1\": it %2").arg(path, why));
        return nullptr;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setText(error, openFailureMessage());
        setText(detail, file.errorString());
        App::debugLog(
            QStringLiteral("cannot open the session file \"%1\": %2").arg(path, file.errorString()));
        return nullptr;
    }
    if (file.size() > limits.maxFileBytes) {
        setText(error, openFailureMessage());
        setText(detail, QStringLiteral("the file is too large"));
        App::debugLog(QStringLiteral("refused the session file \"%1\": it is too large").arg(path));
        return nullptr;
    }
    // Read straight into one buffer, never holding more than one byte beyond
    // the limit: first the size the file had when opened and one byte more
    // (which tells a file that grew meanwhile), then in chunks.
    const qint64 expected = std::min(file.size(), limits.maxFileBytes) + 1;
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(expected));
    bool readFailed = false;
    while (bytes.size() <= limits.maxFileBytes) {
        const qsizetype at = bytes.size();
        const qint64 room = at < expected ? expected - at : qint64(1) << 16;
        const qint64 want = std::min<qint64>(room, limits.maxFileBytes + 1 - at);
        bytes.resize(at + static_cast<qsizetype>(want));
        const qint64 got = file.read(bytes.data() + at, want);
        bytes.resize(at + static_cast<qsizetype>(std::max<qint64>(got, 0)));
        if (got <= 0) {
            readFailed = got < 0;
            break;
        }
    }
    if (readFailed || file.error() != QFileDevice::NoError) {
        setText(error, openFailureMessage());
        setText(detail, file.errorString());
        App::debugLog(
            QStringLiteral("cannot read the session file \"%1\": %2").arg(path, file.errorString()));
        return nullptr;
    }
    auto container = openBytes(bytes, error, detail, limits);
    if (container)
        container->m_path = path;
    else
        App::debugLog(QStringLiteral("refused the session file \"%1\"").arg(path));
    return container;
}

std::unique_ptr<SessionContainer> SessionContainer::openBytes(const QByteArray& bytes, QString* error,
                                                              QString* detail, const Limits& limits)
{
    auto tree = std::make_shared<Tree>();
    tree->limits = limits;
    const QString problem = Reader(*tree, limits).read(bytes);
    if (!problem.isEmpty()) {
        setText(error, openFailureMessage());
        setText(detail, problem);
        App::debugLog(QStringLiteral("not a session file: ") + problem);
        return nullptr;
    }
    return std::unique_ptr<SessionContainer>(new SessionContainer(std::move(tree), QString()));
}

SessionContainerItem SessionContainer::root() const
{
    return SessionContainerItem(m_tree, QStringList());
}

QByteArray SessionContainer::toBytes(QString* error) const
{
    QString problem;
    QByteArray bytes = buildArchive(*m_tree, problem);
    if (bytes.isEmpty()) {
        setText(error, QStringLiteral("Cannot build the session file: %1").arg(problem));
        return bytes;
    }
    if (bytes.size() > m_tree->limits.maxFileBytes) {
        setText(error, QStringLiteral("Cannot build the session file: it would be too large"));
        return QByteArray();
    }
    return bytes;
}

bool SessionContainer::commit(QString* error) const
{
    const QByteArray bytes = toBytes(error);
    if (bytes.isEmpty())
        return false;
    if (m_path.isEmpty()) {
        setText(error, QStringLiteral("Cannot write the session file: it has no file"));
        return false;
    }
    return SafeFileWriter::writeFile(m_path, bytes, error);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/SessionContainerItem.h"

#include "foundation/SessionContainerTree.h"

using SessionContainerTree::Node;
using SessionContainerTree::Tree;

namespace {

// The cap on one name's UTF-8 length, applied by acceptableName; it holds for each name of a path,
// while the path as a whole answers to the container's maxNameBytes.
constexpr int kMaxNameBytes = 255;

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Counts the node itself and every node below it, so removing a folder that holds two text items
// takes 3 off the tree's entry count.
int countNodes(const Node& node)
{
    int n = 1;
    for (const auto& child : node.children)
        n += countNodes(*child);
    return n;
}

// Sums the stored data of the node and all its descendants, so remove can take a whole subtree's
// bytes off totalBytes in one step.
qint64 countBytes(const Node& node)
{
    qint64 n = node.data.size();
    for (const auto& child : node.children)
        n += countBytes(*child);
    return n;
}

} // namespace

SessionContainerItem::SessionContainerItem(std::shared_ptr<Tree> tree, QStringList path)
    : m_tree(std::move(tree)), m_path(std::move(path))
{
}

// Turns any string into one name: "/", "\\", ":", control characters, DEL and unpaired surrogates
// become "_" (so "a/b" becomes "a_b", one name, never a path), an empty name or "." becomes "_",
// ".." becomes "__", and the result is cut to kMaxNameBytes.
QString SessionContainerItem::acceptableName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // A valid pair is copied whole and the index moves past its low half, so only unpaired
        // halves reach the check below.
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            out += c;
            out += name.at(++i);
            continue;
        }
        const char16_t u = c.unicode();
        const bool bad = u == u'/' || u == u'\\' || u == u':' || u < 0x20 || u == 0x7F || c.isSurrogate();
        out += bad ? QChar(u'_') : c;
    }
    if (out.isEmpty() || out == u".")
        out = QStringLiteral("_");
    else if (out == u"..")
        out = QStringLiteral("__");
    // Keep whole characters while they fit. The UTF-8 length is counted in
    // one pass: names come from files, and re-encoding the name for every
    // character cut would take quadratic time on a long one. Every surrogate
    // left here belongs to a pair, which takes 4 bytes.
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char16_t u = out.at(i).unicode();
        // For example "é" (U+00E9) takes 2 bytes: a name of 128 of them is 256 bytes, so 127 are
        // kept (254 bytes) and the cut falls at index 127.
        const int width = QChar::isHighSurrogate(u) ? 4 : u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        if (bytes + width > kMaxNameBytes) {
            out.truncate(i);
            break;
        }
        bytes += width;
        // The low half of a pair is skipped so the pair is counted once; the cut therefore only
        // ever falls before a whole character.
        if (width == 4)
            ++i;
    }
    return out;
}

// The root's path is empty and has no name; a path that no longer resolves still answers with its
// last name.
QString SessionContainerItem::name() const
{
    if (m_path.isEmpty())
        return QString();
    if (m_tree) {
        if (const Node* node = m_tree->resolve(m_path))
            return node->name;
    }
    return m_path.last();
}

bool SessionContainerItem::exists() const
{
    return m_tree && m_tree->resolve(m_path) != nullptr;
}

bool SessionContainerItem::isFolder() const
{
    const Node* node = m_tree ? m_tree->resolve(m_path) : nullptr;
    return node && node->folder;
}

bool SessionContainerItem::isDamaged() const
{
    const Node* node = m_tree ? m_tree->resolve(m_path) : nullptr;
    // A text item is damaged while its problem text is set; folders never are.
    return node && !node->folder && !node->problem.isEmpty();
}

QString SessionContainerItem::contestedName() const
{
    const Node* node = m_tree ? m_tree->resolve(m_path) : nullptr;
    return node && !node->folder ? node->contested : QString();
}

// On failure bytes is left as it was and *error says whether the item is missing, a folder or
// unreadable.
bool SessionContainerItem::read(QByteArray& bytes, QString* error) const
{
    const Node* node = m_tree ? m_tree->resolve(m_path) : nullptr;
    if (!node) {
        setError(error, QStringLiteral("\"%1\" does not exist in the session file").arg(m_path.join(u'/')));
        return false;
    }
    if (node->folder) {
        setError(error, QStringLiteral("\"%1\" is a folder, not a text item").arg(m_path.join(u'/')));
        return false;
    }
    if (!node->problem.isEmpty()) {
        setError(error, QStringLiteral("\"%1\" cannot be read from the session file: %2")
                            .arg(m_path.join(u'/'), node->problem));
        return false;
    }
    bytes = node->data;
    return true;
}

// Every check runs before anything changes, so a refused write leaves the tree and its counters as
// they were.
bool SessionContainerItem::write(const QByteArray& bytes, QString* error)
{
    const QString where = m_path.join(u'/');
    if (!m_tree || m_path.isEmpty()) {
        setError(error, QStringLiteral("Cannot write the root of a session file"));
        return false;
    }
    // The path without its last name is the parent's; for a one-name path it is the empty path.
    Node* parent = m_tree->resolve(m_path.mid(0, m_path.size() - 1));
    if (!parent || !parent->folder) {
        setError(error, QStringLiteral("Cannot write \"%1\": its folder does not exist").arg(where));
        return false;
    }
    const SessionContainer::Limits& limits = m_tree->limits;
    if (bytes.size() > limits.maxItemBytes) {
        setError(error, QStringLiteral("Cannot write \"%1\": it is too large").arg(where));
        return false;
    }
    Node* node = parent->find(m_path.last());
    if (node && node->folder) {
        setError(error, QStringLiteral("Cannot write \"%1\": it is a folder").arg(where));
        return false;
    }
    const qint64 previous = node ? node->data.size() : 0;
    // Replacing counts only the difference: with totalBytes 100 and an old item of 30, writing 50
    // bytes checks 120 against maxTotalBytes; only a new item needs a free entry.
    if (m_tree->totalBytes - previous + bytes.size() > limits.maxTotalBytes ||
        (!node && m_tree->entries >= limits.maxEntries)) {
        setError(error,
                 QStringLiteral("Cannot write \"%1\": the session file would be too large").arg(where));
        return false;
    }
    if (!node) {
        node = parent->addChild(m_path.last(), false);
        ++m_tree->entries;
    }
    node->data = bytes;
    // Writing over a damaged item makes it an ordinary, readable one.
    node->problem.clear();
    m_tree->totalBytes += bytes.size() - previous;
    return true;
}

// Nothing is created and the parent need not exist; the handle only names a path, which read,
// write or createFolder act on later.
SessionContainerItem SessionContainerItem::child(const QString& name) const
{
    if (!m_tree)
        return SessionContainerItem();
    QStringList path = m_path;
    path.append(acceptableName(name));
    return SessionContainerItem(m_tree, path);
}

// Creating a folder that exists already succeeds; the depth check lets a path of maxDepth names
// through and refuses one more.
bool SessionContainerItem::createFolder(QString* error)
{
    const QString where = m_path.join(u'/');
    if (!m_tree) {
        setError(error, QStringLiteral("The item belongs to no session file"));
        return false;
    }
    if (Node* node = m_tree->resolve(m_path)) {
        if (node->folder)
            return true;
        setError(error,
                 QStringLiteral("Cannot create the folder \"%1\": a text item has that name").arg(where));
        return false;
    }
    Node* parent = m_tree->resolve(m_path.mid(0, m_path.size() - 1));
    if (!parent || !parent->folder) {
        setError(error,
                 QStringLiteral("Cannot create the folder \"%1\": its folder does not exist").arg(where));
        return false;
    }
    if (m_path.size() > m_tree->limits.maxDepth || m_tree->entries >= m_tree->limits.maxEntries) {
        setError(error, QStringLiteral("Cannot create the folder \"%1\": too many items").arg(where));
        return false;
    }
    parent->addChild(m_path.last(), true);
    ++m_tree->entries;
    return true;
}

// Removing what is not there succeeds; the subtree's counts are taken off before removeChild takes
// the node out of the tree.
bool SessionContainerItem::remove(QString* error)
{
    if (!m_tree || m_path.isEmpty()) {
        setError(error, QStringLiteral("Cannot delete the root of a session file"));
        return false;
    }
    Node* parent = m_tree->resolve(m_path.mid(0, m_path.size() - 1));
    if (!parent || !parent->folder)
        return true;
    if (const Node* node = parent->find(m_path.last())) {
        m_tree->entries -= countNodes(*node);
        m_tree->totalBytes -= countBytes(*node);
        parent->removeChild(node);
    }
    return true;
}

// The first child in the folder's own order, or an empty handle for a text item, a missing path or
// an empty folder.
SessionContainerItem SessionContainerItem::firstItem() const
{
    const Node* node = m_tree ? m_tree->resolve(m_path) : nullptr;
    if (!node || !node->folder || node->children.empty())
        return SessionContainerItem();
    QStringList path = m_path;
    path.append(node->children.front()->name);
    return SessionContainerItem(m_tree, path);
}

// Handles are built from paths, not nodes, so each one resolves again on every call and answers
// false from exists() once its item is removed.
QList<SessionContainerItem> SessionContainerItem::children() const
{
    QList<SessionContainerItem> items;
    const Node* node = m_tree ? m_tree->resolve(m_path) : nullptr;
    if (!node || !node->folder)
        return items;
    for (const auto& child : node->children) {
        QStringList path = m_path;
        path.append(child->name);
        items.append(SessionContainerItem(m_tree, path));
    }
    return items;
}

// Text items and missing paths count 0.
int SessionContainerItem::count() const
{
    const Node* node = m_tree ? m_tree->resolve(m_path) : nullptr;
    return node && node->folder ? static_cast<int>(node->children.size()) : 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/TextItem.h"

#include <QList>
#include <QStringList>

#include <memory>

namespace SessionContainerTree {
struct Tree;
}

// An item of a session container, named by its path from the root: a folder,
// a text item, or a name that does not exist (yet). Handles are cheap values
// that look their item up at each use, so they stay valid while the tree
// changes; a default-made handle belongs to no container and is never found.
//
// As a TextItem it is what the preferences store's document entries bind to:
// read gives a text item's bytes, write creates or replaces one in an
// existing folder.
class SessionContainerItem final : public TextItem
{
public:
    SessionContainerItem() = default;

    // The item's name as stored (as asked for while it does not exist); ""
    // for the root.
    QString name() const override;
    bool exists() const override;
    bool read(QByteArray& bytes, QString* error = nullptr) const override;
    // Creates the text item, or replaces the contents of an existing one.
    // Fails when the parent folder does not exist, the name is a folder, or
    // a limit would be passed.
    bool write(const QByteArray& bytes, QString* error = nullptr) override;

    bool isFolder() const;
    // A text item of the file read that could not be read whole (see
    // SessionContainer): it exists, and read() fails. Writing it makes it whole.
    bool isDamaged() const;
    // Where two directory records of the file read give one name and a
    // local header names one of the two entries otherwise, that name's
    // path, on each of them read into the tree (whatever name it was read
    // by): which of them the name is cannot be told. "" otherwise.
    QString contestedName() const;
    // The item of this folder with exactly that name (one whose name differs
    // only in letter case is another item). Names are made acceptable first
    // (see acceptableName).
    SessionContainerItem child(const QString& name) const;
    // Creates this item as a folder. True also when the folder exists.
    bool createFolder(QString* error = nullptr);
    // Deletes the item (a folder with everything in it). True also when
    // there was nothing to delete.
    bool remove(QString* error = nullptr);
    // The first item of this folder in stored order, or a handle that does
    // not exist when the folder is empty or missing.
    SessionContainerItem firstItem() const;
    QList<SessionContainerItem> children() const;
    int count() const;

    // The name as the container stores it: "/", "\", ":" and control
    // characters become "_", "" and "." become "_", ".." becomes "__", and
    // the name is cut to 255 bytes of UTF-8. Reading refuses any stored
    // name that this would change.
    static QString acceptableName(const QString& name);

private:
    friend class SessionContainer;
    SessionContainerItem(std::shared_ptr<SessionContainerTree::Tree> tree, QStringList path);

    std::shared_ptr<SessionContainerTree::Tree> m_tree;
    QStringList m_path;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The in-memory tree of a session container, shared by the container and
// its item handles. Private to SessionContainer*.cpp.

#include "foundation/SessionContainer.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace SessionContainerTree {

struct Node
{
    QString name;
    bool folder = false;
    QByteArray data; // text items only
    std::vector<std::unique_ptr<Node>> children;
    // The children by name. A file may hold thousands of items in one
    // folder with names that differ only at their end, and every item
    // handle looks its path up at each use: comparing the names one by one
    // would take minutes for such a file.
    QHash<QString, Node*> childrenByName;
    // Why a text item read from a file could not be read ("" when it is
    // whole); its data is then empty.
    QString problem = {};
    // Where the directory records of two entries of the file give one name
    // and a local header names one of them otherwise, that name (as shown),
    // on each of them that is in the tree: the bytes cannot tell which of
    // them the name is; "" otherwise.
    QString contested = {};

    // The child of exactly that name. Names that differ only in letter
    // case are two children: what a reader makes of them is its own affair,
    // and the container never takes one for the other.
    Node* find(const QString& childName) const { return childrenByName.value(childName, nullptr); }

    Node* addChild(const QString& childName, bool isFolder)
    {
        children.push_back(std::make_unique<Node>(Node{childName, isFolder, {}, {}, {}, {}, {}}));
        Node* child = children.back().get();
        childrenByName.insert(childName, child);
        return child;
    }

    void removeChild(const Node* child)
    {
        childrenByName.remove(child->name);
        for (auto it = children.begin(); it != children.end(); ++it) {
            if (it->get() == child) {
                children.erase(it);
                return;
            }
        }
    }
};

struct Tree
{
    Node root{QString(), true, {}, {}, {}, {}, {}};
    SessionContainer::Limits limits;
    int entries = 0;       // folders and text items below the root
    qint64 totalBytes = 0; // sum of the text items' sizes
    // The entries of the file read that are not in the tree, and why.
    QList<SessionContainerDamage> notTaken;

    // The node at a path of names from the root, or nullptr.
    Node* resolve(const QStringList& path)
    {
        Node* node = &root;
        for (const QString& name : path) {
            if (!node->folder)
                return nullptr;
            node = node->find(name);
            if (!node)
                return nullptr;
        }
        return node;
    }
};

} // namespace SessionContainerTree

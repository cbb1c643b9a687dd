// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#pragma once

// The in-memory tree of a session container, shared by the container and
// its item handles. Private to SessionContainer*.cpp.

#include "foundation/SessionContainer.h"

#include <QByteArray>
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

    // The first child whose name matches, letter case ignored.
    Node* find(const QString& childName) const
    {
        for (const auto& child : children) {
            if (child->name.compare(childName, Qt::CaseInsensitive) == 0)
                return child.get();
        }
        return nullptr;
    }
};

struct Tree
{
    Node root{QString(), true, {}, {}};
    SessionContainer::Limits limits;
    int entries = 0;       // folders and text items below the root
    qint64 totalBytes = 0; // sum of the text items' sizes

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

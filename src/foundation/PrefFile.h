// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/TextItem.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <memory>

// One key/value store of text values, read from and written to a TextItem:
// the application's preferences file or the settings entry of a session or a
// run. Stores are made and switched by REALEasyPrefs; other code uses the
// module's key operations.
//
// Names are compared whole and ignoring letter case. A store filled by the key
// operations never holds two equal names; a store read from a file holds
// whatever pairs the file holds, and the operations act on the first match
// (removal on every match).
//
// Text form: two lines per entry, the name and then the value. Two forms are
// read, told apart by their line ends:
//  - the form written here: lines end with LF; in names and values "\" is
//    written "\\", CR "\r" and LF "\n", so every text reads back exactly;
//  - the older form: lines end with CR; only CR was escaped ("\r"), a
//    backslash or an LF stood for itself, and "\r" or "\R" reads as CR.
// A file holding any CR byte is in the older form (the current writer never
// writes one). A file that ends after a name line gives that name the empty
// value. Text is UTF-8.
//
// Thread contract: a store is a plain value without locks; use it from one
// thread at a time.
class cPrefFile
{
public:
    // Stores larger than this are refused when read: settings are tens of
    // short lines, and a settings entry inside a session file is outside
    // input.
    static constexpr qsizetype maxTextSize = 16 * 1024 * 1024;

    cPrefFile() = default;
    explicit cPrefFile(std::shared_ptr<TextItem> item) : m_prefFile(std::move(item)) {}

    const std::shared_ptr<TextItem>& prefFile() const { return m_prefFile; }
    const QStringList& prefNames() const { return m_prefNames; }
    const QStringList& prefItems() const { return m_prefItems; }
    qsizetype count() const { return m_prefNames.size(); }

    // Index of the first entry named `name` (ignoring case), or -1.
    qsizetype indexOf(QStringView name) const;
    // The value of the first matching entry, or `defaultValue`.
    QString value(QStringView name, const QString& defaultValue) const;
    // Replaces the first matching entry's value (the entry keeps its name as
    // first stored), or appends the pair.
    void setValue(const QString& name, const QString& value);
    // Removes every matching entry.
    void remove(QStringView name);
    void clear();

    // Replaces the entries by those of a text (either form above). False,
    // with a message, for a text over maxTextSize; the store is then empty.
    bool readText(QByteArrayView text, QString* error = nullptr);
    // The text of the entries in the current form.
    QByteArray toText() const;

    // Reads the store's item. An item that is missing or cannot be read
    // leaves the store empty and returns false with a message.
    bool read(QString* error = nullptr);
    // Replaces the whole item with the store's text. False, with a message,
    // when there is no item or it cannot be written; the item then keeps its
    // previous content.
    bool write(QString* error = nullptr) const;

    friend bool operator==(const cPrefFile& a, const cPrefFile& b)
    {
        return a.m_prefNames == b.m_prefNames && a.m_prefItems == b.m_prefItems;
    }

private:
    std::shared_ptr<TextItem> m_prefFile;
    QStringList m_prefNames;
    QStringList m_prefItems;
};

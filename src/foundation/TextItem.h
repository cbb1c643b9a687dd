// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// A named item of bytes that a settings store or a measurement set can live
// in: a plain file (FileTextItem), or an entry of a session file.
class TextItem
{
public:
    virtual ~TextItem() = default;

    // The item's name, for messages.
    virtual QString name() const = 0;
    virtual bool exists() const = 0;
    // Reads the whole item. False, with a readable message in *error when
    // given, when it cannot be read.
    virtual bool read(QByteArray& bytes, QString* error = nullptr) const = 0;
    // Replaces the whole item. False, with a message, when it cannot be
    // written; the previous content then stays as it was.
    virtual bool write(const QByteArray& bytes, QString* error = nullptr) = 0;
};

// A plain file as a TextItem. Writes go through SafeFileWriter (atomic replace).
class FileTextItem final : public TextItem
{
public:
    explicit FileTextItem(QString path) : m_path(std::move(path)) {}

    QString path() const { return m_path; }

    QString name() const override;
    bool exists() const override;
    bool read(QByteArray& bytes, QString* error = nullptr) const override;
    bool write(const QByteArray& bytes, QString* error = nullptr) override;

private:
    QString m_path;
};

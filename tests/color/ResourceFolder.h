// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "color/ResourceTexts.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

// A temporary folder that stands in for the built-in resources for the
// lifetime of the object: the fixtures of tests/data/color/resources plus
// whatever the test writes.
class ResourceFolder
{
public:
    ResourceFolder()
    {
        const QDir fixtures(TestPaths::testData(QStringLiteral("color/resources")));
        for (const QString& name : fixtures.entryList(QDir::Files))
            QFile::copy(fixtures.filePath(name), m_dir.filePath(name));
        ResourceTexts::setRoot(m_dir.path());
    }
    ~ResourceFolder() { ResourceTexts::setRoot(QString()); }
    ResourceFolder(const ResourceFolder&) = delete;
    ResourceFolder& operator=(const ResourceFolder&) = delete;

    void write(const QString& name, const QByteArray& bytes)
    {
        QFile f(m_dir.filePath(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
    // 256 lines, line n holding value(n - 1).
    void writeTable(const QString& name, const std::function<double(int)>& value)
    {
        QByteArray text;
        for (int i = 0; i < 256; ++i)
            text += QByteArray::number(value(i), 'g', 17) + '\n';
        write(name, text);
    }
    void remove(const QString& name) { QFile::remove(m_dir.filePath(name)); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Two ways to make the program write to a full disk:
//  - ScopedFullDisk: every write through SafeFileWriter fails with "No space
//    left on device" after a given number of bytes (the AppServices seam);
//  - FullTmpfs: a real, small tmpfs file system filled to the brim, where the
//    kernel refuses the bytes. It needs root; ok() is false (and the test
//    skips that part) where mounting is not allowed.

#include "foundation/AppServices.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <unistd.h>

class ScopedFullDisk
{
public:
    explicit ScopedFullDisk(qint64 bytesLeft = 0)
        : m_previous(AppServices::change([bytesLeft](AppServices& s) {
              s.diskSpace = [bytesLeft](const QString&) { return bytesLeft; };
          }))
    {
    }
    ~ScopedFullDisk()
    {
        AppServices::change([this](AppServices& s) { s.diskSpace = m_previous.diskSpace; });
    }
    ScopedFullDisk(const ScopedFullDisk&) = delete;
    ScopedFullDisk& operator=(const ScopedFullDisk&) = delete;

private:
    AppServices m_previous;
};

class FullTmpfs
{
public:
    FullTmpfs()
    {
        if (::geteuid() != 0 || !m_dir.isValid())
            return;
        m_path = m_dir.filePath(QStringLiteral("full"));
        if (!QDir().mkpath(m_path))
            return;
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                            "size=64k,mode=0755") == 0;
    }
    ~FullTmpfs()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    FullTmpfs(const FullTmpfs&) = delete;
    FullTmpfs& operator=(const FullTmpfs&) = delete;

    bool ok() const { return m_mounted; }
    QString path() const { return m_path; }
    QString filePath(const QString& name) const { return m_path + u'/' + name; }

    // Takes every free block with a filler file ("filler"), so that the
    // next byte written anywhere on the file system fails.
    bool fill()
    {
        QFile filler(filePath(QStringLiteral(".filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        const QByteArray byte(1, 'f');
        while (filler.write(byte) == 1) {
        }
        return true;
    }
    // What is in the mount besides the filler.
    QStringList entries() const
    {
        QStringList names = QDir(m_path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        names.removeAll(QStringLiteral(".filler"));
        return names;
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_mounted = false;
};

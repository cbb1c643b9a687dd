// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A second path to a folder, as a share mounted twice or a container's
// volume gives one: `alias` (made when missing) shows `folder` through a
// bind mount for as long as the guard lives, whatever the test's outcome.
// It needs root; ok() is false (and the test skips what needs it) where
// mounting is not allowed. Declare it after the QTemporaryDir that holds
// the alias, so that it is unmounted before that folder is removed.

#include <QDir>
#include <QFile>
#include <QString>

#include <sys/mount.h>
#include <unistd.h>

class ScopedBindMount
{
public:
    ScopedBindMount(const QString& folder, const QString& alias) : m_alias(alias)
    {
        if (::geteuid() != 0 || !QDir().mkpath(alias))
            return;
        m_mounted = ::mount(QFile::encodeName(folder).constData(), QFile::encodeName(alias).constData(),
                            nullptr, MS_BIND, nullptr) == 0;
    }
    ~ScopedBindMount()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_alias).constData(), MNT_DETACH);
    }
    ScopedBindMount(const ScopedBindMount&) = delete;
    ScopedBindMount& operator=(const ScopedBindMount&) = delete;

    bool ok() const { return m_mounted; }
    static const char* needs() { return "a bind mount needs root"; }

private:
    QString m_alias;
    bool m_mounted = false;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Makes a folder's permissions count for the calling thread, also when the
// tests run as root: root writes into read-only folders only through the
// capabilities that override file permissions, and those are lowered here
// for this thread (Linux keeps capabilities per thread) and raised again
// afterwards. And the file flags of chattr, which only root sets.

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <vector>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

class ScopedFilePermissionsApply
{
public:
    // `alsoLowered`: more capabilities to lower (CAP_CHOWN: a file's group
    // is then given only as a normal user may give it).
    explicit ScopedFilePermissionsApply(const std::vector<int>& alsoLowered = {})
    {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0;
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            lowered[cap / 32].effective &= ~(1u << (cap % 32));
        for (int cap : alsoLowered)
            lowered[cap / 32].effective &= ~(1u << (cap % 32));
        m_active = syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~ScopedFilePermissionsApply()
    {
        if (m_active)
            syscall(SYS_capset, &m_header, m_saved);
    }
    ScopedFilePermissionsApply(const ScopedFilePermissionsApply&) = delete;
    ScopedFilePermissionsApply& operator=(const ScopedFilePermissionsApply&) = delete;

    // Whether a new file can be made in the folder right now.
    static bool canCreateIn(const QString& folder)
    {
        QFile probe(QDir(folder).filePath(QStringLiteral(".probe")));
        if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return false;
        probe.close();
        probe.remove();
        return true;
    }

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_active = false;
};

// The file flags of chattr (linux/fs.h, which clashes with sys/mount.h of
// the full-disk helpers): immutable and append-only; only root sets them.
inline const unsigned long kGetFileFlags = _IOR('f', 1, long);
inline const unsigned long kSetFileFlags = _IOW('f', 2, long);
inline constexpr int kImmutableFlag = 0x10;
inline constexpr int kAppendOnlyFlag = 0x20;

// Sets `flag` (0: neither) on a file; false where the file system has no
// such flags.
inline bool setFileFlag(const QString& path, int flag)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    bool done = fd >= 0 && ::ioctl(fd, kGetFileFlags, &flags) == 0;
    flags = (flags & ~(kImmutableFlag | kAppendOnlyFlag)) | flag;
    done = done && ::ioctl(fd, kSetFileFlags, &flags) == 0;
    if (fd >= 0)
        ::close(fd);
    return done;
}

// Takes the flags off the folders and what they hold when it goes, so that
// they can be removed whatever became of the test.
class FlagsTakenOff
{
public:
    explicit FlagsTakenOff(QStringList folders) : m_folders(std::move(folders)) {}
    ~FlagsTakenOff()
    {
        for (const QString& folder : m_folders) {
            (void)setFileFlag(folder, 0);
            for (const QString& name :
                 QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
                (void)setFileFlag(folder + u'/' + name, 0);
        }
    }
    FlagsTakenOff(const FlagsTakenOff&) = delete;
    FlagsTakenOff& operator=(const FlagsTakenOff&) = delete;

private:
    QStringList m_folders;
};

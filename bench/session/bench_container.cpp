// SPDX-License-Identifier: GPL-3.0-or-later
// Opening hostile session files with the program's own limits: a whole
// archive of 9,999 one-byte entries whose comment holds 2,978 copies of its
// end record, the same with an end record in every directory record's extra
// field, and files at the size cap made of zeros, of data-descriptor
// signatures after stored local headers, of end-record signatures and of
// empty end records. Each file is opened in a child process of its own:
// the time of SessionContainer::open, and the child's peak resident memory
// (getrusage's ru_maxrss, the whole process, next to that of a child that
// opens nothing; the child's processor time, which a busy machine changes
// less than the time; and the longest stretch of the open in which Cancel
// was not asked). Then each is opened again and cancelled at
// 60 % of the time its open took (its Cancel answers "stop" from then on):
// the time from that answer until open returns. A child that has not ended
// after 120 s is killed and shown as such. Then files made to cost far more
// than one reading of them (made as the container's tests make them, see
// tests/foundation/HostileSessionFiles.h), up to the size cap.
#include "Summary.h"

#include "foundation/HostileSessionFiles.h"

#include "foundation/SessionContainer.h"
#include "foundation/SessionContainerItem.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

void put16(QByteArray& out, quint32 v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

void put32(QByteArray& out, quint32 v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

QByteArray endRecord(quint32 count, quint32 size, quint32 offset, quint32 commentLength)
{
    QByteArray out("PK\x05\x06", 4);
    put16(out, 0);
    put16(out, 0);
    put16(out, count);
    put16(out, count);
    put32(out, size);
    put32(out, offset);
    put16(out, commentLength);
    return out;
}

// 9,999 stored one-byte entries; each directory record's extra field holds
// `extra`(k, directory so far) when given; the end record's comment `comment`.
QByteArray manyEntries(bool endRecordsInExtraFields, int commentCopies)
{
    QByteArray out;
    QByteArray directory;
    const int count = 9999;
    for (int k = 0; k < count; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "run0/x%05d.txt", k);
        const QByteArray n(name);
        const quint32 crc = 0xE8B7BE43; // CRC-32 of "a"
        const quint32 offset = quint32(out.size());
        out.append("PK\x03\x04", 4);
        put16(out, 20);
        put16(out, 0);
        put16(out, 0);
        put16(out, 0);
        put16(out, 0x21);
        put32(out, crc);
        put32(out, 1);
        put32(out, 1);
        put16(out, quint32(n.size()));
        put16(out, 0);
        out.append(n);
        out.append('a');
        QByteArray extra;
        if (endRecordsInExtraFields) {
            // An end record for the records before this one: each is a
            // directory libzip could take.
            extra.append(char(0x99));
            extra.append(char(0x99));
            put16(extra, 22);
            extra.append(endRecord(quint32(k), quint32(directory.size()), 0, 0));
        }
        QByteArray record("PK\x01\x02", 4);
        put16(record, 20);
        put16(record, 20);
        put16(record, 0);
        put16(record, 0);
        put16(record, 0);
        put16(record, 0x21);
        put32(record, crc);
        put32(record, 1);
        put32(record, 1);
        put16(record, quint32(n.size()));
        put16(record, quint32(extra.size()));
        put16(record, 0);
        put16(record, 0);
        put16(record, 0);
        put32(record, 0);
        put32(record, offset);
        record.append(n);
        record.append(extra);
        directory.append(record);
    }
    // Offsets of the records' end records count from the directory's start.
    if (endRecordsInExtraFields) {
        qsizetype at = 0;
        for (int k = 0; k < count; ++k) {
            const qsizetype nameLength = quint8(directory.at(at + 28)) | quint8(directory.at(at + 29)) << 8;
            const qsizetype extraAt = at + 46 + nameLength;
            const quint32 o = quint32(out.size());
            for (int b = 0; b < 4; ++b)
                directory[extraAt + 4 + 16 + b] = char((o >> (8 * b)) & 0xFF);
            at = extraAt + 4 + 22;
        }
    }
    const QByteArray copy = endRecord(count, quint32(directory.size()), quint32(out.size()), 0);
    QByteArray comment;
    for (int k = 0; k < commentCopies; ++k)
        comment.append(copy);
    return out + directory +
           endRecord(count, quint32(directory.size()), quint32(out.size()), quint32(comment.size())) +
           comment;
}

QByteArray repeated(const QByteArray& unit, qint64 total)
{
    QByteArray out;
    out.reserve(total);
    while (out.size() + unit.size() <= total)
        out.append(unit);
    return out;
}

QByteArray descriptorSignatures()
{
    const qint64 cap = SessionContainer::Limits().maxFileBytes;
    QByteArray out;
    out.reserve(cap);
    for (int k = 0; k < 4; ++k) {
        out.append("PK\x03\x04", 4);
        put16(out, 20);
        put16(out, 0x08); // sizes in a descriptor
        put16(out, 0);    // stored
        put16(out, 0);
        put16(out, 0x21);
        put32(out, 0);
        put32(out, 0);
        put32(out, 0);
        put16(out, 1);
        put16(out, 0);
        out.append(char('a' + k));
        const qint64 room = cap / 4 - 31;
        out.append(repeated(QByteArray("PK\x07\x08", 4), room));
    }
    return out;
}

struct Outcome
{
    double ms = -1;
    long maxRssKb = 0;
    double cpuMs = 0; // the child's user and system time, the whole child
    bool ended = false;
    double longestQuietMs = 0; // the longest stretch of the open without a Cancel question
    char what[200] = {};
};

// Runs `work` in a child process; it writes its Outcome to a pipe.
template <typename Work> Outcome inChild(Work work)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Outcome o = work();
        o.ended = true;
        [[maybe_unused]] const auto n = write(fds[1], &o, sizeof o);
        _exit(0);
    }
    close(fds[1]);
    Outcome o;
    // The child's answer, or nothing after 120 s.
    QElapsedTimer waited;
    waited.start();
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
        if (waited.elapsed() > 120'000) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            std::snprintf(o.what, sizeof o.what, "killed after 120 s");
            close(fds[0]);
            o.maxRssKb = usage.ru_maxrss;
            return o;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Outcome got;
    if (read(fds[0], &got, sizeof got) == ssize_t(sizeof got))
        o = got;
    close(fds[0]);
    o.maxRssKb = usage.ru_maxrss;
    o.cpuMs = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
              double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return o;
}

Outcome openOnce(const QString& path)
{
    QElapsedTimer t;
    t.start();
    QString detail;
    qint64 lastAsked = 0;
    qint64 quietest = 0;
    const auto c = SessionContainer::open(path, nullptr, &detail, SessionContainer::Limits(), [&](qint64) {
        const qint64 now = t.nsecsElapsed();
        quietest = std::max(quietest, now - lastAsked);
        lastAsked = now;
        return true;
    });
    Outcome o;
    o.ms = double(t.nsecsElapsed()) / 1e6;
    o.longestQuietMs = double(std::max(quietest, t.nsecsElapsed() - lastAsked)) / 1e6;
    if (c)
        std::snprintf(o.what, sizeof o.what, "opened, %d items at the root, %d named as damaged",
                      int(c->root().count()), int(c->damagedEntries().size()));
    else
        std::snprintf(o.what, sizeof o.what, "refused: %s", qPrintable(detail.left(120)));
    return o;
}

// Cancel answers "stop" from `delayMs` into the open; the time from then
// until open returns (0 when it returned before).
Outcome cancelOnce(const QString& path, int delayMs)
{
    std::atomic<bool> cancel{false};
    QElapsedTimer t;
    t.start();
    std::atomic<qint64> cancelledAt{-1};
    std::thread clock([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        cancelledAt = t.nsecsElapsed();
        cancel = true;
    });
    const auto c = SessionContainer::open(path, nullptr, nullptr, SessionContainer::Limits(),
                                          [&](qint64) { return !cancel.load(); });
    const qint64 end = t.nsecsElapsed();
    clock.join();
    Outcome o;
    o.ms = end > cancelledAt ? double(end - cancelledAt) / 1e6 : 0.0;
    std::snprintf(o.what, sizeof o.what, "%s", c ? "opened" : "not opened");
    return o;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const qint64 cap = SessionContainer::Limits().maxFileBytes;
    struct File
    {
        const char* name;
        std::function<QByteArray()> make;
    };
    const std::vector<File> files{
        {"9,999 entries, comment of 2,978 end records", [] { return manyEntries(false, 2978); }},
        {"9,999 entries, end records in extra fields", [] { return manyEntries(true, 0); }},
        {"256 MB of zeros", [cap] { return QByteArray(cap, '\0'); }},
        {"4 x 64 MB of descriptor signatures", [] { return descriptorSignatures(); }},
        {"200 MB of end-record signatures", [] { return repeated(QByteArray("PK\x05\x06", 4), 200 << 20); }},
        {"200 MB of empty end records", [] { return repeated(endRecord(0, 0, 0, 0), 200 << 20); }},
        // Files made to cost far more than one reading of them.
        {"64 KB: 1,480 end records in the tail, 64-bit look",
         [] { return HostileSessionFiles::endRecordsInTheTail(); }},
        {"64 KB: 1,480 end records, a zero before the first",
         [] { return HostileSessionFiles::endRecordsInTheTail(700, 1480, false, true); }},
        {"230 KB: 2,000 headers named otherwise, 64 KB names",
         [] { return HostileSessionFiles::headersNamedOtherwiseThanTheirRecords(); }},
        {"886 KB: 10,000 headers named otherwise",
         [] { return HostileSessionFiles::headersNamedOtherwiseThanTheirRecords(10000); }},
        {"365 KB: 10,000 long-named headers without sizes",
         [] { return HostileSessionFiles::longNamedHeadersWithoutSizes(); }},
        {"64 MB: long names after a header cut short",
         [] { return HostileSessionFiles::longNamesAfterAHeaderCutShort(qsizetype(64) << 20); }},
        {"262 MB: 5.7 million directory records",
         [cap] { return HostileSessionFiles::millionsOfRecords((cap - 22) / 46); }},
        // Names at the length cap with hundreds of folders, or as many as
        // a name may have.
        {"843 KB: 800 headers, names of 640 folders",
         [] { return HostileSessionFiles::slashedNames(800, false); }},
        {"892 KB: 420 entries, names of 640 folders",
         [] { return HostileSessionFiles::slashedNames(420, true); }},
        {"268 MB: 10,000 headers, names of 640 folders",
         [] { return HostileSessionFiles::slashedNames(10000, false, 25786); }},
        {"268 MB: 10,000 headers, names of 16 folders",
         [] { return HostileSessionFiles::slashedNames(10000, false, 25786, 1024, 16); }},
    };
    // --no-cancel: the opens alone; --only N: the N-th file alone (from 0).
    bool cancelToo = true;
    int only = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-cancel") == 0)
            cancelToo = false;
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only = std::atoi(argv[++i]);
    }
    const Outcome base = inChild([] { return Outcome{.ms = 0, .what = "nothing opened"}; });
    std::printf("a child that opens nothing: peak %.1f MB\n", double(base.maxRssKb) / 1024);
    for (int n = 0; n < int(files.size()); ++n) {
        const File& f = files[std::size_t(n)];
        if (only >= 0 && n != only)
            continue;
        const QString path = dir.filePath(QStringLiteral("hostile.sess2"));
        {
            QFile out(path);
            if (!out.open(QIODevice::WriteOnly))
                return 1;
            const QByteArray bytes = f.make();
            out.write(bytes);
        }
        const Outcome o = inChild([&] { return openOnce(path); });
        std::printf("%-46s open %9.1f ms (child's cpu %8.1f ms, longest without Cancel %8.1f ms)  peak %7.1f "
                    "MB  %s\n",
                    f.name, o.ms, o.cpuMs, o.longestQuietMs, double(o.maxRssKb) / 1024, o.what);
        benchSummary((std::string("open hostile session: ") + f.name).c_str(), o.ms, "ms");
        benchSummary((std::string("peak memory opening it: ") + f.name).c_str(), double(o.maxRssKb) / 1024,
                     "MB");
        if (cancelToo) {
            // Cancelled at 60 % of the time the open took uncancelled (of
            // 120 s when it was killed), past the reading of the file.
            const int delay = int(o.ms > 0 ? 0.6 * o.ms : 72'000.0);
            const Outcome c = inChild([&] { return cancelOnce(path, std::max(delay, 50)); });
            std::printf("%-46s cancel to end %9.1f ms  %s\n", f.name, c.ms, c.what);
            benchSummary((std::string("cancel to end: ") + f.name).c_str(), c.ms, "ms");
        }
    }
    return 0;
}

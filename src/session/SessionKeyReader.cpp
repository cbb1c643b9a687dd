// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/SessionKeyReader.h"

#include "foundation/Log.h"
#include "foundation/REALEasyPrefs.h"
#include "foundation/UserMessages.h"
#include "session/cSessionDocRoot.h"
#include "session/cSuperSessionDoc.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace {

// Stored values are never this text, so it tells an absent key apart from
// an empty value.
const QString kAbsent = QStringLiteral("\x01\x02absent\x02\x01");

} // namespace

// The name and its folder told apart: "/a/b/s.ses" becomes "s.ses" (in /a/b), with the platform's
// separators.
QString cSessionLoadReport::fileLabel(const QString& path)
{
    const QFileInfo file(path);
    return QStringLiteral("\"%1\" (in %2)")
        .arg(file.fileName(), QDir::toNativeSeparators(file.absolutePath()));
}

QString cSessionLoadReport::unreadableSetsMessage()
{
    return QStringLiteral("Error opening session measurements, document corrupted");
}

// At most 10 of the lines are listed; with 13 lines, 10 follow the count and then "... and 3 more
// runs.".
QString cSessionLoadReport::unreadableSetsMessage(const QString& path, int count, const QStringList& lines)
{
    constexpr qsizetype shown = 10;
    QString text =
        unreadableSetsMessage() + u'\n' + fileLabel(path) + QStringLiteral(": ") +
        (count == 1 ? QStringLiteral("1 measurement set could not be read and was left out.")
                    : QStringLiteral("%1 measurement sets could not be read and were left out.").arg(count));
    for (qsizetype i = 0; i < std::min(shown, lines.size()); ++i)
        text += u'\n' + lines[i];
    if (lines.size() > shown)
        text += QStringLiteral("\n... and %1 more runs.").arg(lines.size() - shown);
    return text;
}

QString cSessionLoadReport::damagedKeysMessage(const QString& path)
{
    return QStringLiteral("Some settings in the session file %1 could not be read and were replaced by their "
                          "default values.")
        .arg(fileLabel(path));
}

QString cSessionLoadReport::brokenSourcesMessage(const QString& path)
{
    return QStringLiteral("Some runs in the session file %1 were based on each other in a loop. They are now "
                          "based on no run.")
        .arg(fileLabel(path));
}

// The limit named is cSessionDocRoot::maxSets, and the last sentence is singular for a count of 1.
QString cSessionLoadReport::setsLeftOutMessage(const QString& path, int count)
{
    return QStringLiteral(
               "Some runs in the session file %1 hold more than %2 measurement sets, more than a run can "
               "hold. %3")
        .arg(fileLabel(path))
        .arg(cSessionDocRoot::maxSets)
        .arg(count == 1
                 ? QStringLiteral("1 set was left out; saving over the file loses it.")
                 : QStringLiteral("%1 sets were left out; saving over the file loses them.").arg(count));
}

QString cSessionLoadReport::setCountMessage(const QString& path, const QStringList& problems)
{
    // A file of many damaged runs names the first few; the rest are counted.
    constexpr qsizetype shown = 10;
    QString text =
        QStringLiteral("The number of measurement sets stored for some runs in the session file %1 does "
                       "not match the sets the file holds. The sets found in the file were read.")
            .arg(fileLabel(path));
    for (qsizetype i = 0; i < std::min(shown, problems.size()); ++i)
        text += u'\n' + problems[i];
    if (problems.size() > shown)
        text += QStringLiteral("\n... and %1 more runs.").arg(problems.size() - shown);
    return text;
}

// The Read source means a stored count was read and disagrees with the runs found; the other
// sources mean there was no stored count, and the sentence tells whether the settings were absent
// or unreadable. `problem` is put in as given.
QString cSessionLoadReport::runCountMessage(const QString& path, const QString& problem, RunCountSource source)
{
    // Without the settings there is no stored number to disagree with.
    if (source != RunCountSource::Read)
        return QStringLiteral("The session file %1 does not tell how many runs it holds: %2 %3 The runs found "
                              "in the file were read.")
            .arg(fileLabel(path),
                 source == RunCountSource::NoSettings ? QStringLiteral("it holds no session settings.")
                                                      : QStringLiteral("its session settings could not be read."),
                 problem);
    return QStringLiteral("The number of runs stored in the session file %1 does not match the runs the file "
                          "holds: %2 The runs found in the file were read.")
        .arg(fileLabel(path), problem);
}

// Quotes the first `shown` names and counts the rest: with shown 2 and names a, b, c the text is
// "a", "b" and 1 more.
QString cSessionLoadReport::namesList(const QStringList& names, qsizetype shown)
{
    QStringList quoted;
    for (qsizetype i = 0; i < std::min(shown, names.size()); ++i)
        quoted.append(u'"' + names[i] + u'"');
    QString text = quoted.join(QStringLiteral(", "));
    if (names.size() > shown)
        text += QStringLiteral(" and %1 more").arg(names.size() - shown);
    return text;
}

QString cSessionLoadReport::entriesNotReadMessage(const QString& path, const QStringList& entries)
{
    return QStringLiteral("The session file %1 holds entries that are no part of a session and were not read: "
                          "%2. Saving over the file loses them.")
        .arg(fileLabel(path), namesList(entries));
}

// Both the "was/were" sentence and the closing pronoun follow the number of runs, so one run reads
// "1 run was not read ... loses it".
QString cSessionLoadReport::runsLeftOutMessage(const QString& path, const QStringList& runs)
{
    return QStringLiteral("The session file %1 holds more than %2 runs, more than a session can hold. %3 "
                          "not read: %4. Saving over the file loses %5.")
        .arg(fileLabel(path))
        .arg(cSuperSessionDoc::maxRuns)
        .arg(runs.size() == 1 ? QStringLiteral("1 run was") : QStringLiteral("%1 runs were").arg(runs.size()))
        .arg(namesList(runs), runs.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"));
}

namespace {

// The first entries named with their reasons, the rest counted.
QString entriesWithReasons(const QStringList& entries, const QStringList& reasons)
{
    // reasons.value(i) gives an empty reason where there are fewer reasons than entries, so a
    // short list of reasons never reads out of range.
    constexpr qsizetype shown = 10;
    QStringList named;
    for (qsizetype i = 0; i < std::min(shown, entries.size()); ++i)
        named.append(QStringLiteral("\"%1\" (%2)").arg(entries[i], reasons.value(i)));
    QString list = named.join(QStringLiteral(", "));
    if (entries.size() > shown)
        list += QStringLiteral(" and %1 more").arg(entries.size() - shown);
    return list;
}

} // namespace

QString cSessionLoadReport::damagedEntriesMessage(const QString& path, const QStringList& entries,
                                                  const QStringList& reasons)
{
    const QString list = entriesWithReasons(entries, reasons);
    return QStringLiteral(
               "Some entries of the session file %1 are damaged and could not be read: %2. The rest "
               "of the file was read. Saving over the file loses them.")
        .arg(fileLabel(path), list);
}

// Each kind of problem is told as its own message, in this fixed order, Stop messages for what was
// lost or shown with defaults and Caution for what was changed. Damaged and repaired entries are
// also written to the debug log one per line with their reasons, and the damaged keys as one
// joined line.
void cSessionLoadReport::showMessages(const QString& path) const
{
    if (unreadableSets > 0)
        UserMessages::show(unreadableSetsMessage(path, unreadableSets, unreadableSetsLines),
                           UserMessages::Kind::Stop);
    if (!damagedEntries.isEmpty()) {
        for (qsizetype i = 0; i < damagedEntries.size(); ++i)
            App::debugLog(
                QStringLiteral("damaged entry \"%1\": %2").arg(damagedEntries[i], damageReasons.value(i)));
        UserMessages::show(damagedEntriesMessage(path, damagedEntries, damageReasons),
                           UserMessages::Kind::Stop);
    }
    if (!repairedEntries.isEmpty()) {
        for (qsizetype i = 0; i < repairedEntries.size(); ++i)
            App::debugLog(
                QStringLiteral("repaired entry \"%1\": %2").arg(repairedEntries[i], repairReasons.value(i)));
        UserMessages::show(repairedEntriesMessage(path, repairedEntries, repairReasons),
                           UserMessages::Kind::Caution);
    }
    if (!runsWithoutSettings.isEmpty())
        UserMessages::show(runsWithoutSettingsMessage(path, runsWithoutSettingsLines),
                           UserMessages::Kind::Stop);
    if (!runsWithLostSources.isEmpty())
        UserMessages::show(lostSourcesMessage(path, lostSourceLines), UserMessages::Kind::Caution);
    if (!runsInDoubtLines.isEmpty())
        UserMessages::show(runsInDoubtMessage(path, runsInDoubtLines), UserMessages::Kind::Stop);
    if (!damagedKeys.isEmpty()) {
        App::debugLog(QStringLiteral("session keys replaced by defaults: ") +
                      damagedKeys.join(QStringLiteral(", ")));
        UserMessages::show(damagedKeysMessage(path), UserMessages::Kind::Caution);
    }
    if (brokenSources > 0)
        UserMessages::show(brokenSourcesMessage(path), UserMessages::Kind::Caution);
    if (setsLeftOut > 0)
        UserMessages::show(setsLeftOutMessage(path, setsLeftOut), UserMessages::Kind::Caution);
    if (!runsLeftOut.isEmpty())
        UserMessages::show(runsLeftOutMessage(path, runsLeftOut), UserMessages::Kind::Caution);
    if (!entriesNotRead.isEmpty())
        UserMessages::show(entriesNotReadMessage(path, entriesNotRead), UserMessages::Kind::Caution);
    if (!runCountProblem.isEmpty())
        UserMessages::show(runCountMessage(path, runCountProblem, runCountSource), UserMessages::Kind::Caution);
    if (!setCountProblems.isEmpty())
        UserMessages::show(setCountMessage(path, setCountProblems), UserMessages::Kind::Caution);
}

namespace {

// The first lines of a list, one a line, and how many more.
QString firstLinesOf(const QStringList& lines, const QString& more)
{
    // `more` must hold a %1 for the count beyond the first 10 lines.
    constexpr qsizetype shown = 10;
    QString text;
    for (qsizetype i = 0; i < std::min(shown, lines.size()); ++i)
        text += u'\n' + lines[i];
    if (lines.size() > shown)
        text += u'\n' + more.arg(lines.size() - shown);
    return text;
}

} // namespace

QString cSessionLoadReport::runsWithoutSettingsMessage(const QString& path, const QStringList& lines)
{
    return QStringLiteral(
               "The settings of some runs in the session file %1 could not be read. They are shown "
               "with default settings, and their curves and those of the runs based on them are not "
               "those saved. Saving over the file replaces their settings.")
               .arg(fileLabel(path)) +
           firstLinesOf(lines, QStringLiteral("... and %1 more runs."));
}

QString cSessionLoadReport::lostSourcesMessage(const QString& path, const QStringList& lines)
{
    return QStringLiteral("Some runs in the session file %1 were based on a run the file does not hold. They "
                          "are now based on no run.")
               .arg(fileLabel(path)) +
           firstLinesOf(lines, QStringLiteral("... and %1 more runs."));
}

QString cSessionLoadReport::runsInDoubtMessage(const QString& path, const QStringList& lines)
{
    return QStringLiteral(
               "Some runs in the session file %1 may not show the curves they were saved with: the run "
               "they are based on cannot be told apart from another, or it is damaged, directly or "
               "through other runs. Saving over the file keeps them as they are shown.")
               .arg(fileLabel(path)) +
           firstLinesOf(lines, QStringLiteral("... and %1 more."));
}

QString cSessionLoadReport::repairedEntriesMessage(const QString& path, const QStringList& entries,
                                                   const QStringList& reasons)
{
    const QString list = entriesWithReasons(entries, reasons);
    return QStringLiteral(
               "The directory of the session file %1 is damaged, and these were repaired from the rest of "
               "the file: %2. Nothing of them is lost; saving over the file writes a new directory.")
        .arg(fileLabel(path), list);
}

// Spaces around the number are ignored, and infinities and NaN are refused like any text that is
// no number: " 2.5 " gives 2.5, "inf" gives nothing.
std::optional<double> cSessionKeyReader::parseNumber(QStringView text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The prefix matches in any letter case, but the index must be plain digits written without
// leading zeros: with prefix "run", "run7" and "RUN7" give 7, while "run07", "run+7", "run" and a
// number too large for an int give -1.
int cSessionKeyReader::numberedEntryIndex(QStringView name, QStringView prefix)
{
    if (name.size() <= prefix.size() || !name.startsWith(prefix, Qt::CaseInsensitive))
        return -1;
    const QStringView digits = name.mid(prefix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }))
        return -1;
    bool ok = false;
    const int index = digits.toInt(&ok);
    return ok && QString::number(index) == digits ? index : -1;
}

namespace {

// "run1 is missing", "run1 to run999 are missing": the indices below the
// last one held that no entry has, as ranges; a file of many gaps names the
// first few.
QString gapsText(const std::vector<int>& held, QStringView prefix)
{
    // `held` is taken in ascending order; `expected` is the next index that would follow without a
    // gap. With held 0, 2, 3, 7 and prefix "run": 2 leaves "run1", 7 leaves "run4 to run6", giving
    // "run1, run4 to run6 are missing". A sixth range stops the walk and adds ", ...". `expected`
    // is 64-bit so that the largest int plus one does not overflow.
    constexpr int shown = 5;
    QStringList ranges;
    bool many = false;
    std::int64_t expected = 0;
    for (const int index : held) {
        if (index > expected) {
            if (ranges.size() == shown) {
                many = true;
                break;
            }
            const QString first = prefix.toString() + QString::number(expected);
            ranges.append(index - 1 == expected
                              ? first
                              : first + QStringLiteral(" to ") + prefix.toString() + QString::number(index - 1));
        }
        expected = std::int64_t(index) + 1;
    }
    if (ranges.isEmpty())
        return QString();
    // "is" only for a single index: one range with no " to " in it and none cut off.
    const bool one = ranges.size() == 1 && !ranges.front().contains(u' ') && !many;
    return ranges.join(QStringLiteral(", ")) + (many ? QStringLiteral(", ...") : QString()) +
           (one ? QStringLiteral(" is missing") : QStringLiteral(" are missing"));
}

} // namespace

// `stored` is the index of the last entry as text, so "2" with entries 0, 1, 2 is right and gives
// "". "4" with entries 0, 1, 2 gives "the number of runs is 5; the file holds 3." Entries not read
// count towards what the file holds, and gaps in the numbering are named.
QString cSessionKeyReader::storedCountProblem(const std::optional<QString>& stored, QStringView items,
                                              const std::vector<int>& held, QStringView prefix, int notRead,
                                              bool keysRead)
{
    using Kind = WholeNumber::Kind;
    const auto count = static_cast<std::int64_t>(held.size());
    const QString gaps = gapsText(held, prefix);
    QString problem;
    if (!stored) {
        if (count == 0)
            return QString();
        problem = QStringLiteral("the number of %1 is missing").arg(items);
    } else {
        const WholeNumber last = parseWholeNumber(*stored);
        QString shown = stored->trimmed();
        // The stored text is quoted only up to 24 characters, so a huge value does not swamp the
        // message.
        if (shown.size() > 24)
            shown = shown.left(24) + QStringLiteral("...");
        // The stored text is the index of the last entry: the largest value
        // leaves no count one beyond it.
        if (last.kind == Kind::TooLarge ||
            (last.kind == Kind::Value && last.value == std::numeric_limits<std::int64_t>::max()))
            problem = QStringLiteral("the number of %1, \"%2\", is too large").arg(items, shown);
        else if (last.kind == Kind::TooSmall || (last.kind == Kind::Value && last.value < -1))
            problem = QStringLiteral("the number of %1 is negative").arg(items);
        else if (last.kind == Kind::NotWhole)
            problem = QStringLiteral("the number of %1, \"%2\", is not a whole number").arg(items, shown);
        else if (last.value + 1 != count || !gaps.isEmpty())
            problem = QStringLiteral("the number of %1 is %2").arg(items).arg(last.value + 1);
        else
            return QString();
    }
    QString holds = QStringLiteral("; the file holds %1").arg(count + notRead);
    // Without the keys that hold the count, only what the file holds.
    if (!keysRead && !stored) {
        problem.clear();
        holds = QStringLiteral("The file holds %1 %2")
                    .arg(count + notRead)
                    .arg(count + notRead == 1 ? items.chopped(1) : items);
    }
    if (notRead > 0)
        holds += QStringLiteral(", %1 of them not read").arg(notRead);
    if (!gaps.isEmpty())
        holds += QStringLiteral(", numbered with gaps: ") + gaps;
    return problem + holds + u'.';
}

namespace {
// The first few of a report's sentences, and how many more there are.
QString firstFew(const QStringList& sentences, const QString& more)
{
    // `more` must hold a %1 for the count beyond the first 5 sentences, which are joined with ";
    // ".
    constexpr qsizetype shown = 5;
    QString text = sentences.mid(0, shown).join(QStringLiteral("; "));
    if (sentences.size() > shown)
        text += more.arg(sentences.size() - shown);
    return text;
}
} // namespace

QString cSessionLoadReport::untoldText() const
{
    return firstFew(lossUntold, QStringLiteral("; and %1 more like these"));
}

// Only a whole number of at least -1 names a count; -1 stands for no entries, and anything else,
// absent or unparsable, names nothing.
bool cSessionKeyReader::countNames(const std::optional<QString>& stored)
{
    if (!stored)
        return false;
    const WholeNumber last = parseWholeNumber(*stored);
    return last.kind == WholeNumber::Kind::Value && last.value >= -1;
}

// `held` and `named` must be sorted ascending, as they are searched by binary search and their
// last elements are taken as the largest. A count that does not name entries gives an empty
// weighing. A count at or beyond `most`, or one below an entry the file shows, cannot be weighed
// and goes to `untold`; otherwise the entries below the count that neither list shows go to
// `countedOnly`.
cSessionKeyReader::CountWeighing cSessionKeyReader::weighCount(const std::optional<QString>& stored,
                                                               const std::vector<int>& held,
                                                               const std::vector<int>& named, int most,
                                                               const QString& countName, const QString& entry,
                                                               QStringView holder)
{
    CountWeighing weighed;
    if (!countNames(stored))
        return weighed;
    // The stored text is the index of the last entry; counted in 64 bits
    // without its end passing what a signed value holds.
    const std::int64_t last = parseWholeNumber(*stored).value;
    // The unsigned sum keeps the count exact at both ends: -1 wraps to 0 entries, and the largest
    // 64-bit index gives 2^63 without overflow.
    const auto end = static_cast<std::uint64_t>(last) + 1u;
    if (last >= most) {
        weighed.untold = QStringLiteral("%1 is %2, more than %3 holds").arg(countName).arg(end).arg(holder);
        return weighed;
    }
    // The highest entry the file shows, found or named.
    int shownLast = -1;
    if (!held.empty())
        shownLast = held.back();
    if (!named.empty())
        shownLast = std::max(shownLast, named.back());
    // Stored "2" (three entries) with entries 0, 1 and 5 in the file gives the count as 3 "where
    // the file shows run5", with "run" the entry text.
    if (last < shownLast) {
        weighed.untold = QStringLiteral("%1 is %2, where the file shows \"%3%4\"")
                             .arg(countName)
                             .arg(end)
                             .arg(entry)
                             .arg(shownLast);
        return weighed;
    }
    // The entries below the count that nothing else shows: the first few
    // named, the rest counted (the count is at most `most`).
    constexpr qsizetype shown = 10;
    QStringList names;
    std::int64_t total = 0;
    int lastName = -1;
    // The loop stays short because `last` is below `most` here. Stored "4" with held 0, 1 and
    // named 3 leaves run2 and run4, counted and named.
    for (int index = 0; index <= last; ++index) {
        if (std::binary_search(held.begin(), held.end(), index) ||
            std::binary_search(named.begin(), named.end(), index))
            continue;
        ++total;
        lastName = index;
        if (names.size() < shown)
            names.append(QStringLiteral("\"%1%2\"").arg(entry).arg(index));
    }
    if (total == 0)
        return weighed;
    QString list = names.join(QStringLiteral(", "));
    if (total > shown)
        list += QStringLiteral(" and %1 more, to \"%2%3\"").arg(total - shown).arg(entry).arg(lastName);
    weighed.countedOnly = QStringLiteral("%1 names %2").arg(countName, list);
    return weighed;
}

QString cSessionLoadReport::countedOnlyText() const
{
    return firstFew(countedOnly, QStringLiteral("; and %1 more counts like these"));
}

// The loss text is built from three parts, missing entries, entries named only by a count, and
// what cannot be told. A remade directory is moved from the repaired entries to the front of the
// damaged ones, with a fixed reason plus the loss, only when there is a loss; with none it stays
// repaired. Otherwise a lost directory already among the damaged entries is moved to the front
// with the loss added. Both indices are reset to -1, so a second call changes nothing.
void cSessionLoadReport::tellRemadeDirectory()
{
    // What the session says of the entries the file no longer holds.
    QString lost;
    if (!entriesMissing.isEmpty())
        lost += QStringLiteral(", and the session names entries that the file no longer holds, which are "
                               "lost: %1")
                    .arg(namesList(entriesMissing));
    // Then what only a count names: nothing else in the file shows it.
    if (!countedOnly.isEmpty())
        lost += QStringLiteral(", and %1 entries that the file no longer holds and that nothing else in it "
                               "shows, which are lost if the counts are right: %2")
                    .arg(entriesMissing.isEmpty() ? QStringLiteral("the session's counts alone name")
                                                  : QStringLiteral("its counts alone name other"),
                         countedOnlyText());
    if (!lossUntold.isEmpty())
        lost += QStringLiteral(", and what %1 is lost cannot be told, as %2")
                    .arg(entriesMissing.isEmpty() && countedOnly.isEmpty() ? QStringLiteral("of the session")
                                                                           : QStringLiteral("else"),
                         untoldText());
    // The directory comes first among the damaged entries, so that what it
    // says of the rest is never among those the message only counts.
    if (remadeDirectory >= 0 && remadeDirectory < repairedEntries.size()) {
        if (!lost.isEmpty()) {
            damagedEntries.prepend(repairedEntries.takeAt(remadeDirectory));
            repairReasons.removeAt(remadeDirectory);
            damageReasons.prepend(QStringLiteral("the file ends, or its directory is damaged, after its last "
                                                 "whole entry: the directory was made again from the entries' "
                                                 "own local headers") +
                                  lost);
        }
    } else if (lostDirectory >= 0 && lostDirectory < damagedEntries.size() &&
               lostDirectory < damageReasons.size() && !lost.isEmpty()) {
        damagedEntries.prepend(damagedEntries.takeAt(lostDirectory));
        damageReasons.prepend(damageReasons.takeAt(lostDirectory) + lost);
    }
    remadeDirectory = -1;
    lostDirectory = -1;
}

QString cSessionKeyReader::contestedReason(const QString& contested)
{
    return QStringLiteral("the directory records of two entries of the file give the name \"%1\", and a local "
                          "header names one of the two otherwise: which of them \"%1\" is cannot be told, and "
                          "neither is read as it")
        .arg(contested);
}

// Every child of the folder is sorted into the keys entry, numbered entries, or entries not read.
// `numberedLike` is written through without a check, so it must point to a counter; it counts
// entries left out that look like numbered ones. When `numberedFolders` is set only folders can be
// numbered entries, and the keys entry is always a file.
cSessionKeyReader::HeldEntries cSessionKeyReader::heldEntries(const SessionContainerItem& folder,
                                                              const QString& folderPath, QStringView prefix,
                                                              bool numberedFolders,
                                                              cSessionLoadReport& report, int* numberedLike)
{
    const QString keysName = QStringLiteral("prefsFile");
    const auto pathOf = [&folderPath](const QString& name) {
        return folderPath.isEmpty() ? name : folderPath + u'/' + name;
    };
    QList<SessionContainerItem> keys;
    std::map<int, QList<SessionContainerItem>> numbered;
    bool keysContested = false;
    for (const SessionContainerItem& item : folder.children()) {
        const QString name = item.name();
        // Neither of two entries whose name the file does not tell is taken
        // for it, whatever order they stand in.
        if (const QString contested = item.contestedName(); !contested.isEmpty()) {
            report.damagedEntries.append(pathOf(name));
            report.damageReasons.append(contestedReason(contested));
            // A contested name that is this folder's keys entry means no keys entry is taken at
            // all, as the file cannot tell which of the two it is.
            if (contested.section(u'/', -1).compare(keysName, Qt::CaseInsensitive) == 0 &&
                contested.section(u'/', 0, -2) == folderPath)
                keysContested = true;
            continue;
        }
        const int index = !numberedFolders || item.isFolder() ? numberedEntryIndex(name, prefix) : -1;
        if (index >= 0) {
            numbered[index].append(item);
            continue;
        }
        if (!item.isFolder() && name.compare(keysName, Qt::CaseInsensitive) == 0) {
            keys.append(item);
            continue;
        }
        // A damaged entry that is no numbered or keys entry is not added again, as it is already
        // named with its damage.
        if (item.isDamaged())
            continue; // named with the damage
        report.entriesNotRead.append(pathOf(name));
        if (name.startsWith(prefix, Qt::CaseInsensitive))
            ++*numberedLike;
    }
    // The entry spelt as the writer spells it, else the first; the others
    // named (an unreadable one is named with its damage already).
    const auto take = [&](const QList<SessionContainerItem>& spellings, const QString& exact, bool counted) {
        qsizetype taken = 0;
        for (qsizetype i = 0; i < spellings.size(); ++i) {
            if (spellings[i].name() == exact) {
                taken = i;
                break;
            }
        }
        for (qsizetype i = 0; i < spellings.size(); ++i) {
            if (i == taken)
                continue;
            if (counted)
                ++*numberedLike;
            if (spellings[i].isDamaged())
                continue;
            report.damagedEntries.append(pathOf(spellings[i].name()));
            report.damageReasons.append(QStringLiteral("its name differs from \"%1\" only in letter case")
                                            .arg(spellings[taken].name()));
        }
        return spellings.at(taken);
    };
    HeldEntries held;
    held.keysContested = keysContested;
    if (!keys.isEmpty() && !keysContested)
        held.keys = take(keys, keysName, false);
    // std::map walks its indices in ascending order, so held.numbered comes out sorted by index.
    for (const auto& [index, spellings] : numbered)
        held.numbered.emplace_back(index, take(spellings, prefix.toString() + QString::number(index), true));
    return held;
}

// "42" gives 42; a run of digits too long for 64 bits is too large, or too small with a minus;
// "50.0" and "1e3" are whole (50, 1000); "2.5", "abc" and "" are not whole. Through a double, a
// magnitude of 9e15 or more is too large or too small, as that is close to where doubles stop
// holding every whole number exactly.
cSessionKeyReader::WholeNumber cSessionKeyReader::parseWholeNumber(QStringView text)
{
    using Kind = WholeNumber::Kind;
    const QStringView t = text.trimmed();
    bool ok = false;
    const qlonglong value = t.toLongLong(&ok);
    if (ok)
        return {Kind::Value, static_cast<std::int64_t>(value)};
    // Digits beyond what 64 bits hold.
    QStringView digits = t;
    const bool negative = digits.startsWith(u'-');
    if (negative || digits.startsWith(u'+'))
        digits = digits.mid(1);
    if (!digits.isEmpty() &&
        std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }))
        return {negative ? Kind::TooSmall : Kind::TooLarge, 0};
    // A whole number written with a decimal point or an exponent ("50.0",
    // "1e3") is still whole; beyond what a double holds exactly it is told
    // as too large rather than rounded.
    const std::optional<double> real = parseNumber(t);
    if (!real || std::trunc(*real) != *real)
        return {Kind::NotWhole, 0};
    if (std::abs(*real) >= 9.0e15)
        return {*real < 0 ? Kind::TooSmall : Kind::TooLarge, 0};
    return {Kind::Value, static_cast<std::int64_t>(*real)};
}

// Only a whole number that fits in 64 bits is given; too large, too small and not whole all give
// nothing alike.
std::optional<std::int64_t> cSessionKeyReader::parseInteger(QStringView text)
{
    const WholeNumber n = parseWholeNumber(text);
    if (n.kind != WholeNumber::Kind::Value)
        return std::nullopt;
    return n.value;
}

// The store is read with kAbsent as the default, so an absent key is told apart from one stored
// with an empty value.
std::optional<QString> cSessionKeyReader::raw(QStringView key) const
{
    const QString value = REALEasyPrefs::GetPrefString(key, kAbsent);
    if (value == kAbsent)
        return std::nullopt;
    return value;
}

// Each key is noted once however often it is read badly, keeping the report's list free of
// repeats.
void cSessionKeyReader::damaged(QStringView key)
{
    if (!m_report.damagedKeys.contains(key.toString()))
        m_report.damagedKeys.append(key.toString());
}

// An absent key gives the fallback without being noted; a text longer than maxLength gives the
// fallback and is noted as damaged.
QString cSessionKeyReader::text(QStringView key, const QString& fallback, qsizetype maxLength)
{
    const std::optional<QString> value = raw(key);
    if (!value)
        return fallback;
    if (value->size() > maxLength) {
        damaged(key);
        return fallback;
    }
    return *value;
}

// Only "true" and "false", in any letter case and with spaces around, are accepted; "1" or "yes"
// is noted as damaged and gives the fallback.
bool cSessionKeyReader::boolean(QStringView key, bool fallback)
{
    const std::optional<QString> value = raw(key);
    if (!value)
        return fallback;
    const QString t = value->trimmed();
    if (t.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    damaged(key);
    return fallback;
}

// Read as a whole number, so "7.0" is 7; min and max are inclusive, and a value outside them is
// noted as damaged and gives the fallback, as does a value that is not whole.
std::int32_t cSessionKeyReader::integer(QStringView key, std::int32_t fallback, std::int32_t min,
                                        std::int32_t max)
{
    const std::optional<QString> value = raw(key);
    if (!value)
        return fallback;
    const std::optional<std::int64_t> n = parseInteger(*value);
    if (!n || *n < min || *n > max) {
        damaged(key);
        return fallback;
    }
    return static_cast<std::int32_t>(*n);
}

// min and max are inclusive; text that is no finite number is noted as damaged and gives the
// fallback.
double cSessionKeyReader::number(QStringView key, double fallback, double min, double max)
{
    const std::optional<QString> value = raw(key);
    if (!value)
        return fallback;
    const std::optional<double> x = parseNumber(*value);
    if (!x || *x < min || *x > max) {
        damaged(key);
        return fallback;
    }
    return *x;
}

// Three comma-separated whole numbers from 0 to 255, with spaces allowed around each: " 255, 128
// ,0" gives (255, 128, 0), while "256,0,0" or "1,2" is noted as damaged and gives the fallback.
RGBColor cSessionKeyReader::color(QStringView key, const RGBColor& fallback)
{
    const std::optional<QString> value = raw(key);
    if (!value)
        return fallback;
    const QList<QStringView> parts = QStringView(*value).split(u',');
    if (parts.size() == 3) {
        std::uint8_t c[3] = {};
        bool ok = true;
        for (int i = 0; i < 3 && ok; ++i) {
            const std::optional<std::int64_t> n = parseInteger(parts[i]);
            ok = n && *n >= 0 && *n <= 255;
            if (ok)
                c[i] = static_cast<std::uint8_t>(*n);
        }
        if (ok)
            return RGBColor{c[0], c[1], c[2]};
    }
    damaged(key);
    return fallback;
}

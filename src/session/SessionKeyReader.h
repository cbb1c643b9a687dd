// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/RGBColor.h"
#include "foundation/SessionContainerItem.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

// What went wrong while a session file was read, gathered so that the user
// is told once per file rather than once per key or run.
struct cSessionLoadReport
{
    QStringList damagedKeys; // keys whose stored text could not be used
    int unreadableSets = 0;  // measurement sets that could not be read
    // One line per run that lost sets so: which run, how many, and the runs
    // based on it.
    QStringList unreadableSetsLines;
    int brokenSources = 0;   // runs whose stored source was dropped (a loop)
    // Sets beyond what a run can hold (cSessionDocRoot::maxSets), not read.
    int setsLeftOut = 0;
    // Runs whose stored count of sets disagrees with the sets their folder
    // holds, one line each: which run, and what was wrong with the count.
    QStringList setCountProblems;
    // What was wrong with the session's stored count of runs, or "".
    QString runCountProblem;
    // The session's settings, which hold that count, are not in the file
    // (runCountProblem then tells what it holds) or could not be read.
    enum class RunCountSource { Read, NoSettings, SettingsUnread };
    RunCountSource runCountSource = RunCountSource::Read;
    // Entries of the file that are no part of a session as the writer makes
    // it ("run01", "run0/measureSet-1", a second file in a set's folder), by
    // their path in the file: not read, and gone after a save over the file.
    QStringList entriesNotRead;
    // Run folders beyond what a session holds, not read.
    QStringList runsLeftOut;
    // Entries of the file that are damaged in its archive (not whole, stored
    // twice with contents that differ, a name that cannot be taken), by
    // their path in the file, and why: not read, and gone after a save over
    // the file. A set whose file is one of them is also an unreadable set.
    QStringList damagedEntries;
    QStringList damageReasons;
    // Run folders whose settings could not be read (missing, damaged, or
    // keys that are none of a run's), by their path in the file; the runs
    // are shown with default settings. One line each for the message: the
    // name the run is shown under, and the runs based on it.
    QStringList runsWithoutSettings;
    QStringList runsWithoutSettingsLines;
    // Runs based on a run the file does not hold, by their names; one line
    // each for the message, naming the source as the file gives it. They
    // are now based on no run.
    QStringList runsWithLostSources;
    QStringList lostSourceLines;
    // Run folders whose settings were cut short (the rest of a run's keys
    // read with their defaults), by their path in the file.
    QStringList runsCutShort;
    // Runs that may not show what they were saved with, by the names they
    // are shown under: based on a run that cannot be told apart from
    // another, on one whose settings were cut short, or, directly or
    // through other runs, on a damaged run (its settings not read or cut
    // short, a set of it unreadable, its own source lost). One line each
    // for the message, naming the damage and the runs based on it.
    QStringList runsInDoubt;
    QStringList runsInDoubtLines;
    // Entries damaged in the file's directory alone, read whole all the
    // same by their own local headers, and the directory itself where it was
    // made again from entries found whole, by their path in the file, and
    // why: nothing of them is lost, but a save over the file writes a new
    // directory.
    QStringList repairedEntries;
    QStringList repairReasons;
    // The place in repairedEntries of the file's directory where it was
    // made again from its entries' local headers with nothing before it
    // missing, or -1. Entries that followed the last one found leave no
    // trace in the file: whether any are lost is told by what the session
    // itself names (entriesMissing). Where it names none, the directory is
    // told as repaired; otherwise it is told as damaged, with them.
    qsizetype remadeDirectory = -1;
    // Entries that the session's own counts or its runs' settings name and
    // the file no longer holds, by their path in the file, where its
    // directory was made again (remadeDirectory): the runs up to "runNum0",
    // a run's sets up to its "measureSetNum", a run named as a source. They
    // are lost: a save over the file asks first. Their counts' disagreement
    // is told with them, not apart.
    QStringList entriesMissing;
    // Whether the file's directory was made again from its entries' local
    // headers, told as repaired (remadeDirectory) or as lost (lostDirectory,
    // its place in damagedEntries, or -1): either way an entry the file no
    // longer holds leaves no record in it, and only the session's counts can
    // name it (entriesMissing).
    bool directoryRemade = false;
    qsizetype lostDirectory = -1;
    // Where the directory was made again, the counts that could name entries
    // the file no longer holds and that could not be read, one line each
    // ("the session's count of runs could not be read"): what is lost beyond
    // what the other counts name cannot be told, and nothing is told as not
    // lost. A save over the file says so when it asks.
    QStringList lossUntold;
    // Where the directory was made again, the entries that a count alone
    // names and the file no longer holds (nothing else in the file shows
    // them: no entry found, no run's settings, no run's source), one piece
    // for each count ("the session's count of runs names "run2", "run3""):
    // told after the entries the file shows (entriesMissing), as lost if the
    // count is right.
    QStringList countedOnly;

    bool empty() const
    {
        return damagedKeys.isEmpty() && unreadableSets == 0 && brokenSources == 0 && setsLeftOut == 0 &&
               setCountProblems.isEmpty() && runCountProblem.isEmpty() && entriesNotRead.isEmpty() &&
               runsLeftOut.isEmpty() && damagedEntries.isEmpty() && runsWithoutSettings.isEmpty() &&
               runsWithLostSources.isEmpty() && runsCutShort.isEmpty() && runsInDoubt.isEmpty() &&
               repairedEntries.isEmpty() && entriesMissing.isEmpty() && lossUntold.isEmpty() &&
               countedOnly.isEmpty();
    }
    // Shows what the report holds of the session file at `path`, one message
    // for each kind of problem, each naming the file: several files can be
    // opened at once.
    void showMessages(const QString& path) const;

    // How the messages name a file: "<name>" (in <folder>).
    static QString fileLabel(const QString& path);
    // The message's first line; then which file, and how many sets.
    static QString unreadableSetsMessage();
    static QString unreadableSetsMessage(const QString& path, int count, const QStringList& lines = {});
    static QString damagedKeysMessage(const QString& path);
    static QString brokenSourcesMessage(const QString& path);
    static QString setsLeftOutMessage(const QString& path, int count);
    static QString setCountMessage(const QString& path, const QStringList& problems);
    static QString runCountMessage(const QString& path, const QString& problem,
                                   RunCountSource source = RunCountSource::Read);
    static QString entriesNotReadMessage(const QString& path, const QStringList& entries);
    static QString runsLeftOutMessage(const QString& path, const QStringList& runs);
    // Each entry in quotes with its reason after it; the first ten.
    static QString damagedEntriesMessage(const QString& path, const QStringList& entries,
                                         const QStringList& reasons);
    static QString runsWithoutSettingsMessage(const QString& path, const QStringList& lines);
    static QString lostSourcesMessage(const QString& path, const QStringList& lines);
    static QString runsInDoubtMessage(const QString& path, const QStringList& lines);
    static QString repairedEntriesMessage(const QString& path, const QStringList& entries,
                                          const QStringList& reasons);
    // "a", "b" and 3 more: at most `shown` names, each in quotes.
    static QString namesList(const QStringList& names, qsizetype shown = 10);
    // Where the file's directory was made again from its entries
    // (directoryRemade) and the session names entries it no longer holds, or
    // a count that could name them could not be read (lossUntold): the
    // directory is told as damaged in place of repaired, and what it says
    // names them, or says that what is lost cannot be told.
    void tellRemadeDirectory();
    // The lines of lossUntold as the messages give them: the first few.
    QString untoldText() const;
    // The pieces of countedOnly as the messages give them: the first few.
    QString countedOnlyText() const;
};

// Typed reading of the keys of the current key/value store (a session or
// run entry of a session file) with validation. An absent key gives the
// fallback quietly; a key whose text is not a value of the expected kind
// and range gives the fallback and is noted in the report.
class cSessionKeyReader
{
public:
    explicit cSessionKeyReader(cSessionLoadReport& report) : m_report(report) {}

    // The stored text, or nothing when the key is absent.
    std::optional<QString> raw(QStringView key) const;
    QString text(QStringView key, const QString& fallback, qsizetype maxLength = 1 << 16);
    // "true" or "false", any letter case.
    bool boolean(QStringView key, bool fallback);
    // A whole number within min ... max.
    std::int32_t integer(QStringView key, std::int32_t fallback, std::int32_t min, std::int32_t max);
    // A finite number within min ... max.
    double number(QStringView key, double fallback, double min, double max);
    // "red,green,blue", each 0 ... 255.
    RGBColor color(QStringView key, const RGBColor& fallback);

    // Notes a key whose value could not be used.
    void damaged(QStringView key);

    // A whole number's text read whole: its value, or why there is none.
    struct WholeNumber
    {
        enum class Kind { Value, NotWhole, TooLarge, TooSmall };
        Kind kind = Kind::NotWhole;
        std::int64_t value = 0;
    };
    static WholeNumber parseWholeNumber(QStringView text);

    // Parsers shared with readers of values that hold several numbers.
    static std::optional<double> parseNumber(QStringView text);
    // A whole number that a signed 64-bit value holds, or nothing.
    static std::optional<std::int64_t> parseInteger(QStringView text);

    // The index of an entry the writer numbers ("run12", "measureSet3": the
    // number after `prefix`), or -1: another name, or a number the writer
    // does not write ("run01"), is some other entry.
    static int numberedEntryIndex(QStringView name, QStringView prefix);
    // What is wrong with a stored count of entries (`items`: "sets",
    // "runs"), which holds the index of the last one, beside the indices of
    // the entries held (ascending, named `prefix` and the index) and the
    // number of entries named like them that were not read; "" when they
    // agree. A missing count agrees with none held. Gaps in the numbers are
    // named. `keysRead` false: the keys that would hold the count could not
    // be read at all, and a missing count is told as what the file holds
    // ("The file holds 3 runs.").
    static QString storedCountProblem(const std::optional<QString>& stored, QStringView items,
                                      const std::vector<int>& held, QStringView prefix, int notRead = 0,
                                      bool keysRead = true);
    // Whether a stored count names the entries it counts: a whole number,
    // -1 (none) or more. A count that is missing or that is none (not whole,
    // negative below -1, beyond what 64 bits hold) names nothing.
    static bool countNames(const std::optional<QString>& stored);
    // A count read as a whole number, weighed, where the file's directory
    // was made again, against the other evidence the file holds of the
    // entries it counts: the indices of the entries found (`held`,
    // ascending) and of those that something else in the file names and
    // the file does not hold (`named`, ascending: a set a run's settings
    // name, a run named as a source). The entries that the count alone
    // names (below it, neither held nor named) are given as one piece of
    // countedOnly, at most `most` of them; a count beyond `most` (more than
    // a run or a session holds) or below what the file shows is no evidence
    // of what follows the last entry found, and `untold` says why.
    // `countName`: "the session's count of runs"; `entry`: the path of an
    // entry without its index ("run", "run0/measureSet"); `holder`: "a
    // session", "a run".
    struct CountWeighing
    {
        QString countedOnly; // "<countName> names "run2", "run3"", or ""
        QString untold;      // why what is lost cannot be told, or ""
    };
    static CountWeighing weighCount(const std::optional<QString>& stored, const std::vector<int>& held,
                                    const std::vector<int>& named, int most, const QString& countName,
                                    const QString& entry, QStringView holder);

    // What the reader takes of a folder of the session file: its keys (the
    // text item "prefsFile") and its numbered entries ("run<n>" at the root,
    // "measureSet<n>" in a run).
    struct HeldEntries
    {
        SessionContainerItem keys;                                  // does not exist when the folder has none
        std::vector<std::pair<int, SessionContainerItem>> numbered; // ascending by number
        // The folder's keys are an entry whose name two records of the file
        // give (SessionContainerItem::contestedName): none is taken.
        bool keysContested = false;
    };
    // Names are exact, as the writer writes them. One that differs from the
    // writer's only in letter case is still taken when no other entry of
    // the folder stands for that name; of several, the one spelt as the
    // writer spells it is taken, else the first stored, and every other is a
    // second entry, never merged with the first: it is named in the report
    // as damaged. Every entry that is no part of a session is named as not
    // read; those of them named like a numbered entry are counted in
    // *numberedLike, with the second spellings of one. Entries are named by
    // their path in the file: `folderPath` ("" for the root) and their name.
    // `numberedFolders`: only folders are numbered entries.
    // An entry whose name the file does not tell (contestedName) is none of
    // these: it is named as damaged, with both names.
    // The reason told for such an entry.
    static QString contestedReason(const QString& contested);
    static HeldEntries heldEntries(const SessionContainerItem& folder, const QString& folderPath,
                                   QStringView prefix, bool numberedFolders, cSessionLoadReport& report,
                                   int* numberedLike);

private:
    cSessionLoadReport& m_report;
};

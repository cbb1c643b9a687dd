// SPDX-License-Identifier: GPL-3.0-or-later
// The session file: a session container holding the session's entry
// "prefsFile" and one folder "run<i>" per run.
#include "session/cSuperSessionDoc.h"

#include "color/Curve.h"
#include "foundation/FileChecks.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/PrefFile.h"
#include "foundation/REALEasyPrefs.h"
#include "foundation/SafeFileWriter.h"
#include "foundation/SessionContainer.h"
#include "foundation/SessionContainerItem.h"
#include "foundation/StringWorks.h"
#include "foundation/UserMessages.h"
#include "measurement/SharedListReading.h"
#include "session/FreedMemory.h"
#include "session/SessionKeyReader.h"
#include "session/SessionSaveSnapshot.h"
#include "session/SessionViews.h"
#include "session/cSessionDocCurve.h"

#include <QFileInfo>
#include <QPointer>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <future>
#include <limits>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace {

using namespace REALEasyPrefs;

// Caps on what a session entry can ask for; far beyond any real session.
constexpr qsizetype kMaxTVIPoints = 1024;
// Notes are what the user typed and are kept whole, however long: the
// container's cap on an item's size is the only bound, the same for the
// writer and the reader.
constexpr qsizetype kMaxSessionNoteLength = std::numeric_limits<qsizetype>::max();

const char16_t* const kInkNames[4] = {u"Cyan", u"Magenta", u"Yellow", u"Black"};

QString tviKey(int ink, const char16_t* suffix = u"")
{
    return QStringLiteral("TVIreferenceCurve_") + QString::fromUtf16(kInkNames[ink]) +
           QString::fromUtf16(suffix);
}

// Control points as "x,y%x,y...", each number in its exact shortest form.
QString pointsText(cCurve& curve)
{
    QStringList points;
    for (int i = 0; i <= curve.controlCurve2DpointNum0(); ++i)
        points.append(NumberText::toText(curve.controlCurveArray2D(0, i)) + u',' +
                      NumberText::toText(curve.controlCurveArray2D(1, i)));
    return points.join(u'%');
}

// A TVI aim curve from its keys; nullptr when it was not stored or is damaged
// (noted in the report).
std::shared_ptr<cCurve> readTVIcurve(cSessionKeyReader& keys, int ink)
{
    const std::optional<QString> text = keys.raw(tviKey(ink));
    if (!text)
        return nullptr;
    const QStringList points = text->split(u'%');
    auto curve = std::make_shared<cCurve>();
    bool ok = !text->isEmpty() && points.size() <= kMaxTVIPoints;
    for (qsizetype i = 0; ok && i < points.size(); ++i) {
        const QStringList xy = points[i].split(u',');
        const std::optional<double> x = xy.size() == 2 ? cSessionKeyReader::parseNumber(xy[0]) : std::nullopt;
        const std::optional<double> y = xy.size() == 2 ? cSessionKeyReader::parseNumber(xy[1]) : std::nullopt;
        ok = x && y && *x >= 0.0 && *x <= 255.0 && *y >= -255.0 && *y <= 255.0;
        if (ok)
            curve->appendControlPoint(*x, *y);
    }
    if (!ok) {
        keys.damaged(tviKey(ink));
        return nullptr;
    }
    curve->name = keys.text(tviKey(ink, u"Name"), QString(), 256);
    curve->curvePlotColor = keys.color(tviKey(ink, u"Color"), curve->curvePlotColor);
    return curve;
}

std::optional<WindowBounds> readWindowBounds(cSessionKeyReader& keys)
{
    const std::optional<QString> text = keys.raw(u"Tonvale2Window");
    if (!text)
        return std::nullopt;
    const QStringList parts = text->split(u',');
    WindowBounds b;
    std::int32_t* fields[] = {&b.left, &b.top, &b.width, &b.height};
    bool ok = parts.size() == 4;
    for (int i = 0; ok && i < 4; ++i) {
        const std::optional<std::int64_t> n = cSessionKeyReader::parseInteger(parts[i]);
        ok = n && *n >= -100000 && *n <= 100000;
        if (ok)
            *fields[i] = static_cast<std::int32_t>(*n);
    }
    if (!ok || b.width <= 0 || b.height <= 0) {
        keys.damaged(u"Tonvale2Window");
        return std::nullopt;
    }
    return b;
}

// What saving over the file that was read loses: the sets it could not
// read, those beyond what a run holds, the runs beyond what a session
// holds, the entries that are no part of a session, and those damaged;
// and, where what the file no longer holds cannot be told, why (`untold`).
QString lostQuestion(int unread, int leftOut, const QStringList& runsLeftOut,
                     const QStringList& entriesNotRead, const QStringList& damaged,
                     const QStringList& withoutSettings, const QStringList& lostSources,
                     const QStringList& inDoubt, const QStringList& missing, const QString& countedOnly,
                     const QString& untold)
{
    if (!runsLeftOut.isEmpty() || !entriesNotRead.isEmpty() || !damaged.isEmpty() ||
        !withoutSettings.isEmpty() || !lostSources.isEmpty() || !inDoubt.isEmpty() || !missing.isEmpty() ||
        !countedOnly.isEmpty() || !untold.isEmpty()) {
        QStringList parts;
        if (unread > 0)
            parts.append(unread == 1 ? QStringLiteral("1 measurement set that could not be read")
                                     : QStringLiteral("%1 measurement sets that could not be read").arg(unread));
        if (leftOut > 0)
            parts.append(QStringLiteral("%1 beyond the %2 sets a run holds")
                             .arg(leftOut == 1 ? QStringLiteral("1 measurement set")
                                               : QStringLiteral("%1 measurement sets").arg(leftOut))
                             .arg(cSessionDocRoot::maxSets));
        if (!runsLeftOut.isEmpty())
            parts.append(QStringLiteral("the runs beyond the %1 a session holds (%2)")
                             .arg(cSuperSessionDoc::maxRuns)
                             .arg(cSessionLoadReport::namesList(runsLeftOut)));
        if (!entriesNotRead.isEmpty())
            parts.append(QStringLiteral("entries that are no part of a session (%1)")
                             .arg(cSessionLoadReport::namesList(entriesNotRead)));
        if (!damaged.isEmpty())
            parts.append(QStringLiteral("entries that are damaged in the file (%1)")
                             .arg(cSessionLoadReport::namesList(damaged)));
        if (!missing.isEmpty())
            parts.append(QStringLiteral("entries that the session names and its file no longer holds (%1)")
                             .arg(cSessionLoadReport::namesList(missing)));
        if (!countedOnly.isEmpty())
            parts.append(QStringLiteral("%1 that the session's counts alone name, which nothing else in its "
                                        "file shows and its file no longer holds, lost if the counts are "
                                        "right (%2)")
                             .arg(missing.isEmpty() ? QStringLiteral("entries") : QStringLiteral("other entries"),
                                  countedOnly));
        if (!untold.isEmpty())
            parts.append(QStringLiteral("%1 its file may no longer hold: what is lost cannot be told, as %2")
                             .arg(missing.isEmpty() && countedOnly.isEmpty() ? QStringLiteral("entries")
                                                                             : QStringLiteral("any other entries"),
                                  untold));
        if (!withoutSettings.isEmpty())
            parts.append(QStringLiteral("the settings of runs, which could not be read (%1)")
                             .arg(cSessionLoadReport::namesList(withoutSettings)));
        if (!lostSources.isEmpty())
            parts.append(
                QStringLiteral("which run each of some runs was based on, a run the file does not hold (%1)")
                    .arg(cSessionLoadReport::namesList(lostSources)));
        if (!inDoubt.isEmpty())
            parts.append(
                QStringLiteral("which run each of some runs was based on, or the curves of that run, "
                               "which the file does not tell whole (%1)")
                    .arg(cSessionLoadReport::namesList(inDoubt)));
        return QStringLiteral("This session was opened without some of what its file holds: ") +
               parts.join(QStringLiteral("; ")) + QStringLiteral(". Saving over its file loses them for good.");
    }
    const QString tail = (unread + leftOut == 1)
                             ? QStringLiteral(" Saving over its file loses it for good.")
                             : QStringLiteral(" Saving over its file loses them for good.");
    if (leftOut == 0)
        return QStringLiteral(
            "Some measurement sets of this session could not be read when it was opened. Saving "
            "over its file loses them for good.");
    const QString beyond = QStringLiteral("beyond the %1 sets a run holds.").arg(cSessionDocRoot::maxSets);
    if (unread == 0)
        return (leftOut == 1
                    ? QStringLiteral("1 measurement set of this session was left out when it was opened, ")
                    : QStringLiteral("%1 measurement sets of this session were left out when it was "
                                     "opened, ")
                          .arg(leftOut)) +
               beyond + tail;
    return QStringLiteral(
               "Some measurement sets of this session could not be read when it was opened, and %1 "
               "more %2 left out, ")
               .arg(leftOut)
               .arg(leftOut == 1 ? QStringLiteral("was") : QStringLiteral("were")) +
           beyond + tail;
}

// What saving over the file that was read changes: what the reading left
// out is lost for good (lostQuestion, when anything is); entries repaired
// from their local headers are written whole, under a new directory, and
// are never called lost.
QString leftOutQuestion(int unread, int leftOut, const QStringList& runsLeftOut,
                        const QStringList& entriesNotRead, const QStringList& damaged,
                        const QStringList& withoutSettings, const QStringList& lostSources,
                        const QStringList& inDoubt, const QStringList& missing, const QString& countedOnly,
                        const QString& untold, const QStringList& repaired)
{
    const bool lost = unread > 0 || leftOut > 0 || !runsLeftOut.isEmpty() || !entriesNotRead.isEmpty() ||
                      !damaged.isEmpty() || !withoutSettings.isEmpty() || !lostSources.isEmpty() ||
                      !inDoubt.isEmpty() || !missing.isEmpty() || !countedOnly.isEmpty() || !untold.isEmpty();
    QString text = lost ? lostQuestion(unread, leftOut, runsLeftOut, entriesNotRead, damaged, withoutSettings,
                                       lostSources, inDoubt, missing, countedOnly, untold)
                        : QString();
    if (!repaired.isEmpty()) {
        if (!text.isEmpty())
            text += u' ';
        text +=
            QStringLiteral("The directory of this session's file was damaged, and these were repaired from "
                           "the rest of the file when it was opened (%1): saving over its file writes them "
                           "whole, with a new directory.")
                .arg(cSessionLoadReport::namesList(repaired));
    }
    return text;
}

} // namespace

QString cSuperSessionDoc::openFailureMessage()
{
    return SessionContainer::openFailureMessage();
}

QString cSuperSessionDoc::openFailureMessage(const QString& path, const QString& reason)
{
    QString line = reason.isEmpty() ? QStringLiteral("it cannot be read as a session file") : reason;
    line[0] = line[0].toUpper();
    if (!line.endsWith(u'.'))
        line += u'.';
    return openFailureMessage() + u'\n' + cSessionLoadReport::fileLabel(path) + QStringLiteral(": ") + line;
}

QString cSuperSessionDoc::notSavedMessage()
{
    return QStringLiteral("Error saving document. The session was not saved.");
}

// --- saving ----------------------------------------------------------------------------

struct cSuperSessionDoc::SaveJob
{
    enum class Stage { Pending, Written, Build, Open, Write };

    QString target;
    bool asNewFile = false;
    bool existed = false;    // the target was there: a failure to replace it says that it is unchanged
    bool overDamaged = false; // the target is the file the session was opened from without some of it
    quint64 changeCount = 0; // the session's, when the copy was taken
    std::unique_ptr<SessionSaveSnapshot> snapshot;
    // The outcome, written by the worker before `done`.
    Stage stage = Stage::Pending;
    QString problem;
    SafeFileWriter::Failure failedAt = SafeFileWriter::Failure::None;
    std::atomic<bool> done{false};
    std::promise<void> finished; // the next save writes after this one
    std::shared_future<void> finishedFuture = finished.get_future().share();
    std::thread worker;

    void markDone()
    {
        done.store(true);
        finished.set_value();
    }
};

void cSuperSessionDoc::beginSave(bool asNewFile, const QString& chosenFile,
                                 std::function<void(std::shared_ptr<SaveJob>)> then)
{
    if (m_busy > 0) {
        App::debugLog(QStringLiteral("\"%1\" is busy and is not saved now").arg(name));
        then(nullptr);
        return;
    }
    if (m_askingBeforeSave) {
        App::debugLog(QStringLiteral("\"%1\" waits for an answer before it is saved").arg(name));
        then(nullptr);
        return;
    }
    const QString target = !chosenFile.isEmpty() ? chosenFile : asNewFile ? QString() : filespec;
    if (target.isEmpty()) {
        // Where to save is asked in turn, the window's: the save goes on
        // from the answer, and goes with the window that closes meanwhile.
        QString suggested = name;
        if (StringWorks::endsWith(suggested, u".sess2"))
            suggested.chop(6);
        const QPointer<cSuperSessionDoc> alive(this);
        SessionViews::current().chooseSessionSaveFileInTurn(
            suggested + QStringLiteral(".sess2"), myWindow,
            [alive, asNewFile, then = std::move(then)](const QString& chosen) mutable {
                if (!alive)
                    return;
                if (chosen.isEmpty()) {
                    then(nullptr);
                    return;
                }
                alive->beginSave(asNewFile, chosen, std::move(then));
            });
        return;
    }
    // The damaged file by whatever path leads to it now (a linked folder, a
    // bind mount, a second name of the file, a new name or folder it was
    // moved to): what the system says is the file that was read. Another
    // file put in its place since is not. Moved to another file system (or
    // copied and the original removed), it has new numbers, but it still
    // holds the bytes read: a file of their size and digest is asked about
    // too.
    // Once a save replaced a name of it, the file is known by its bytes
    // alone: its numbers may have been given to another file since, and
    // another name of it (a hard link) still holds what the open read, for
    // as long as the session is open.
    // Looked at again when the question's turn comes: the file at the
    // target may have changed meanwhile.
    const auto overTheDamagedFile = [this, target] {
        const qint64 maxBytes = SessionContainer::Limits().maxFileBytes;
        const bool overDamaged = isDamaged() && m_damagedFile.sameFileAt(target) &&
                                 (!m_damagedFileReplaced || m_damagedFile.sameBytesAt(target, maxBytes));
        return overDamaged || (isDamaged() && m_damagedFile.sameBytesAt(target, maxBytes));
    };
    if (!overTheDamagedFile()) {
        then(takeSaveCopy(target, asNewFile, false));
        return;
    }
    UserMessages::Question question;
    question.text = leftOutQuestion(m_unreadSets, m_setsLeftOut, m_runsLeftOut, m_entriesNotRead, m_damagedEntries,
                                    m_runsWithoutSettings, m_runsWithLostSources, m_runsInDoubt, m_entriesMissing,
                                    m_countedOnly, m_lossUntold, m_repairedEntries);
    question.detail = QStringLiteral("Choose Save As to keep the original file.");
    question.yesText = QStringLiteral("Save");
    question.noText = QStringLiteral("Cancel");
    question.withCancel = false;
    const QPointer<cSuperSessionDoc> alive(this);
    question.stillMatters = [alive, overTheDamagedFile] { return alive && overTheDamagedFile(); };
    // Asked in its turn, the window's: nothing waits for the answer on a
    // stack, and the save goes on from it, with the copy taken then. A
    // window that closes meanwhile takes the question, and the save, with
    // it.
    m_askingBeforeSave = true;
    QObject* owner = myWindow ? myWindow.data() : static_cast<QObject*>(this);
    UserMessages::current().askInTurn(
        question, owner, [alive, target, asNewFile, then = std::move(then)](UserMessages::Answer answer) {
            if (!alive)
                return;
            alive->m_askingBeforeSave = false;
            // No longer over the damaged file: saved as any other.
            if (answer == UserMessages::Answer::NotAsked) {
                then(alive->m_busy > 0 ? nullptr : alive->takeSaveCopy(target, asNewFile, false));
                return;
            }
            if (answer != UserMessages::Answer::Yes || alive->m_busy > 0) {
                then(nullptr);
                return;
            }
            then(alive->takeSaveCopy(target, asNewFile, true));
        });
    // Dropped with the window unanswered: the next save asks again.
    if (owner != this)
        connect(owner, &QObject::destroyed, this, [this] { m_askingBeforeSave = false; }, Qt::SingleShotConnection);
}

std::shared_ptr<cSuperSessionDoc::SaveJob> cSuperSessionDoc::takeSaveCopy(const QString& target, bool asNewFile,
                                                                           bool overDamaged)
{
    BusyScope busy(*this);
    auto job = std::make_shared<SaveJob>();
    job->target = target;
    job->asNewFile = asNewFile;
    job->existed = QFileInfo::exists(target);
    job->overDamaged = overDamaged;
    job->changeCount = changeCount();
    job->snapshot = std::make_unique<SessionSaveSnapshot>();
    if (!takeSnapshot(*job->snapshot, &job->problem)) {
        job->stage = SaveJob::Stage::Build;
        job->snapshot.reset();
    }
    return job;
}

void cSuperSessionDoc::writeSave(SaveJob& job)
{
    if (job.stage != SaveJob::Stage::Pending)
        return;
    // A complete new file replaces the target in one rename (SafeFileWriter),
    // and a save that fails or is killed half-way leaves the target as it
    // was (the next start removes what a killed save left beside it).
    const QByteArray bytes = job.snapshot->archive(&job.problem);
    job.snapshot.reset();
    if (bytes.isEmpty()) {
        job.stage = SaveJob::Stage::Build;
        return;
    }
    SafeFileWriter out(job.target);
    if (!out.open()) {
        job.stage = SaveJob::Stage::Open;
        job.problem = out.failureText();
        job.failedAt = out.failedAt();
    } else if (!out.write(bytes) || !out.commit()) {
        job.stage = SaveJob::Stage::Write;
        job.problem = out.failureText();
        job.failedAt = out.failedAt();
    } else {
        job.stage = SaveJob::Stage::Written;
    }
}

bool cSuperSessionDoc::finishSave(SaveJob& job)
{
    using Stage = SaveJob::Stage;
    if (job.stage != Stage::Written) {
        App::debugLog(QStringLiteral("saving \"%1\" failed: %2").arg(job.target, job.problem));
        // A failed save forgets the file it was to replace (Save As keeps
        // the file the session had); the session stays dirty. The state is
        // set before the messages, which may let other events in.
        if (!job.asNewFile && filespec == job.target)
            filespec.clear();
        if (job.existed && (job.stage == Stage::Open || job.stage == Stage::Write)) {
            // Over an existing file: what failed, where and why, once, and
            // that the file is as it was (the file is neither busy nor
            // damaged: it was never touched).
            reportFileError(job.failedAt, job.problem, true);
        } else {
            // No original to speak of: what went wrong, and where.
            UserMessages::show(job.problem.isEmpty() ? notSavedMessage() : notSavedMessage() + u'\n' + job.problem,
                               UserMessages::Kind::Stop);
        }
        return false;
    }
    filespec = job.target;
    // Changed while the file was written: the file does not hold the change.
    if (changeCount() == job.changeCount)
        setDirty(false);
    const bool renamed = name != QFileInfo(job.target).fileName();
    name = QFileInfo(job.target).fileName();
    // What the open left out stays known after a save over a file that
    // held it (after the question): another name of that file, or a copy,
    // holds it still, and a save onto one asks again. The name saved over
    // now holds a new file, of other bytes.
    if (job.overDamaged)
        m_damagedFileReplaced = true;
    if (renamed)
        emit nameChanged();
    if (m_window)
        m_window->setTitle(QStringLiteral("Tonvale2 Session: ") + displayName());
    emit saved(job.target);
    return true;
}

bool cSuperSessionDoc::saveSessionDocument()
{
    const auto saved = std::make_shared<bool>(false);
    saveInTurn([saved](bool written) { *saved = written; });
    return *saved;
}

void cSuperSessionDoc::saveInTurn(std::function<void(bool saved)> done)
{
    waitForSaves();
    const QPointer<cSuperSessionDoc> alive(this);
    beginSave(false, QString(), [alive, done = std::move(done)](const std::shared_ptr<SaveJob>& job) {
        bool saved = false;
        if (alive && job) {
            writeSave(*job);
            saved = alive->finishSave(*job);
        }
        if (alive && done)
            done(saved);
    });
}

void cSuperSessionDoc::saveInBackgroundInTurn(bool asNewFile)
{
    if (!asNewFile && !filespec.isEmpty()) {
        saveInBackground(false);
        return;
    }
    QString suggested = name;
    if (StringWorks::endsWith(suggested, u".sess2"))
        suggested.chop(6);
    const QPointer<cSuperSessionDoc> self(this);
    SessionViews::current().chooseSessionSaveFileInTurn(suggested + QStringLiteral(".sess2"), myWindow,
                                                        [self, asNewFile](const QString& chosen) {
                                                            if (self && !chosen.isEmpty())
                                                                self->saveInBackground(asNewFile, chosen);
                                                        });
}

bool cSuperSessionDoc::saveInBackground(bool asNewFile, const QString& chosenFile)
{
    // Started, or waiting for the answer that starts it.
    auto started = std::make_shared<std::optional<bool>>();
    beginSave(asNewFile, chosenFile, [this, started](const std::shared_ptr<SaveJob>& job) {
        *started = job && startBackgroundSave(job);
    });
    return started->value_or(true);
}

bool cSuperSessionDoc::startBackgroundSave(const std::shared_ptr<SaveJob>& job)
{
    const bool started = job->stage == SaveJob::Stage::Pending;
    std::shared_future<void> previous;
    if (!m_saves.empty())
        previous = m_saves.back()->finishedFuture;
    m_saves.push_back(job);
    if (!started) {
        job->markDone(); // its failure is told in its turn
    } else {
        // The session outlives the worker: it waits for it before it goes.
        job->worker = std::thread([this, job, previous] {
            if (previous.valid())
                previous.wait();
            writeSave(*job);
            job->markDone();
            QMetaObject::invokeMethod(this, [this] { finishWrittenSaves(); }, Qt::QueuedConnection);
        });
    }
    finishWrittenSaves();
    return started;
}

void cSuperSessionDoc::joinSaveWorkers()
{
    for (const std::shared_ptr<SaveJob>& job : m_saves)
        if (job->worker.joinable())
            job->worker.join();
}

void cSuperSessionDoc::waitForSaves()
{
    joinSaveWorkers();
    finishWrittenSaves();
}

void cSuperSessionDoc::finishWrittenSaves()
{
    // Once at a time: a message of one save may let the next one's notice in.
    if (m_finishingSaves)
        return;
    m_finishingSaves = true;
    while (!m_saves.empty() && m_saves.front()->done.load()) {
        const std::shared_ptr<SaveJob> job = m_saves.front();
        m_saves.pop_front();
        if (job->worker.joinable())
            job->worker.join();
        finishSave(*job);
    }
    m_finishingSaves = false;
}

bool cSuperSessionDoc::takeSnapshot(SessionSaveSnapshot& snapshot, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    SessionContainerItem root = snapshot.root();
    {
        ScopedDocumentPrefs prefs(
            ScopedDocumentPrefs::Mode::Saving,
            std::make_shared<SessionContainerItem>(root.child(QStringLiteral("prefsFile"))));
        if (!prefs.ok())
            return fail(prefs.error());
        SetPrefString(QStringLiteral("preftype"), QStringLiteral("Tonvale2"));
        SetPrefDouble(QStringLiteral("version"), 2.0);
        if (m_window)
            SetPrefWindow(QStringLiteral("Tonvale2Window"), m_window->bounds());
        if (printerSetupRef)
            SetPrefString(QStringLiteral("pageSetupString"), *printerSetupRef);
        SetPrefNumber(QStringLiteral("curveCalcMethod"), mCurvecalcmethod);
        SetPrefString(QStringLiteral("noteCompany"), noteCompany);
        SetPrefString(QStringLiteral("noteInkset"), noteInkset);
        SetPrefString(QStringLiteral("noteOperator"), noteOperator);
        SetPrefString(QStringLiteral("notePaper"), notePaper);
        SetPrefString(QStringLiteral("notePress"), notePress);
        SetPrefString(QStringLiteral("noteAdditionals"), noteAdditionals);
        SetPrefNumber(QStringLiteral("notePrintSystemType"), notePrintSystemType);
        SetPrefNumber(QStringLiteral("runNum0"), static_cast<std::int32_t>(mySessRunDocs.size()) - 1);
        SetPrefColor(QStringLiteral("averagedCurveColor"), averagedCurveColor);
        SetPrefColor(QStringLiteral("idealCurveColor"), idealCurveColor);
        SetPrefColor(QStringLiteral("selectedCurveColor"), selectedCurveColor);
        // Kept so that they survive a save: the job's run date, and the TVI
        // aims the runs of a TVI session are calculated with.
        SetPrefString(QStringLiteral("noteRunDate"), noteRunDate);
        for (int ink = 0; ink < 4; ++ink) {
            const std::shared_ptr<cCurve>& curve = mTvireferencecurve[ink];
            if (!curve || curve->empty())
                continue;
            SetPrefString(tviKey(ink), pointsText(*curve));
            SetPrefString(tviKey(ink, u"Name"), curve->name);
            SetPrefColor(tviKey(ink, u"Color"), curve->curvePlotColor);
        }
        QString why;
        if (!prefs.close(&why))
            return fail(why);
    }

    // Every run is named after its folder before any run is written, so a
    // run's source reference names the source's folder in this file.
    for (std::size_t i = 0; i < mySessRunDocs.size(); ++i)
        mySessRunDocs[i]->saveName = QStringLiteral("run") + QString::number(i);
    for (const auto& run : mySessRunDocs) {
        SessionContainerItem folder = root.child(run->saveName);
        QString why;
        if (!folder.createFolder(&why) || !run->saveSessionDocument(folder, &why, &snapshot))
            return fail(why);
    }
    return true;
}

// --- loading -------------------------------------------------------------------------------

std::shared_ptr<cSuperSessionDoc> cSuperSessionDoc::openSessionFile(const QString& path)
{
    std::shared_ptr<cSuperSessionDoc> session = create();
    if (!session->loadSessionDocument(path))
        return nullptr;
    return session;
}

std::shared_ptr<cSuperSessionDoc> cSuperSessionDoc::openReadSessionFile(const QString& path,
                                                                        const SessionContainer* container,
                                                                        const QString& detail)
{
    std::shared_ptr<cSuperSessionDoc> session = create();
    if (!session->loadSessionDocument(path, container, detail))
        return nullptr;
    return session;
}

std::unique_ptr<SessionContainer>
cSuperSessionDoc::openSessionContainer(const QString& path, QString* detail,
                                       FileChecks::ReadFileIdentity* opened,
                                       const std::function<bool(qint64)>& goOn)
{
    const SessionContainer::Limits limits;
    const auto goOnReading = [&goOn] { return !goOn || goOn(0); };
    const std::optional<FileChecks::WholeFile> whole =
        FileChecks::readWholeFile(path, limits.maxFileBytes, detail, goOnReading);
    if (!whole) {
        App::debugLog(QStringLiteral("cannot read the session file \"%1\": %2")
                          .arg(path, detail ? *detail : QString()));
        return nullptr;
    }
    if (opened)
        *opened = whole->identity;
    std::unique_ptr<SessionContainer> container =
        SessionContainer::openBytes(whole->bytes, nullptr, detail, limits, goOn);
    if (container)
        container->setPath(path);
    return container;
}

bool cSuperSessionDoc::loadSessionDocument(const QString& path)
{
    QString detail;
    FileChecks::ReadFileIdentity opened;
    const std::unique_ptr<SessionContainer> container = openSessionContainer(path, &detail, &opened);
    return loadSessionDocument(path, container.get(), detail, opened);
}

bool cSuperSessionDoc::loadSessionDocument(const QString& path, const SessionContainer* container,
                                           const QString& detail, const FileChecks::ReadFileIdentity& opened)
{
    name = QFileInfo(path).fileName();
    filespec = path;
    if (!container) {
        App::debugLog(QStringLiteral("\"%1\" is no session file: %2").arg(path, detail));
        UserMessages::show(openFailureMessage(path, detail), UserMessages::Kind::Stop);
        close();
        setDirty(false);
        return false;
    }
    return loadFromContainer(*container, opened);
}

bool cSuperSessionDoc::loadFromContainer(const SessionContainer& container,
                                         const FileChecks::ReadFileIdentity& opened)
{
    if (m_busy > 0 || !mySessRunDocs.empty() || m_window) {
        App::debugLog(QStringLiteral("a session file is read only into a new session"));
        return false;
    }
    std::unique_ptr<iOpenProgress> progress = SessionViews::current().openProgress();
    if (progress) {
        progress->setMax(100);
        progress->setValue(0);
    }
    ReadResult read;
    read.opened = opened;
    readFromContainer(container, read, [this, &progress, &read](int percent) {
        // Read here, the window is made once the session's own settings are
        // read (the first step), and lists the runs as they are read.
        if (!m_window) {
            display();
            if (m_window) {
                if (read.bounds)
                    m_window->setBounds(*read.bounds);
                m_window->ensureOnscreen();
            }
        }
        if (progress)
            progress->setValue(percent);
        return true;
    });
    progress.reset();
    showRead(read);
    return true;
}

bool cSuperSessionDoc::readFromContainer(const SessionContainer& container, ReadResult& read,
                                         const std::function<bool(int percent)>& progressTo)
{
    if (m_busy > 0 || !mySessRunDocs.empty()) {
        App::debugLog(QStringLiteral("a session file is read only into a new session"));
        return false;
    }
    BusyScope busy(*this);
    openOffScreen = true;

    cSessionLoadReport& report = read.report;
    // The file is known by what the system says it is as it is read, so
    // that a save finds it again after it was moved or renamed, and does
    // not take another file put in its place for it; the caller that read
    // its bytes knows it by them too.
    if (read.opened.size < 0 && !read.opened.file.known)
        read.opened.file = FileChecks::identityOf(filespec);
    const SessionContainerItem root = container.root();
    // An entry read whole by its own local header is in the tree, and a
    // directory made again from entries found whole loses nothing: repaired,
    // not lost; a save over the file writes them under a new directory.
    // A directory made again with nothing before it missing may still have
    // lost entries after the last one found: what the session names tells
    // (cSessionLoadReport::remadeDirectory).
    for (const SessionContainerDamage& damage : container.damagedEntries()) {
        if (damage.read && damage.endUnknown)
            report.remadeDirectory = report.repairedEntries.size();
        else if (damage.remade)
            report.lostDirectory = report.damagedEntries.size();
        report.directoryRemade = report.directoryRemade || damage.remade;
        (damage.read ? report.repairedEntries : report.damagedEntries).append(damage.entry);
        (damage.read ? report.repairReasons : report.damageReasons).append(damage.reason);
    }
    // The session's keys and its run folders ("run<i>", as the writer names
    // them). These decide which runs are read: the stored count is only a
    // hint. Every other entry (a folder "run01", a stray file, a second
    // spelling of a name) is no part of a session: it is named, and every
    // entry named like a run that is none is counted in runLike for the
    // count's message.
    int runLike = 0;
    cSessionKeyReader::HeldEntries held =
        cSessionKeyReader::heldEntries(root, QString(), u"run", true, report, &runLike);
    std::optional<QString> storedRunNum0;
    std::optional<QString> pageSetup;
    {
        // Read whole before anything else happens; the scope makes the
        // application's store current again on every path.
        ScopedDocumentPrefs prefs(
            ScopedDocumentPrefs::Mode::Loading,
            std::make_shared<SessionContainerItem>(
                held.keys.exists() || held.keysContested ? held.keys : root.child(QStringLiteral("prefsFile"))));
        cSessionKeyReader keys(report);
        averagedCurveColor = keys.color(u"averagedCurveColor", averagedCurveColor);
        idealCurveColor = keys.color(u"idealCurveColor", idealCurveColor);
        selectedCurveColor = keys.color(u"selectedCurveColor", selectedCurveColor);
        noteCompany = keys.text(u"noteCompany", noteCompany, kMaxSessionNoteLength);
        noteInkset = keys.text(u"noteInkset", noteInkset, kMaxSessionNoteLength);
        noteOperator = keys.text(u"noteOperator", noteOperator, kMaxSessionNoteLength);
        notePaper = keys.text(u"notePaper", notePaper, kMaxSessionNoteLength);
        notePress = keys.text(u"notePress", notePress, kMaxSessionNoteLength);
        noteRunDate = keys.text(u"noteRunDate", noteRunDate, kMaxSessionNoteLength);
        noteAdditionals = keys.text(u"noteAdditionals", noteAdditionals, kMaxSessionNoteLength);
        notePrintSystemType = keys.integer(u"notePrintSystemType", notePrintSystemType, -1, 10000);
        storedRunNum0 = keys.raw(u"runNum0");
        // Where the directory was made again, only the count of runs can
        // name the runs the file no longer holds.
        if (report.directoryRemade && !cSessionKeyReader::countNames(storedRunNum0))
            report.lossUntold.append(held.keys.exists() && !held.keys.isDamaged()
                                         ? QStringLiteral("the session's count of runs could not be read")
                                         : QStringLiteral("the session's settings, which hold its count of "
                                                          "runs, could not be read"));
        for (int ink = 0; ink < 4; ++ink) {
            if (std::shared_ptr<cCurve> curve = readTVIcurve(keys, ink))
                setTVIreferenceCurve(ink, std::move(curve));
        }
        setCurveCalcMethod(keys.integer(u"curveCalcMethod", mCurvecalcmethod, 1, 2));
        read.bounds = readWindowBounds(keys);
        pageSetup = keys.raw(u"pageSetupString");
        if (pageSetup && pageSetup->size() > (1 << 16)) {
            keys.damaged(u"pageSetupString");
            pageSetup.reset();
        }
        prefs.close();
    }
    if (pageSetup && !pageSetup->isEmpty())
        printerSetupRef = *pageSetup;
    if (!progressTo(20))
        return false;

    // One run per run folder the file holds, whatever "runNum0" says: a
    // count that is lost or wrong must not leave runs unread that a save
    // over the file would then drop, and a gap in the folders' numbers must
    // not make a run the file does not hold; both are told instead.
    // The window lists and shows the runs once they are all read and linked
    // (showRead).
    struct Loading
    {
        bool& flag;
        ~Loading() { flag = false; }
    } loading{m_loading};
    m_loading = true;
    // A folder that holds neither a run's keys nor a set that can be read
    // is no run: it is named, not made into an empty run that a save would
    // write.
    std::vector<std::pair<int, SessionContainerItem>> runFolders;
    std::vector<int> runIndices;
    std::vector<int> folderIndices; // of every folder named as a run, a run or not
    std::vector<int> emptiedRuns;   // run folders whose runs are told as missing
    for (auto& [index, folder] : held.numbered) {
        folderIndices.push_back(index);
        if (!cSessionDocCurve::folderHoldsARun(folder)) {
            // An empty run folder where the directory was made again from
            // the entries: what it held may have followed the last whole
            // entry, and the run is told as missing with the directory.
            if (report.directoryRemade && folder.children().isEmpty()) {
                report.entriesMissing.append(folder.name());
                emptiedRuns.push_back(index);
                continue;
            }
            report.damagedEntries.append(folder.name());
            report.damageReasons.append(
                QStringLiteral("it holds neither a run's settings nor a measurement set that can be read"));
            ++runLike;
            continue;
        }
        runIndices.push_back(index);
        runFolders.emplace_back(index, std::move(folder));
    }
    // Where the file's directory was made again from its entries, a count
    // read is weighed with the rest of the file once the runs are linked,
    // and its disagreement is told there, with what is lost. Otherwise it is
    // told apart.
    if (!report.directoryRemade || !cSessionKeyReader::countNames(storedRunNum0)) {
        std::vector<int> counted = runIndices;
        counted.insert(counted.end(), emptiedRuns.begin(), emptiedRuns.end());
        std::sort(counted.begin(), counted.end());
        QByteArray settingsBytes;
        const bool settingsRead = held.keys.exists() && !held.keys.isFolder() && !held.keys.isDamaged() &&
                                  held.keys.read(settingsBytes) && cPrefFile().readText(settingsBytes);
        report.runCountProblem = cSessionKeyReader::storedCountProblem(storedRunNum0, u"runs", counted, u"run",
                                                                       runLike, settingsRead);
        if (!settingsRead)
            report.runCountSource = held.keys.exists() ? cSessionLoadReport::RunCountSource::SettingsUnread
                                                       : cSessionLoadReport::RunCountSource::NoSettings;
    }
    // Runs beyond what a session reads are not made; they are named, so
    // that the file is not saved over them unasked.
    if (runFolders.size() > std::size_t(maxRuns)) {
        for (std::size_t i = std::size_t(maxRuns); i < runFolders.size(); ++i)
            report.runsLeftOut.append(runFolders[i].second.name());
        runFolders.resize(std::size_t(maxRuns));
    }
    // The sets' patches in one arena (a big session's would otherwise take a
    // few small blocks each, every page of them fresh), their names shared.
    SharedListReading sets;
    std::vector<std::pair<const cSessionDocCurve*, QString>> folderOfRun;
    std::vector<std::pair<const cSessionDocCurve*, QString>> withoutSettings;
    std::vector<std::pair<const cSessionDocCurve*, int>> withUnreadableSets;
    for (std::size_t i = 0; i < runFolders.size(); ++i) {
        const std::shared_ptr<cSessionDocCurve> run = newSession();
        const QString folder = runFolders[i].second.name();
        const int unreadableBefore = report.unreadableSets;
        if (!run->loadSessionDocument(runFolders[i].second, report, &sets))
            withoutSettings.emplace_back(run.get(), folder);
        if (report.unreadableSets > unreadableBefore)
            withUnreadableSets.emplace_back(run.get(), report.unreadableSets - unreadableBefore);
        folderOfRun.emplace_back(run.get(), folder);
        read.runsInFileOrder.push_back(run);
        if (!progressTo(20 + int((70 * (i + 1)) / runFolders.size())))
            return false;
    }

    // A repaired entry may hold what its record gave to another place (a
    // set read under another run's folder): the run that holds it is named
    // with it, so that no run shows what its record did not give it without
    // a word.
    {
        QHash<QString, QString> runOfFolder;
        for (const auto& [run, folder] : folderOfRun)
            runOfFolder.insert(folder, run->name);
        for (qsizetype i = 0; i < report.repairedEntries.size(); ++i) {
            const auto found = runOfFolder.constFind(report.repairedEntries[i].section(u'/', 0, 0));
            if (found != runOfFolder.constEnd() && i < report.repairReasons.size())
                report.repairReasons[i] +=
                    QStringLiteral("; it is read in the run \"%1\"").arg(found.value());
        }
    }
    const std::vector<SourceDoubt> doubts = linkLoadedSources(folderOfRun, report);
    // The runs that the count alone names, after those the file shows (a
    // run named as a source, a run's folder left empty).
    if (report.directoryRemade) {
        std::vector<int> named;
        for (const QString& entry : std::as_const(report.entriesMissing))
            if (const int index = cSessionKeyReader::numberedEntryIndex(entry, u"run");
                index >= 0 && !std::binary_search(folderIndices.begin(), folderIndices.end(), index))
                named.push_back(index);
        std::sort(named.begin(), named.end());
        named.erase(std::unique(named.begin(), named.end()), named.end());
        const cSessionKeyReader::CountWeighing weighed = cSessionKeyReader::weighCount(
            storedRunNum0, folderIndices, named, maxRuns, QStringLiteral("the session's count of runs"),
            QStringLiteral("run"), u"a session");
        if (!weighed.countedOnly.isEmpty())
            report.countedOnly.prepend(weighed.countedOnly);
        if (!weighed.untold.isEmpty())
            report.lossUntold.prepend(weighed.untold);
    }
    // A run that may not show what it was saved with is named, and so is
    // every run based on it, directly or through other runs: their curves
    // are composed on its. Such a run is one whose settings were not read
    // or were cut short, one with a set that could not be read, and one
    // whose own source is lost or cannot be told apart (linkLoadedSources).
    std::unordered_map<const cSessionDocRoot*, std::vector<const cSessionDocCurve*>> basedOn;
    for (const auto& run : mySessRunDocs)
        if (run->mySourceCurveDoc && !run->hasMarovelSource())
            basedOn[run->mySourceCurveDoc.get()].push_back(run.get());
    std::unordered_set<const cSessionDocCurve*> inDoubt;
    const auto dependentsLine = [&basedOn, &inDoubt](const cSessionDocCurve* root) {
        QStringList names;
        std::vector<const cSessionDocCurve*> next = {root};
        std::unordered_set<const cSessionDocCurve*> seen = {root};
        while (!next.empty()) {
            const cSessionDocCurve* run = next.back();
            next.pop_back();
            const auto found = basedOn.find(run);
            if (found == basedOn.end())
                continue;
            for (const cSessionDocCurve* dependent : found->second)
                if (seen.insert(dependent).second) {
                    names.append(dependent->name);
                    inDoubt.insert(dependent);
                    next.push_back(dependent);
                }
        }
        if (names.isEmpty())
            return QString();
        return QStringLiteral("; %1 %2 based on it, directly or through other runs")
            .arg(cSessionLoadReport::namesList(names),
                 names.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"));
    };
    const auto folderOf = [&folderOfRun](const cSessionDocCurve* run) {
        for (const auto& [r, folder] : folderOfRun)
            if (r == run)
                return folder;
        return QString();
    };
    for (const auto& [run, folder] : withoutSettings) {
        report.runsWithoutSettings.append(folder);
        report.runsWithoutSettingsLines.append(
            QStringLiteral("\"%1\" (the folder \"%2\"): its settings could not be read; it is shown "
                           "with default settings")
                .arg(run->name, folder) +
            dependentsLine(run) + u'.');
    }
    for (const SourceDoubt& doubt : doubts) {
        const QString line = doubt.line + dependentsLine(doubt.run) + u'.';
        if (doubt.lost) {
            report.runsWithLostSources.append(doubt.run->name);
            report.lostSourceLines.append(line);
        } else {
            inDoubt.insert(doubt.run);
            report.runsInDoubtLines.append(line);
        }
    }
    for (const QString& folder : std::as_const(report.runsCutShort)) {
        for (const auto& [run, itsFolder] : folderOfRun)
            if (itsFolder == folder) {
                inDoubt.insert(run);
                report.runsInDoubtLines.append(
                    QStringLiteral("\"%1\" (the folder \"%2\"): its settings end before all of a run's "
                                   "settings; what was cut off is shown with default values")
                        .arg(run->name, folder) +
                    dependentsLine(run) + u'.');
            }
    }
    for (const auto& [run, count] : withUnreadableSets)
        report.unreadableSetsLines.append(
            QStringLiteral("\"%1\" (the folder \"%2\"): %3")
                .arg(run->name, folderOf(run),
                     count == 1 ? QStringLiteral("1 set") : QStringLiteral("%1 sets").arg(count)) +
            dependentsLine(run) + u'.');
    for (const auto& run : mySessRunDocs)
        if (inDoubt.count(run.get()))
            report.runsInDoubt.append(run->name);
    report.tellRemadeDirectory();
    // Every run solved its curves when it was read, before the runs were
    // linked; a run based on another run now only composes its final curves
    // on its source's. In dependency order each source is final before the
    // runs based on it compose, so the relay, which would solve every
    // dependent run again, is held meanwhile. With the loops broken above,
    // every run can be placed.
    sortDocsByDependency();
    {
        m_holdRelays = true;
        struct Release
        {
            bool& hold;
            ~Release() { hold = false; }
        } release{m_holdRelays};
        for (std::size_t i = 0; i < mySessRunDocs.size(); ++i) {
            const std::shared_ptr<cSessionDocCurve> run = mySessRunDocs[i];
            if (run->sourceCurvesName.isEmpty())
                continue;
            run->calculateFinalCurves();
        }
    }
    read.complete = true;
    return progressTo(90);
}

void cSuperSessionDoc::showRead(const ReadResult& read)
{
    if (!read.complete)
        return;
    BusyScope busy(*this);
    {
        // The window lists the runs once they are all in place (the
        // runListChanged below).
        struct Loading
        {
            bool& flag;
            ~Loading() { flag = false; }
        } loading{m_loading};
        m_loading = true;
        if (!m_window)
            display();
        if (m_window) {
            if (read.bounds)
                m_window->setBounds(*read.bounds);
            m_window->ensureOnscreen();
        }
        for (const std::shared_ptr<cSessionDocCurve>& run : read.runsInFileOrder)
            if (!run->pane())
                run->display();
    }
    emit runListChanged();
    if (m_window) {
        WindowBounds b = m_window->bounds();
        b.top = 55;
        m_window->setBounds(b);
    }
    setDirty(false);
    m_unreadSets = read.report.unreadableSets;
    m_setsLeftOut = read.report.setsLeftOut;
    m_runsLeftOut = read.report.runsLeftOut;
    m_entriesNotRead = read.report.entriesNotRead;
    m_damagedEntries = read.report.damagedEntries;
    m_runsWithoutSettings = read.report.runsWithoutSettings;
    m_runsWithLostSources = read.report.runsWithLostSources;
    m_runsInDoubt = read.report.runsInDoubt;
    m_repairedEntries = read.report.repairedEntries;
    m_entriesMissing = read.report.entriesMissing;
    m_lossUntold = read.report.untoldText();
    m_countedOnly = read.report.countedOnlyText();
    m_damagedFile = read.opened;
    m_damagedFileReplaced = false;
    read.report.showMessages(filespec);
    // What only the reading needed (the file's entries, the parsed tables)
    // goes back to the system once the file is closed.
    FreedMemory::releaseSoon();
}

void cSuperSessionDoc::moveToThreadWhole(QThread* thread)
{
    moveToThread(thread);
    for (const std::shared_ptr<cSessionDocCurve>& run : mySessRunDocs)
        run->moveToThreadWhole(thread);
}

// A run's source is the run it was saved with, or none: never a guess. The
// writer names each run after its folder and stores that name as the run's
// own ("saveName") and as the source of the runs based on it, so a source
// answers to a run by its stored name or, when that was lost with its
// settings, by its folder. Exactly one run answering: that is the source.
// None: the source is lost. Several (a stray folder holding a copy of a
// run's settings, a run whose stored name is another's, in any order of
// their folders): the bytes cannot tell which was saved, so the run is
// based on none and is named with the runs that answer; never the first or
// the last of them.
std::vector<cSuperSessionDoc::SourceDoubt>
cSuperSessionDoc::linkLoadedSources(const std::vector<std::pair<const cSessionDocCurve*, QString>>& folders,
                                    cSessionLoadReport& report)
{
    std::vector<SourceDoubt> doubts;
    // Each run by the names it answers to, once a name.
    QHash<QString, std::vector<std::shared_ptr<cSessionDocCurve>>> answering;
    std::unordered_map<const cSessionDocCurve*, QString> folderOf;
    for (const auto& [run, folder] : folders)
        folderOf[run] = folder;
    for (const auto& other : mySessRunDocs) {
        const QString byName = other->saveName.toCaseFolded();
        const QString byFolder = folderOf[other.get()].toCaseFolded();
        answering[byName].push_back(other);
        if (!byFolder.isEmpty() && byFolder != byName)
            answering[byFolder].push_back(other);
    }
    for (const auto& run : mySessRunDocs) {
        if (run->sourceCurvesName.isEmpty())
            continue;
        const auto found = answering.find(run->sourceCurvesName.toCaseFolded());
        if (found != answering.end() && found.value().size() == 1) {
            run->mySourceCurveDoc = found.value().front();
            continue;
        }
        if (found == answering.end()) {
            // Where the directory was made again from the entries, the
            // source may be a run that followed the last whole entry.
            if (report.directoryRemade && !report.entriesMissing.contains(run->sourceCurvesName))
                report.entriesMissing.append(run->sourceCurvesName);
            App::debugLog(QStringLiteral("\"%1\" was based on \"%2\", which the file does not hold")
                              .arg(run->name, run->sourceCurvesName));
            doubts.push_back(
                {run.get(),
                 QStringLiteral("\"%1\" was based on \"%2\"").arg(run->name, run->sourceCurvesName), true});
        } else {
            QStringList candidates;
            for (const auto& other : found.value())
                candidates.append(
                    QStringLiteral("\"%1\" in the folder \"%2\"").arg(other->name, folderOf[other.get()]));
            App::debugLog(QStringLiteral("\"%1\" was based on \"%2\", which %3 runs answer to")
                              .arg(run->name, run->sourceCurvesName, QString::number(found.value().size())));
            doubts.push_back(
                {run.get(),
                 QStringLiteral("\"%1\" was based on \"%2\", which %3 runs of the file answer to "
                                "(%4); it is now based on no run")
                     .arg(run->name, run->sourceCurvesName, QString::number(found.value().size()),
                          candidates.mid(0, 10).join(QStringLiteral(", "))),
                 false});
        }
        run->sourceCurvesName.clear();
    }
    // A file can name a run's own folder as its source, or runs that name
    // each other (a damaged file). The bytes cannot tell which link of such
    // a loop is wrong, so none is followed: every run of the loop is based
    // on no run and named, never the first or the last of it in list order.
    std::vector<std::shared_ptr<cSessionDocCurve>> inLoops;
    for (const auto& run : mySessRunDocs)
        if (run->mySourceCurveDoc && run->mySourceCurveDoc->hasInSourceChain(run.get()))
            inLoops.push_back(run);
    for (const auto& run : inLoops) {
        App::debugLog(QStringLiteral("\"%1\" was based on a run that depends on it").arg(run->name));
        const cSessionDocCurve* source = run->mySourceCurveDoc.get();
        doubts.push_back(
            {run.get(),
             source == run.get()
                 ? QStringLiteral("\"%1\" was based on itself; it is now based on no run").arg(run->name)
                 : QStringLiteral("\"%1\" was based on \"%2\", which is based on it in turn; it is now based "
                                  "on no run")
                       .arg(run->name, source->name),
             false});
        ++report.brokenSources;
    }
    for (const auto& run : inLoops) {
        run->mySourceCurveDoc.reset();
        run->sourceCurvesName.clear();
    }
    for (const auto& run : mySessRunDocs)
        if (run->mySourceCurveDoc && !run->hasMarovelSource())
            emit run->sourceChanged();
    return doubts;
}

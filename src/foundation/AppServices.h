// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class ColorStandardsRegistry;    // compare/ColorStandardsRegistry.h
class DocumentDialogs;           // foundation/DocumentDialogs.h
class iColorListReader;          // measurement/ColorListReader.h
class LongTask;                  // foundation/LongTask.h
class LongTaskProgressView;      // foundation/LongTaskProgressView.h
class PressMatchCurveDictionary; // color/PressMatchCurveDictionary.h
class SessionViews;              // session/SessionViews.h
class TaskClock;                 // foundation/TaskClock.h
class UserMessages;              // foundation/UserMessages.h
enum class SliceMethod : std::uint8_t; // numerics/SliceMethod.h

// The application-wide services, in one value with one owner: where
// messages for the user go, the registry of colour standards, the
// dictionary of press-matching curves and the default gray-slice lookup
// method, and the seams the windows fill (document dialogs, session views,
// the progress view and the clock of long tasks, the reader of colour
// lists). The application installs its services at start-up; a test
// installs its own with ScopedAppServices and gets the previous ones back
// when the guard goes, so no test leaks a service into the next.
//
// The parts live in the layers above this one; they are only named here, and
// each part's own header offers its accessor (UserMessages::current(),
// ColorStandardsRegistry::shared(), ColorGlobals::marovelCurvesGlobal(),
// SliceMethods::applicationDefault()), which falls back to the built-in
// service where the installed value holds none.
//
// Thread contract: current() and install() may be called from any thread;
// the objects installed must outlive their installation. A worker can have
// services of its own (ScopedThreadServices).
struct AppServices
{
    UserMessages* messages = nullptr;                // nullptr: messages go to the log
    ColorStandardsRegistry* standards = nullptr;     // nullptr: the built-in registry
    PressMatchCurveDictionary* pressMatch = nullptr; // nullptr: the built-in dictionary
    SliceMethod sliceMethod{};                       // the first method, "pinwheel"
    DocumentDialogs* dialogs = nullptr;              // nullptr: every question unanswered
    SessionViews* views = nullptr;                   // nullptr: the headless views
    iColorListReader* colorListReader = nullptr;     // nullptr: the measurement readers
    // Makes the progress view of a long task; empty: tasks run without one.
    std::function<std::unique_ptr<LongTaskProgressView>(LongTask&)> progressViews;
    // The clock of long tasks: the time their work takes and the delay of
    // their progress dialog. nullptr: the system's clock and the event
    // loop's timers. Tests install one they move by hand.
    TaskClock* taskClock = nullptr;
    // How many bytes a file written to `path` may take before the disk is
    // full (-1: no such limit). Empty: the file system alone decides. Tests
    // use it to fail writes the way a full disk does (SafeFileWriter).
    std::function<qint64(const QString& path)> diskSpace;
    // Called before each step that changes the disk while a set of files
    // is written into one folder (SafeFileSetWriter), with what the step is
    // about to do. Empty: nothing. Tests stop the process there, as a kill
    // would.
    std::function<void(const QString& step)> writeSteps;
    // The folder that holds this process's record of the folders it is
    // writing files in (SafeFileWriter), so that the next start can clean
    // them when the process dies mid-write. Empty: no record is kept.
    QString writeRecords;
    // The folders searched for target definitions the program does not ship
    // (cSinglaneExtraction::userDefinitionFolders). Unset: the user's
    // "Target Definitions" folders.
    std::optional<QStringList> targetDefinitionFolders;

    // A copy of the installed services.
    static AppServices current();
    // Installs `services` as a whole and returns the ones it replaces.
    static AppServices install(const AppServices& services);
    // Changes parts of the installed services in one step (the parts' own
    // install functions use it) and returns the services as they were.
    static AppServices change(const std::function<void(AppServices&)>& edit);
    // One part of the installed services, without copying the others.
    template <typename T>
    static T part(T AppServices::*member)
    {
        if (const AppServices* own = threadServices())
            return own->*member;
        const std::lock_guard lock(mutex());
        return installed().*member;
    }

private:
    friend class ScopedThreadServices;
    static std::mutex& mutex();
    static AppServices& installed();
    // The services of the calling thread when it has its own, else null.
    static const AppServices*& threadServices();
};

// Installs services for the lifetime of the guard, then puts the previous
// ones back (all parts, also those changed meanwhile).
class ScopedAppServices
{
public:
    explicit ScopedAppServices(const AppServices& services) : m_previous(AppServices::install(services)) {}
    ~ScopedAppServices() { AppServices::install(m_previous); }
    ScopedAppServices(const ScopedAppServices&) = delete;
    ScopedAppServices& operator=(const ScopedAppServices&) = delete;

private:
    AppServices m_previous;
};

// For its lifetime, the calling thread alone sees `services` as the
// installed ones (current() and every part): a worker that makes documents
// off the GUI thread holds its messages back and reaches no window. Other
// threads, and install() and change(), keep to the services of the process.
class ScopedThreadServices
{
public:
    explicit ScopedThreadServices(const AppServices& services)
        : m_services(services), m_previous(AppServices::threadServices())
    {
        AppServices::threadServices() = &m_services;
    }
    ~ScopedThreadServices() { AppServices::threadServices() = m_previous; }
    ScopedThreadServices(const ScopedThreadServices&) = delete;
    ScopedThreadServices& operator=(const ScopedThreadServices&) = delete;

private:
    AppServices m_services;
    const AppServices* m_previous;
};

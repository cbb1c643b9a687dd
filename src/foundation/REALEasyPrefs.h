// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/RGBColor.h"
#include "foundation/TextItem.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <optional>

class cPrefFile;

// The program's settings: named text values in one current store (cPrefFile).
//
// The application store lives in the preferences file "Tonvale 2 Prefs" in the
// folder "Quorvex" of the user's configuration folder. While a session or a
// run is loaded or saved, the store of its settings entry is current instead,
// and every key operation anywhere goes to it:
//
//   saving:  setup2ndPrefsFile(entry); Set...; close2ndPrefsFile()
//   loading: open2ndPrefsFile(entry);  Get...; swapBack2GlobalPrefs()
//
// Prefer ScopedDocumentPrefs below, which also puts the application store back
// when an exception leaves the bracket. Brackets are never nested and never
// span a wait for the user.
//
// Setting a key changes memory only; a store reaches its file when it is
// written (WritePrefsFile, close2ndPrefsFile), always whole and atomically.
//
// Thread contract: the current store is one process-wide setting without a
// lock. Call these functions from the GUI thread only; worker threads get the
// values they need from their caller, or read documents under a
// ScopedThreadPrefs, which gives the worker a current store of its own.
namespace REALEasyPrefs {

// Opens the application store on `fileName` in the folder "Quorvex" of the
// user's configuration folder (both made when missing) and makes it current.
// False, with a message, when the folder or file cannot be made or the file
// cannot be read; the store is then empty, and current all the same.
bool InitPrefFile(const QString& fileName, QString* error = nullptr);
// The folder InitPrefFile opens its store in.
QString defaultPrefsFolder();
// The same in a given folder (made when missing).
bool InitPrefFileIn(const QString& folder, const QString& fileName, QString* error = nullptr);
// The folder that holds the preferences file; empty before InitPrefFile.
QString QVTprefsFolder();

// Writes the current store to its file, whole and atomically. A failure is
// shown to the user (once, until a write succeeds again) and returns false;
// the old file then stays as it was. False without a message when the store
// has no file.
bool WritePrefsFile();

// Core key operations on the current store. Names ignore letter case.
QString GetPrefString(QStringView name, const QString& defaultValue);
void SetPrefString(const QString& name, const QString& value);
void DeletePref(QStringView name);

// Typed operations: values are stored as text and converted on every call.
// Unreadable text reads as 0 (numbers, colour fields), false (Booleans) or
// the default (dates); no error is raised.
bool GetPrefBoolean(QStringView name, bool defaultValue);
void SetPrefBoolean(const QString& name, bool flag);
std::int32_t GetPrefNumber(QStringView name, std::int32_t defaultValue);
void SetPrefNumber(const QString& name, std::int32_t n);
double GetPrefDouble(QStringView name, double defaultValue);
void SetPrefDouble(const QString& name, double x);
// "red,green,blue"; a missing field reads as 0, values beyond 0..255 clamp.
RGBColor GetPrefColor(QStringView name, const RGBColor& defaultValue);
void SetPrefColor(const QString& name, const RGBColor& c);
// Seconds since 1970-01-01 UTC. An invalid date stores 0, and 0 (or text
// without a number, or a time QDateTime cannot hold) reads as the default.
QDateTime GetPrefDate(QStringView name, const QDateTime& defaultValue);
void SetPrefDate(const QString& name, const QDateTime& d);
// An absolute path; an empty path removes the key. The getter gives "" for
// no item (empty or relative text); the item need not exist.
QString GetPrefFolderItem(QStringView name, const QString& defaultPath);
void SetPrefFolderItem(const QString& name, const QString& path);

// A window's bounds in screen pixels, "left,top,width,height".
struct WindowBounds
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const WindowBounds&, const WindowBounds&) = default;
};
// Sets `bounds` from the key, its current value being the default; a missing
// field sets 0. Callers then keep the window on a screen.
void GetPrefWindow(QStringView name, WindowBounds& bounds);
// No bounds removes the key.
void SetPrefWindow(const QString& name, const std::optional<WindowBounds>& bounds);

// Document stores. The entry's item is usually an entry of the session file.
// Makes a new empty store on `item` current, emptying the item at once. False,
// with a message, when the item cannot be emptied; the new store is current
// all the same, so that the document's keys never reach another store.
bool setup2ndPrefsFile(std::shared_ptr<TextItem> item, QString* error = nullptr);
// Writes the current store to its item (when it has one), then makes the
// application store current again, also when writing fails. A failure returns
// false with a message: the document's save has failed.
bool close2ndPrefsFile(QString* error = nullptr);
// Makes a store read from `item` current; the store that was current becomes
// the one swapped back to. An item that cannot be read gives an empty store.
void open2ndPrefsFile(std::shared_ptr<TextItem> item);
// Makes the application store current again; writes nothing.
void swapBack2GlobalPrefs();

// The bracket of a document store as a scope. On leaving the scope without
// close() (an exception, an early return), the stores that were current and
// swapped back to before the bracket are restored and nothing is written.
class ScopedDocumentPrefs
{
public:
    enum class Mode { Saving, Loading };

    // Saving: setup2ndPrefsFile(item). Loading: open2ndPrefsFile(item).
    ScopedDocumentPrefs(Mode mode, std::shared_ptr<TextItem> item);
    ~ScopedDocumentPrefs();
    ScopedDocumentPrefs(const ScopedDocumentPrefs&) = delete;
    ScopedDocumentPrefs& operator=(const ScopedDocumentPrefs&) = delete;

    // False when a Saving scope could not empty its item; `error` tells why.
    bool ok() const { return m_ok; }
    const QString& error() const { return m_error; }

    // Saving: close2ndPrefsFile (its result and message); Loading:
    // swapBack2GlobalPrefs (true). Later calls do nothing and return false.
    bool close(QString* error = nullptr);

private:
    Mode m_mode;
    bool m_open = true;
    bool m_ok = true;
    QString m_error;
    std::shared_ptr<cPrefFile> m_previousCurrent;
    std::shared_ptr<cPrefFile> m_previousGlobal;
};

// A copy of the application store, without its file (GUI thread).
std::shared_ptr<const cPrefFile> applicationStoreCopy();

// For its lifetime, the calling thread (a worker reading a document) works
// on stores of its own: its application store is a copy of `application`
// (taken with applicationStoreCopy on the GUI thread) that is never written
// to a file, and its document brackets (ScopedDocumentPrefs) change only its
// own current store. Other threads see nothing of it.
class ScopedThreadPrefs
{
public:
    explicit ScopedThreadPrefs(const std::shared_ptr<const cPrefFile>& application);
    ~ScopedThreadPrefs();
    ScopedThreadPrefs(const ScopedThreadPrefs&) = delete;
    ScopedThreadPrefs& operator=(const ScopedThreadPrefs&) = delete;

private:
public:
    struct State;

private:
    std::unique_ptr<State> m_state;
    State* m_previous;
};

} // namespace REALEasyPrefs

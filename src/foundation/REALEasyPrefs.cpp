// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/REALEasyPrefs.h"

#include "foundation/FileChecks.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/PrefFile.h"
#include "foundation/UserMessages.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

// The store state of the process, and of each worker under a ScopedThreadPrefs.
struct REALEasyPrefs::ScopedThreadPrefs::State
{
    // Shared so that a ScopedDocumentPrefs can hold the stores it later restores. Outside a
    // document bracket this and globalPrefs are the same object.
    std::shared_ptr<cPrefFile> prefs;       // the current store
    std::shared_ptr<cPrefFile> globalPrefs; // the store swapped back to
    QString prefsFolder;
    // Reset by each successful write and by InitPrefFileIn; set after the first failed write has
    // shown its message.
    bool writeFailureShown = false;
};

namespace {

using PrefsState = REALEasyPrefs::ScopedThreadPrefs::State;

// A worker that reads documents has a state of its own (ScopedThreadPrefs).
thread_local PrefsState* t_threadState = nullptr;

// A thread under a ScopedThreadPrefs gets its own state. Every other thread, the GUI thread
// included, shares the one static state.
PrefsState& state()
{
    if (t_threadState)
        return *t_threadState;
    static PrefsState s;
    return s;
}

// Key operations before InitPrefFile act on an in-memory store without a
// file, so nothing can crash or reach a file by accident.
cPrefFile& current()
{
    PrefsState& s = state();
    // The store is made on first use. When nothing is set to swap back to, the new in-memory store
    // becomes that target too, so a later swap back never leaves prefs null.
    if (!s.prefs) {
        s.prefs = std::make_shared<cPrefFile>();
        if (!s.globalPrefs)
            s.globalPrefs = s.prefs;
    }
    return *s.prefs;
}

// Every comma splits, so "a,,b" has an empty middle field. An index past the last field gives an
// empty string: the missing field the header reads as 0.
QString field(const QString& text, qsizetype index)
{
    const QStringList fields = text.split(u',');
    return index < fields.size() ? fields[index] : QString();
}

std::uint8_t colorComponent(const QString& text)
{
    // The value is clamped before narrowing, so "300" gives 255 and "-4" gives 0 rather than
    // wrapping.
    return static_cast<std::uint8_t>(std::clamp(NumberText::valInt(text), 0, 255));
}

} // namespace

bool REALEasyPrefs::InitPrefFile(const QString& fileName, QString* error)
{
    return InitPrefFileIn(defaultPrefsFolder(), fileName, error);
}

QString REALEasyPrefs::defaultPrefsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Quorvex");
}

bool REALEasyPrefs::InitPrefFileIn(const QString& folder, const QString& fileName, QString* error)
{
    PrefsState& s = state();
    const QString path = folder + u'/' + fileName;
    // The store becomes current before the folder is made, so after any failure below it stays
    // current.
    s.prefs = std::make_shared<cPrefFile>(std::make_shared<FileTextItem>(path));
    s.globalPrefs = s.prefs;
    s.prefsFolder = folder;
    s.writeFailureShown = false;

    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("The preferences folder \"%1\" could not be made.").arg(folder);
        return false;
    }
    // An existing file is read. A missing one is created at once by writing the empty store, so
    // the first run leaves a file behind.
    if (QFileInfo::exists(path))
        return s.prefs->read(error);
    return s.prefs->write(error);
}

QString REALEasyPrefs::QVTprefsFolder()
{
    return state().prefsFolder;
}

bool REALEasyPrefs::WritePrefsFile()
{
    PrefsState& s = state();
    const cPrefFile& store = current();
    // No file means an in-memory store: one made by current() before InitPrefFile, or a worker's
    // copy.
    if (!store.prefFile())
        return false;
    QString error;
    if (store.write(&error)) {
        // A success re-arms the message, so the next run of failures is reported again.
        s.writeFailureShown = false;
        return true;
    }
    App::debugLog(QStringLiteral("preferences not saved: ") + error);
    // Settings are written often; one message per run of failures is enough.
    if (!s.writeFailureShown) {
        s.writeFailureShown = true;
        UserMessages::show(QStringLiteral("Error: The preferences could not be saved. ") + error,
                           UserMessages::Kind::Caution);
    }
    return false;
}

QString REALEasyPrefs::GetPrefString(QStringView name, const QString& defaultValue)
{
    return current().value(name, defaultValue);
}

void REALEasyPrefs::SetPrefString(const QString& name, const QString& value)
{
    current().setValue(name, value);
}

void REALEasyPrefs::DeletePref(QStringView name)
{
    current().remove(name);
}

bool REALEasyPrefs::GetPrefBoolean(QStringView name, bool defaultValue)
{
    // The default goes in as text, so a missing key passes through the same test. Any stored text
    // other than "true", in any letter case, reads as false; "1" is read as false too.
    const QString text = GetPrefString(name, defaultValue ? QStringLiteral("true") : QStringLiteral("false"));
    return text.compare(u"true", Qt::CaseInsensitive) == 0;
}

void REALEasyPrefs::SetPrefBoolean(const QString& name, bool flag)
{
    SetPrefString(name, flag ? QStringLiteral("true") : QStringLiteral("false"));
}

std::int32_t REALEasyPrefs::GetPrefNumber(QStringView name, std::int32_t defaultValue)
{
    return NumberText::valInt(GetPrefString(name, NumberText::toText(defaultValue)));
}

void REALEasyPrefs::SetPrefNumber(const QString& name, std::int32_t n)
{
    SetPrefString(name, NumberText::toText(n));
}

double REALEasyPrefs::GetPrefDouble(QStringView name, double defaultValue)
{
    return NumberText::val(GetPrefString(name, NumberText::toText(defaultValue)));
}

void REALEasyPrefs::SetPrefDouble(const QString& name, double x)
{
    SetPrefString(name, NumberText::toText(x));
}

RGBColor REALEasyPrefs::GetPrefColor(QStringView name, const RGBColor& defaultValue)
{
    // The default is built in the same "r,g,b" form that SetPrefColor writes, so a missing key
    // parses back to the default colour.
    const QString defaultText =
        QStringLiteral("%1,%2,%3").arg(defaultValue.red).arg(defaultValue.green).arg(defaultValue.blue);
    const QString text = GetPrefString(name, defaultText);
    return RGBColor{colorComponent(field(text, 0)), colorComponent(field(text, 1)),
                    colorComponent(field(text, 2))};
}

void REALEasyPrefs::SetPrefColor(const QString& name, const RGBColor& c)
{
    SetPrefString(name, QStringLiteral("%1,%2,%3").arg(c.red).arg(c.green).arg(c.blue));
}

QDateTime REALEasyPrefs::GetPrefDate(QStringView name, const QDateTime& defaultValue)
{
    // 0 marks a missing key, so a stored date of exactly the epoch also reads as the default.
    const double seconds = GetPrefDouble(name, 0);
    // Beyond about 250,000 years the milliseconds leave what QDateTime holds.
    constexpr double limit = 8e12;
    // The negated test is also true for NaN, which therefore never reaches llround. For example,
    // 1.7e9 seconds becomes 1.7e12 ms.
    if (seconds == 0 || !(std::fabs(seconds) <= limit))
        return defaultValue;
    return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0), Qt::UTC);
}

void REALEasyPrefs::SetPrefDate(const QString& name, const QDateTime& d)
{
    // Sub-second precision survives as a fraction: 1500 ms stores 1.5.
    SetPrefDouble(name, d.isValid() ? static_cast<double>(d.toMSecsSinceEpoch()) / 1000.0 : 0.0);
}

QString REALEasyPrefs::GetPrefFolderItem(QStringView name, const QString& defaultPath)
{
    // QDir also counts a name of the built-in files (":…") as absolute.
    const QString text = GetPrefString(name, defaultPath);
    // Text that is not a file-system path gives an empty string, even when that text is the
    // default.
    if (!FileChecks::isFileSystemPath(text))
        return QString();
    return text;
}

void REALEasyPrefs::SetPrefFolderItem(const QString& name, const QString& path)
{
    // Deleting, rather than storing "", lets a later get fall back to its default.
    if (path.isEmpty())
        DeletePref(name);
    else
        SetPrefString(name, FileChecks::fileSystemPath(path));
}

void REALEasyPrefs::GetPrefWindow(QStringView name, WindowBounds& bounds)
{
    // The current bounds serve as the default, so a missing key leaves them unchanged after the
    // parse below.
    const QString defaultText =
        QStringLiteral("%1,%2,%3,%4").arg(bounds.left).arg(bounds.top).arg(bounds.width).arg(bounds.height);
    const QString text = GetPrefString(name, defaultText);
    bounds.left = NumberText::valInt(field(text, 0));
    bounds.top = NumberText::valInt(field(text, 1));
    bounds.width = NumberText::valInt(field(text, 2));
    bounds.height = NumberText::valInt(field(text, 3));
}

void REALEasyPrefs::SetPrefWindow(const QString& name, const std::optional<WindowBounds>& bounds)
{
    if (!bounds) {
        DeletePref(name);
        return;
    }
    SetPrefString(name, QStringLiteral("%1,%2,%3,%4")
                            .arg(bounds->left)
                            .arg(bounds->top)
                            .arg(bounds->width)
                            .arg(bounds->height));
}

bool REALEasyPrefs::setup2ndPrefsFile(std::shared_ptr<TextItem> item, QString* error)
{
    // If no store existed, current() makes one and makes it the swap-back target.
    // close2ndPrefsFile then has a store to return to.
    current(); // the application store exists before a document store
    auto store = std::make_shared<cPrefFile>(item);
    state().prefs = store;
    if (!item) {
        if (error)
            *error = QStringLiteral("The settings have no entry to write.");
        return false;
    }
    // Writing an empty QByteArray empties the item now, before any key is set.
    return item->write(QByteArray(), error);
}

bool REALEasyPrefs::close2ndPrefsFile(QString* error)
{
    PrefsState& s = state();
    bool ok = true;
    // A store without a file, as setup2ndPrefsFile makes for a null item, is not written, and ok
    // stays true.
    if (s.prefs && s.prefs->prefFile())
        ok = s.prefs->write(error);
    // The swap back happens whatever the write returned.
    s.prefs = s.globalPrefs;
    return ok;
}

void REALEasyPrefs::open2ndPrefsFile(std::shared_ptr<TextItem> item)
{
    PrefsState& s = state();
    // The swap-back target is whatever is current at this call.
    s.globalPrefs = s.prefs;
    auto store = std::make_shared<cPrefFile>(std::move(item));
    QString error;
    // Only an existing item is read. A failed read leaves the store empty and is logged, not
    // shown.
    if (store->prefFile() && store->prefFile()->exists() && !store->read(&error))
        App::debugLog(QStringLiteral("settings entry not read: ") + error);
    s.prefs = std::move(store);
}

void REALEasyPrefs::swapBack2GlobalPrefs()
{
    PrefsState& s = state();
    s.prefs = s.globalPrefs;
}

REALEasyPrefs::ScopedDocumentPrefs::ScopedDocumentPrefs(Mode mode, std::shared_ptr<TextItem> item)
    : m_mode(mode)
{
    // current() runs first, so the stores saved below are never null.
    current();
    // Both stores are captured before setup or open changes them; the destructor puts back exactly
    // these.
    m_previousCurrent = state().prefs;
    m_previousGlobal = state().globalPrefs;
    if (mode == Mode::Saving)
        m_ok = setup2ndPrefsFile(std::move(item), &m_error);
    else
        open2ndPrefsFile(std::move(item));
}

REALEasyPrefs::ScopedDocumentPrefs::~ScopedDocumentPrefs()
{
    // After close() the state stays as close left it.
    if (!m_open)
        return;
    PrefsState& s = state();
    s.prefs = m_previousCurrent;
    s.globalPrefs = m_previousGlobal;
}

bool REALEasyPrefs::ScopedDocumentPrefs::close(QString* error)
{
    if (!m_open)
        return false;
    m_open = false;
    // Loading writes nothing back.
    if (m_mode == Mode::Loading) {
        swapBack2GlobalPrefs();
        return true;
    }
    // A Saving scope whose ok() was false still closes here. A null item's store has no file, so
    // this returns true without writing.
    return close2ndPrefsFile(error);
}

namespace {

// The entries of a store in a store without a file.
std::shared_ptr<cPrefFile> entriesOf(const cPrefFile* store)
{
    // The copy has no file, so nothing done to it can reach a file.
    auto copy = std::make_shared<cPrefFile>();
    if (store) {
        const QStringList& names = store->prefNames();
        const QStringList& values = store->prefItems();
        // Names and values are parallel lists, copied pair by pair up to the shorter one.
        for (qsizetype i = 0; i < names.size() && i < values.size(); ++i)
            copy->setValue(names[i], values[i]);
    }
    return copy;
}

} // namespace

std::shared_ptr<const cPrefFile> REALEasyPrefs::applicationStoreCopy()
{
    PrefsState& s = state();
    // globalPrefs comes first, so a copy taken inside a document bracket still gives the
    // application store. With neither set, the copy is empty.
    return entriesOf(s.globalPrefs ? s.globalPrefs.get() : s.prefs.get());
}

// m_previous keeps the thread's earlier state, so nested scopes unwind in order.
REALEasyPrefs::ScopedThreadPrefs::ScopedThreadPrefs(const std::shared_ptr<const cPrefFile>& application)
    : m_state(std::make_unique<State>()), m_previous(t_threadState)
{
    // A copy again: stores the worker sets stay with the worker.
    m_state->prefs = entriesOf(application.get());
    // Current and swap-back target are the same store, so a document bracket on the worker returns
    // to this copy.
    m_state->globalPrefs = m_state->prefs;
    // From here, state() on this thread returns this scope's State.
    t_threadState = m_state.get();
}

REALEasyPrefs::ScopedThreadPrefs::~ScopedThreadPrefs()
{
    // For the outermost scope m_previous is null, and the thread goes back to the process-wide
    // state. m_state is freed after this.
    t_threadState = m_previous;
}

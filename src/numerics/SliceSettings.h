// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#pragma once

#include <QMutex>
#include <QString>

// Which neutral-point lookup the gray-balance slices use ("pinwheel",
// "quads", ...). The application owns the choice (the engine pop-up of the
// calibration pane sets it); the slices read it through this interface at
// every lookup, so a change takes effect at the next one.
//
// Without an installed implementation the built-in store answers; it holds
// "pinwheel" until someone sets another name.
//
// Thread contract: current() and install() may be called from any thread;
// implementations must be safe to read from any thread.
class SliceSettings
{
public:
    virtual ~SliceSettings();

    virtual QString sliceInterpMethod() const = 0;

    // The installed implementation, or the built-in store.
    static SliceSettings& current();
    // Installs an implementation (nullptr restores the built-in store) and
    // returns the one it replaces. The caller keeps ownership.
    static SliceSettings* install(SliceSettings* settings);
};

// A settings object that simply holds the name.
class StoredSliceSettings : public SliceSettings
{
public:
    explicit StoredSliceSettings(QString method = QStringLiteral("pinwheel")) : m_method(std::move(method)) {}

    QString sliceInterpMethod() const override;
    void setSliceInterpMethod(const QString& method);

    // The process-wide store that current() falls back to.
    static StoredSliceSettings& builtIn();

private:
    mutable QMutex m_mutex;
    QString m_method;
};

// Installs settings for the lifetime of the guard.
class ScopedSliceSettings
{
public:
    explicit ScopedSliceSettings(SliceSettings& settings) : m_previous(SliceSettings::install(&settings)) {}
    ~ScopedSliceSettings() { SliceSettings::install(m_previous); }
    ScopedSliceSettings(const ScopedSliceSettings&) = delete;
    ScopedSliceSettings& operator=(const ScopedSliceSettings&) = delete;

private:
    SliceSettings* m_previous;
};

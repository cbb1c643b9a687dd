// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <memory>

class LongTask;
class QObject;

// The progress dialog of a LongTask run, as the task sees it: a description
// line, a progress bar, an information line and a Cancel button that calls
// LongTask::setUserCancelled(true). Every call comes on the thread the task
// lives on (the GUI thread); destroying the view closes the dialog.
//
// The GUI installs a factory (ui/foundation/LongTaskProgressDialog.h); tests
// install fakes. Without a factory a task runs without a dialog.
class LongTaskProgressView
{
public:
    virtual ~LongTaskProgressView();

    // Shows the dialog within the window (a QWidget), or on its own when null.
    virtual void showProgress(QObject* window) = 0;
    virtual void hideProgress() = 0;
    virtual void setDescription(const QString& text) = 0;
    virtual void setInfo(const QString& text) = 0;
    virtual void setMaximum(int maximum) = 0;
    virtual void setValue(int value) = 0;

    using Factory = std::function<std::unique_ptr<LongTaskProgressView>(LongTask& task)>;
    // Installs the factory for every task (an empty one removes it) and
    // returns the one it replaces.
    static Factory installFactory(Factory factory);
    // A new view from the installed factory, or nullptr.
    static std::unique_ptr<LongTaskProgressView> create(LongTask& task);
};

// Installs a factory for the lifetime of the guard.
class ScopedLongTaskProgressFactory
{
public:
    explicit ScopedLongTaskProgressFactory(LongTaskProgressView::Factory factory)
        : m_previous(LongTaskProgressView::installFactory(std::move(factory)))
    {
    }
    ~ScopedLongTaskProgressFactory() { LongTaskProgressView::installFactory(std::move(m_previous)); }
    ScopedLongTaskProgressFactory(const ScopedLongTaskProgressFactory&) = delete;
    ScopedLongTaskProgressFactory& operator=(const ScopedLongTaskProgressFactory&) = delete;

private:
    LongTaskProgressView::Factory m_previous;
};

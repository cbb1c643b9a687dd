// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The modifier keys as the charts read them: at the moment of the check,
// not from an event. Option is the key Qt reports as Alt. Tests install
// their own answer.
class iModifierKeys
{
public:
    virtual ~iModifierKeys() = default;
    virtual bool optionKey() const = 0;
    virtual bool shiftKey() const = 0;

    static const iModifierKeys& current();
    // nullptr puts back the keyboard; returns the one replaced.
    static const iModifierKeys* install(const iModifierKeys* keys);
};

// The platform colour picker; nullopt when the user cancels.
class iColorPicker
{
public:
    virtual ~iColorPicker() = default;
    // At once (the dialog's picker shows nothing here: it asks in turn).
    virtual std::optional<QColor> pickColor(const QColor& initial, const QString& prompt) = 0;
    // In its turn among the program's boxes, `owner`'s: the caller goes on
    // at once, and `picked` runs with the choice once it is made, never
    // when `owner` has gone or dropped its turns first. This default picks
    // at once (pickColor) and answers before it returns.
    virtual void pickColorInTurn(QObject* owner, const QColor& initial, const QString& prompt,
                                 std::function<void(std::optional<QColor>)> picked);

    static iColorPicker& current();
    static iColorPicker* install(iColorPicker* picker);
};

// A tab strip bound to the top edge of a chart. The chart places and locks
// it; its tabs, selection and events stay with its owner.
class iChartTabStrip
{
public:
    virtual ~iChartTabStrip() = default;
    // The strip's control, a sibling of the chart in the same parent.
    virtual QWidget* stripWidget() = 0;
    // The separator band the strip draws under tabs that face north; the
    // chart repeats it across its top edge.
    virtual QImage tabSeparator() const = 0;
    virtual void setEdgeLocks(bool left, bool top, bool right, bool bottom) = 0;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/graphs/ChartSeams.h"

#include <QColorDialog>
#include <QGuiApplication>

namespace {
class KeyboardModifiers final : public iModifierKeys
{
public:
    bool optionKey() const override
    {
        return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
    }
    bool shiftKey() const override
    {
        return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    }
};

class DialogColorPicker final : public iColorPicker
{
public:
    std::optional<QColor> pickColor(const QColor& initial, const QString& prompt) override
    {
        const QColor chosen = QColorDialog::getColor(initial, nullptr, prompt);
        if (!chosen.isValid())
            return std::nullopt;
        return chosen;
    }
};

const KeyboardModifiers g_keyboard;
const iModifierKeys* g_keys = nullptr;
DialogColorPicker g_dialogPicker;
iColorPicker* g_picker = nullptr;
} // namespace

const iModifierKeys& iModifierKeys::current() { return g_keys ? *g_keys : g_keyboard; }

const iModifierKeys* iModifierKeys::install(const iModifierKeys* keys)
{
    const iModifierKeys* previous = g_keys;
    g_keys = keys;
    return previous;
}

iColorPicker& iColorPicker::current() { return g_picker ? *g_picker : g_dialogPicker; }

iColorPicker* iColorPicker::install(iColorPicker* picker)
{
    iColorPicker* previous = g_picker;
    g_picker = picker;
    return previous;
}

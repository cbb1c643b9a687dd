// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/graphs/ChartSeams.h"

#include "foundation/Log.h"
#include "ui/foundation/QtUserMessages.h"

#include <QColorDialog>
#include <QGuiApplication>
#include <QPointer>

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
    std::optional<QColor> pickColor(const QColor&, const QString&) override
    {
        // Nothing waits here for the user: the colour is asked in turn.
        App::debugLog(QStringLiteral("a colour was wanted at once: none is asked"));
        return std::nullopt;
    }
    void pickColorInTurn(QObject* owner, const QColor& initial, const QString& prompt,
                         std::function<void(std::optional<QColor>)> picked) override
    {
        QWidget* window = nullptr;
        if (auto* widget = qobject_cast<QWidget*>(owner))
            window = widget->window();
        auto* dialog = new QColorDialog(initial, window);
        dialog->setWindowTitle(prompt);
        // The guarded pointer turns null if the dialog is destroyed before the answer arrives, so
        // the callback then reports no colour instead of reading a deleted dialog.
        const QPointer<QColorDialog> asked(dialog);
        QtUserMessages::openInTurn(owner, dialog, [asked, picked = std::move(picked)](int result) {
            if (!picked)
                return;
            // Deleted later: its colour is still there.
            const QColor chosen = asked && result == QDialog::Accepted ? asked->selectedColor() : QColor();
            picked(chosen.isValid() ? std::optional<QColor>(chosen) : std::nullopt);
        });
    }
};

const KeyboardModifiers g_keyboard;
// While these stay null, current() answers with the built-in keyboard reader and dialog picker;
// install swaps in a replacement.
const iModifierKeys* g_keys = nullptr;
DialogColorPicker g_dialogPicker;
iColorPicker* g_picker = nullptr;
} // namespace

const iModifierKeys& iModifierKeys::current() { return g_keys ? *g_keys : g_keyboard; }

const iModifierKeys* iModifierKeys::install(const iModifierKeys* keys)
{
    // Neither install takes ownership; the returned previous value lets a test put back whatever
    // it replaced.
    const iModifierKeys* previous = g_keys;
    g_keys = keys;
    return previous;
}

void iColorPicker::pickColorInTurn(QObject*, const QColor& initial, const QString& prompt,
                                   std::function<void(std::optional<QColor>)> picked)
{
    // The base version runs the immediate pickColor and calls `picked` before returning, so with
    // the dialog picker's own pickColor this would always report nullopt; the dialog picker
    // overrides it.
    const std::optional<QColor> chosen = pickColor(initial, prompt);
    if (picked)
        picked(chosen);
}

iColorPicker& iColorPicker::current() { return g_picker ? *g_picker : g_dialogPicker; }

iColorPicker* iColorPicker::install(iColorPicker* picker)
{
    iColorPicker* previous = g_picker;
    g_picker = picker;
    return previous;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QString>
#include <QStringList>

#include <exception>

// The last chance for an error nothing else caught: an exception leaving an
// event handler is reported to the user with the kind of error and the first
// entries of the call stack, and the program quits. Nothing is written on
// the way out: the preferences file and open session files stay as they
// were last saved.
namespace LastChance {

inline constexpr int kMaxStackEntries = 26;

// "Error n01" (an object that was expected is gone), "Out of Bounds", "Type
// Mismatch", or "" for any other kind.
QString errorKind(const std::exception_ptr& error);
// The alert's message and explanation; the explanation names the configured
// support address (ServiceConfig::supportEmail), or none when there is none.
QString message(const std::exception_ptr& error);
QString explanation();
// The call stack where this is called, innermost first, with demangled names;
// at most `maxEntries` entries.
QStringList callStack(int maxEntries = kMaxStackEntries);
// One frame as the system writes it, "module(mangled+0x1f) [0x...]", read as
// "module: demangled+0x1f" (the module without its folder).
QString readableFrame(const char* symbol);

// Shows both messages (through UserMessages) and asks the application to
// quit. `stack` is shown as it is, cut to kMaxStackEntries lines.
void report(const std::exception_ptr& error, const QStringList& stack);

// The handler itself, for the exception being handled: takes the stack where
// it is called (the catch site) and reports the first error of the run;
// later ones, on the way out, are only logged.
void handleCurrentException();
// True once an error has been reported.
bool reportedError();

// Runs `call` (an event delivery) inside the handler. Returns what the call
// returns, or true (handled) when an exception left it.
template <class Call>
bool guard(Call&& call)
{
    try {
        return call();
    } catch (...) {
        handleCurrentException();
        return true;
    }
}

} // namespace LastChance

// The program's QApplication: every event is delivered inside the
// last-chance handler.
class TonvaleApplication final : public QApplication
{
    Q_OBJECT
public:
    TonvaleApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

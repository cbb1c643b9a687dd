// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/LastChance.h"

#include "foundation/Log.h"
#include "foundation/UserMessages.h"
#include "web/ServiceConfig.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>
#include <memory>
#include <stdexcept>
#include <typeinfo>
#include <variant>

namespace {

// Set by the first error that is handled; the exchange in handleCurrentException lets only one
// caller go on to report.
std::atomic<bool> g_reported{false};

} // namespace

// "module(mangled+0x1f) [0x...]" -> "module: demangled+0x1f". The module's
// path may hold parentheses of its own; a symbol holds none.
QString LastChance::readableFrame(const char* symbol)
{
    const QString text = QString::fromLocal8Bit(symbol);
    // The last ")" is used, so parentheses in the module's path do not end the search early.
    const qsizetype close = text.lastIndexOf(u')');
    const qsizetype open = close < 0 ? -1 : text.lastIndexOf(u'(', close);
    if (open < 0 || close < 0)
        return text;
    const qsizetype plus = text.indexOf(u'+', open);
    const QString module = text.left(open).section(u'/', -1);
    // With no "+" inside the parentheses, or a "+" directly after "(", the inside is kept as it
    // is: "./app(+0x12) [0x…]" gives "app: +0x12".
    if (plus < 0 || plus > close || plus == open + 1)
        return module + QStringLiteral(": ") + text.mid(open + 1, close - open - 1);
    const QByteArray mangled = text.mid(open + 1, plus - open - 1).toLocal8Bit();
    int status = 0;
    // __cxa_demangle returns a buffer allocated with malloc, which the unique_ptr frees; a nonzero
    // status keeps the mangled text, and "lib.so(_Z3foov+0x1f)" reads as "lib.so: foo()+0x1f".
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status), &std::free);
    const QString name = status == 0 && demangled ? QString::fromLocal8Bit(demangled.get())
                                                  : QString::fromLocal8Bit(mangled);
    return module + QStringLiteral(": ") + name + text.mid(plus, close - plus);
}

QString LastChance::errorKind(const std::exception_ptr& error)
{
    // The exception is rethrown so the catch clauses can classify it in order; a null pointer
    // skips straight to the empty result.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::bad_weak_ptr&) {
        return QStringLiteral("Error n01");
    } catch (const std::out_of_range&) {
        return QStringLiteral("Out of Bounds");
    } catch (const std::bad_cast&) { // std::bad_any_cast too
        return QStringLiteral("Type Mismatch");
    } catch (const std::bad_variant_access&) {
        return QStringLiteral("Type Mismatch");
    } catch (...) {
    }
    return QString();
}

QString LastChance::message(const std::exception_ptr& error)
{
    return QStringLiteral("An unexpected error occured: ") + errorKind(error);
}

QString LastChance::explanation()
{
    // The address is the configured one; a copy without one names none
    // rather than sending users to an address nobody reads.
    const QString address = ServiceConfig::supportEmail();
    return address.isEmpty()
        ? QStringLiteral("Please report this error, including how to reproduce it, to the maker of this program.")
        : QStringLiteral("Please report this error, including how to reproduce it, to ") + address;
}

QStringList LastChance::callStack(int maxEntries)
{
    QStringList frames;
    if (maxEntries <= 0)
        return frames;
    void* addresses[64];
    // One more address than maxEntries is requested because entry 0 is this function itself; there
    // are never more than 64.
    const int n = backtrace(addresses, std::min(maxEntries + 1, 64));
    // When backtrace_symbols returns null, each frame is shown as "?".
    std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(addresses, n), &std::free);
    // Entry 0 is this function itself.
    for (int i = 1; i < n && frames.size() < maxEntries; ++i)
        frames.append(symbols ? readableFrame(symbols.get()[i]) : QStringLiteral("?"));
    return frames;
}

void LastChance::report(const std::exception_ptr& error, const QStringList& stack)
{
    QString detail;
    // Only a std::exception supplies what() text; any other kind is logged without detail.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        detail = QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    App::debugLog(QStringLiteral("unhandled error: ") + message(error) + QStringLiteral(" ") + detail);
    UserMessages::show(message(error) + QStringLiteral("\n\n") + explanation(), UserMessages::Kind::Stop);
    // One entry per line: run together they could not be read.
    UserMessages::show(stack.mid(0, kMaxStackEntries).join(u'\n'), UserMessages::Kind::Note);
    // Asks the event loop to end once control returns to it.
    QCoreApplication::quit();
}

void LastChance::handleCurrentException()
{
    const std::exception_ptr error = std::current_exception();
    const QStringList stack = callStack();
    // exchange returns the previous value, so every error after the first is only logged.
    if (g_reported.exchange(true)) {
        App::debugLog(QStringLiteral("a further error on the way out: ") + message(error));
        return;
    }
    report(error, stack);
}

bool LastChance::reportedError()
{
    return g_reported.load();
}

TonvaleApplication::TonvaleApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TonvaleApplication::notify(QObject* receiver, QEvent* event)
{
    // When an exception leaves delivery, guard reports it and returns true, so the event counts as
    // handled.
    return LastChance::guard([&] { return QApplication::notify(receiver, event); });
}

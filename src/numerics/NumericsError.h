// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <stdexcept>

// The exception of the numeric classes (matrices, regression). Its message
// reads "[" + class name + ":" + method name + "] " + text, e.g.
// "[eMatrix:Inverse] Matrix not Square!". Numeric classes never show a
// message themselves: callers catch this and report it.
class NumericsError : public std::runtime_error
{
public:
    NumericsError(const QString& className, const QString& method, const QString& text)
        : std::runtime_error(compose(className, method, text).toStdString())
    {
    }

    static QString compose(const QString& className, const QString& method, const QString& text)
    {
        return QLatin1Char('[') + className + QLatin1Char(':') + method + QStringLiteral("] ") + text;
    }

    // The message as a QString, for user messages and the log.
    QString message() const { return QString::fromStdString(what()); }
};

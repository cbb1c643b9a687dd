// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/LdmlProcessor.h"

#include <QRegularExpression>

namespace mLDMLprocessor {

QString commandPattern()
{
    // The pattern matches "$crv:", a name, an optional argument list holding no ")", and any
    // number of ".member(args)" tails. For example, "$crv:solids(K,dL)" is one match. The "$" is
    // part of the match, and processLdMLCommand strips it.
    return QStringLiteral(R"(\$(crv:)[a-zA-Z]*(\([^\)]*\))?((\.[a-zA-Z]*(\([^\)]*\))?)+)?)");
}

QString processLdML(const QString& text, const dProcessingCallback& callback)
{
    // The expression is compiled once, on first use. If it is invalid, every call answers an empty
    // string.
    static const QRegularExpression command(commandPattern(), QRegularExpression::CaseInsensitiveOption);
    if (!command.isValid())
        return QString();

    QString result;
    result.reserve(text.size());
    qsizetype copiedUpTo = 0;
    QRegularExpressionMatchIterator it = command.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // Only original text between matches is copied. Answers go straight into result, which is
        // never searched.
        result.append(QStringView(text).mid(copiedUpTo, match.capturedStart() - copiedUpTo));
        result.append(processLdMLCommand(match.captured(), callback));
        copiedUpTo = match.capturedEnd();
    }
    // Every match is at least "$crv:" long, so copiedUpTo stays 0 only when nothing matched.
    if (copiedUpTo == 0)
        return text;
    result.append(QStringView(text).mid(copiedUpTo));
    return result;
}

QString processLdMLCommand(const QString& command, const dProcessingCallback& callback)
{
    // This check runs only for a matched command, so a template without commands needs no
    // callback.
    if (!callback)
        throw MissingCallbackError();
    return callback(command.startsWith(u'$') ? command.mid(1) : command);
}

} // namespace mLDMLprocessor

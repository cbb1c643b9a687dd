// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/SessionKeyReader.h"

#include "foundation/Log.h"
#include "foundation/REALEasyPrefs.h"
#include "foundation/UserMessages.h"
#include "session/cSessionDocRoot.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Stored values are never this text, so it tells an absent key apart from
// an empty value.
const QString kAbsent = QStringLiteral("\x01\x02absent\x02\x01");

} // namespace

QString cSessionLoadReport::fileLabel(const QString& path)
{
    const QFileInfo file(path);
    return QStringLiteral("\"%1\" (in %2)")
        .arg(file.fileName(), QDir::toNativeSeparators(file.absolutePath()));
}

QString cSessionLoadReport::unreadableSetsMessage()
{
    return QStringLiteral("Error opening session measurements, document corrupted");
}

QString cSessionLoadReport::unreadableSetsMessage(const QString& path, int count)
{
    return unreadableSetsMessage() + u'\n' + fileLabel(path) + QStringLiteral(": ") +
           (count == 1
                ? QStringLiteral("1 measurement set could not be read and was left out.")
                : QStringLiteral("%1 measurement sets could not be read and were left out.").arg(count));
}

QString cSessionLoadReport::damagedKeysMessage(const QString& path)
{
    return QStringLiteral("Some settings in the session file %1 could not be read and were replaced by their "
                          "default values.")
        .arg(fileLabel(path));
}

QString cSessionLoadReport::brokenSourcesMessage(const QString& path)
{
    return QStringLiteral("Some runs in the session file %1 were based on each other in a loop. They are now "
                          "based on no run.")
        .arg(fileLabel(path));
}

QString cSessionLoadReport::setsLeftOutMessage(const QString& path, int count)
{
    return QStringLiteral(
               "Some runs in the session file %1 hold more than %2 measurement sets, more than a run can "
               "hold. %3")
        .arg(fileLabel(path))
        .arg(cSessionDocRoot::maxSets)
        .arg(count == 1
                 ? QStringLiteral("1 set was left out; saving over the file loses it.")
                 : QStringLiteral("%1 sets were left out; saving over the file loses them.").arg(count));
}

QString cSessionLoadReport::setCountMessage(const QString& path, const QStringList& problems)
{
    // A file of many damaged runs names the first few; the rest are counted.
    constexpr qsizetype shown = 10;
    QString text =
        QStringLiteral("The number of measurement sets stored for some runs in the session file %1 does "
                       "not match the sets the file holds. The sets found in the file were read.")
            .arg(fileLabel(path));
    for (qsizetype i = 0; i < std::min(shown, problems.size()); ++i)
        text += u'\n' + problems[i];
    if (problems.size() > shown)
        text += QStringLiteral("\n... and %1 more runs.").arg(problems.size() - shown);
    return text;
}

QString cSessionLoadReport::runCountMessage(const QString& path, const QString& problem)
{
    return QStringLiteral("The number of runs stored in the session file %1 does not match the runs the file "
                          "holds: %2 The runs found in the file were read.")
        .arg(fileLabel(path), problem);
}

void cSessionLoadReport::showMessages(const QString& path) const
{
    if (unreadableSets > 0)
        UserMessages::show(unreadableSetsMessage(path, unreadableSets), UserMessages::Kind::Stop);
    if (!damagedKeys.isEmpty()) {
        App::debugLog(QStringLiteral("session keys replaced by defaults: ") +
                      damagedKeys.join(QStringLiteral(", ")));
        UserMessages::show(damagedKeysMessage(path), UserMessages::Kind::Caution);
    }
    if (brokenSources > 0)
        UserMessages::show(brokenSourcesMessage(path), UserMessages::Kind::Caution);
    if (setsLeftOut > 0)
        UserMessages::show(setsLeftOutMessage(path, setsLeftOut), UserMessages::Kind::Caution);
    if (!runCountProblem.isEmpty())
        UserMessages::show(runCountMessage(path, runCountProblem), UserMessages::Kind::Caution);
    if (!setCountProblems.isEmpty())
        UserMessages::show(setCountMessage(path, setCountProblems), UserMessages::Kind::Caution);
}

std::optional<double> cSessionKeyReader::parseNumber(QStringView text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

int cSessionKeyReader::numberedEntryIndex(QStringView name, QStringView prefix)
{
    if (name.size() <= prefix.size() || !name.startsWith(prefix, Qt::CaseInsensitive))
        return -1;
    const QStringView digits = name.mid(prefix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }))
        return -1;
    bool ok = false;
    const int index = digits.toInt(&ok);
    return ok && QString::number(index) == digits ? index : -1;
}

QString cSessionKeyReader::storedCountProblem(const std::optional<QString>& stored, QStringView items,
                                              std::int64_t lastHeld, bool gaps)
{
    QString problem;
    if (!stored) {
        if (lastHeld < 0)
            return QString();
        problem = QStringLiteral("the number of %1 is missing").arg(items);
    } else if (const std::optional<std::int64_t> last = parseInteger(*stored); !last) {
        QString shown = stored->trimmed();
        if (shown.size() > 20)
            shown = shown.left(20) + QStringLiteral("...");
        problem = QStringLiteral("the number of %1, \"%2\", is not a whole number").arg(items, shown);
    } else if (*last < -1) {
        problem = QStringLiteral("the number of %1 is negative").arg(items);
    } else if (*last != lastHeld || gaps) {
        problem = QStringLiteral("the number of %1 is %2").arg(items).arg(*last + 1);
    } else {
        return QString();
    }
    return problem + QStringLiteral("; the file holds %1%2.")
                         .arg(lastHeld + 1)
                         .arg(gaps ? QStringLiteral(", numbered with gaps") : QString());
}

std::optional<std::int64_t> cSessionKeyReader::parseInteger(QStringView text)
{
    bool ok = false;
    const QStringView t = text.trimmed();
    const qlonglong value = t.toLongLong(&ok);
    if (ok)
        return static_cast<std::int64_t>(value);
    // A whole number written with a decimal point ("50.0") is still whole.
    const std::optional<double> real = parseNumber(t);
    if (real && std::trunc(*real) == *real && std::abs(*real) < 9.0e15)
        return static_cast<std::int64_t>(*real);
    return std::nullopt;
}

std::optional<QString> cSessionKeyReader::raw(QStringView key) const
{
    const QString value = REALEasyPrefs::GetPrefString(key, kAbsent);
    if (value == kAbsent)
        return std::nullopt;
    return value;
}

void cSessionKeyReader::damaged(QStringView key)
{
    if (!m_report.damagedKeys.contains(key.toString()))
        m_report.damagedKeys.append(key.toString());
}

QString cSessionKeyReader::text(QStringView key, const QString& fallback, qsizetype maxLength)
{
    const std::optional<QString> value = raw(key);
    if (!value)
        return fallback;
    if (value->size() > maxLength) {
        damaged(key);
        return fallback;
    }
    return *value;
}

bool cSessionKeyReader::boolean(QStringView key, bool fallback)
{
    const std::optional<QString> value = raw(key);
    if (!value)
        return fallback;
    const QString t = value->trimmed();
    if (t.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    damaged(key);
    return fallback;
}

std::int32_t cSessionKeyReader::integer(QStringView key, std::int32_t fallback, std::int32_t min,
                                        std::int32_t max)
{
    const std::optional<QString> value = raw(key);
    if (!value)
        return fallback;
    const std::optional<std::int64_t> n = parseInteger(*value);
    if (!n || *n < min || *n > max) {
        damaged(key);
        return fallback;
    }
    return static_cast<std::int32_t>(*n);
}

double cSessionKeyReader::number(QStringView key, double fallback, double min, double max)
{
    const std::optional<QString> value = raw(key);
    if (!value)
        return fallback;
    const std::optional<double> x = parseNumber(*value);
    if (!x || *x < min || *x > max) {
        damaged(key);
        return fallback;
    }
    return *x;
}

RGBColor cSessionKeyReader::color(QStringView key, const RGBColor& fallback)
{
    const std::optional<QString> value = raw(key);
    if (!value)
        return fallback;
    const QList<QStringView> parts = QStringView(*value).split(u',');
    if (parts.size() == 3) {
        std::uint8_t c[3] = {};
        bool ok = true;
        for (int i = 0; i < 3 && ok; ++i) {
            const std::optional<std::int64_t> n = parseInteger(parts[i]);
            ok = n && *n >= 0 && *n <= 255;
            if (ok)
                c[i] = static_cast<std::uint8_t>(*n);
        }
        if (ok)
            return RGBColor{c[0], c[1], c[2]};
    }
    damaged(key);
    return fallback;
}

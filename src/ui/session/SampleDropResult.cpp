// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/session/SampleDropResult.h"

#include "foundation/HeldUserMessages.h"
#include "foundation/UserMessages.h"

#include <utility>

void SampleDropResult::given(int files, const QStringList& leftOut)
{
    m_given += files + int(leftOut.size());
    m_lines += leftOut;
    m_stop = m_stop || !leftOut.isEmpty();
}

void SampleDropResult::tellAfterTheDrop(QObject* context, std::function<bool()> reading)
{
    QMetaObject::invokeMethod(
        context,
        [this, reading = std::move(reading)] {
            if (!reading())
                tell();
        },
        Qt::QueuedConnection);
}

void SampleDropResult::take(const std::function<bool()>& take)
{
    bool took = false;
    QList<HeldUserMessages::Entry> said;
    {
        const HeldUserMessages held;
        took = take();
        said = held.held();
    }
    m_taken += took ? 1 : 0;
    for (const HeldUserMessages::Entry& e : std::as_const(said)) {
        m_lines.append(e.text);
        m_stop = m_stop || e.kind == UserMessages::Kind::Stop;
    }
}

void SampleDropResult::tell()
{
    const QStringList lines = std::exchange(m_lines, {});
    const int given = std::exchange(m_given, 0);
    const int taken = std::exchange(m_taken, 0);
    const bool stop = std::exchange(m_stop, false);
    if (lines.isEmpty())
        return;
    QString text = lines.join(u'\n');
    if (given > 1)
        text = QStringLiteral("%1 of %2 measurement files were added.\n\n").arg(taken).arg(given) + text;
    UserMessages::show(text, taken == 0 || (given == 1 && stop) ? UserMessages::Kind::Stop
                                                                : UserMessages::Kind::Caution);
}

QString SampleDropResult::stopped(const QString& pane)
{
    const QStringList lines = std::exchange(m_lines, {});
    const int given = std::exchange(m_given, 0);
    const int taken = std::exchange(m_taken, 0);
    m_stop = false;
    QString text =
        QStringLiteral("Closing the window stopped the reading of measurement files into %1: %2 of %3 "
                       "measurement files were added.")
            .arg(pane)
            .arg(taken)
            .arg(given);
    if (!lines.isEmpty())
        text += QStringLiteral("\n\n") + lines.join(u'\n');
    return text;
}

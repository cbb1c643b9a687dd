// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// What one read of files dropped or chosen on Ink Test or G7 Verify gave,
// said in one message once the read has ended: what is said of each file as
// the pane takes it (a file that could not be read, one the pane refuses, a
// caution) is held back, and with it each item of the drop that was no file
// to read. One file: what was said of it, as it was said. More: how many
// were added, then every line in the order given, as a run's list says it.
// Hundreds of unreadable files dropped at once so give one message, not
// hundreds of boxes one after another.
class SampleDropResult final
{
public:
    // Items handed over: `files` files to read, `leftOut` lines naming each
    // item that is none, with the reason.
    void given(int files, const QStringList& leftOut);
    // Takes a file through `take`, true when the pane took it; what is said
    // meanwhile is held for the message (questions go to the user at once).
    void take(const std::function<bool()>& take);
    // Says what the read gave, when there is something to say, and starts
    // anew for the next.
    void tell();
    // The read was stopped before its end (the window closes): what it gave
    // until then, said as the stop of the reading into `pane` with how many
    // files of those given were added, then every line held. Starts anew;
    // the tell that follows the read's end has nothing left to say.
    QString stopped(const QString& pane);
    // A drop that gave nothing to read: says what it gave once the drop is
    // over (the platform's drag waits for its end), unless a read is under
    // way by then (`reading`), whose end says it. `context` owns this.
    void tellAfterTheDrop(QObject* context, std::function<bool()> reading);

private:
    QStringList m_lines;
    int m_given = 0;
    int m_taken = 0;
    bool m_stop = false; // a line said as a refusal, not a caution
};

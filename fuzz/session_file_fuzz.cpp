// SPDX-License-Identifier: GPL-3.0-or-later
// Opens arbitrary bytes as a session file: the container, the session and
// run entries, the stored measurement sets, the links between runs and the
// recalculation that follows. Whatever loads must leave no run in its own
// chain of sources, runs with no or four device curves, and the
// application's store current.
#include "FuzzSupport.h"
#include "foundation/REALEasyPrefs.h"
#include "foundation/SessionContainer.h"
#include "foundation/UserMessages.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

class QuietMessages final : public UserMessages
{
public:
    void message(const QString&, Kind) override {}
    Answer ask(const Question&) override { return Answer::Cancel; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QuietMessages quiet;
    static const bool installed = (UserMessages::install(&quiet), true);
    (void)installed;
    static const SessionContainer::Limits limits = fuzzContainerLimits();
    if (size > static_cast<std::size_t>(limits.maxFileBytes) + 1)
        return 0;

    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto container = SessionContainer::openBytes(bytes, nullptr, nullptr, limits);
    if (!container)
        return 0;

    REALEasyPrefs::SetPrefString(QStringLiteral("fuzzProbe"), QStringLiteral("application"));
    const auto session = cSuperSessionDoc::create();
    check(session->loadFromContainer(*container));
    check(REALEasyPrefs::GetPrefString(u"fuzzProbe", QString()) == u"application");
    for (const auto& run : session->mySessRunDocs) {
        check(run != nullptr);
        check(!run->mySourceCurveDoc || !run->mySourceCurveDoc->hasInSourceChain(run.get()));
        check(run->finalDeviceCurves.empty() || run->finalDeviceCurves.size() == 4);
    }
    session->close();
    return 0;
}

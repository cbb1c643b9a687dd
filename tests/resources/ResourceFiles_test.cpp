// SPDX-License-Identifier: GPL-3.0-or-later
// The bundle resources are compiled in under the flat names the loaders ask
// for, with the bytes of the generated files (CR line ends of the gray-balance
// curves included).
#include "color/ResourceTexts.h"
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace {
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}
} // namespace

TEST(ResourceFiles, everyBundleResourceIsReachableByItsFlatNameWithTheGeneratedBytes)
{
    const char* const names[] = {
        "kTXTIlluminantCurves.txt", "MY2Ccurve.txt", "C2MYcurve.txt", "GRAColCMYcurve.txt",
        "GRAColKcurve.txt", "ISO_A.txt", "ISO_B.txt", "ISO_C.txt", "ISO_D.txt", "ISO_E.txt",
        "ISO_F.txt", "GRACoL1plus_JSON.txt", "SWOP3plus_JSON.txt", "SWOP5plus_JSON.txt",
        "FOGRA51_JSON.txt", "targ_IT874.txt",
        "targ_P2P25.txt", "targ_P2P23.txt", "targ_P2P51.txt",
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // Through the model's own reader, which registers the compiled-in data.
        const QByteArray compiled = ResourceTexts::bytes(QLatin1String(name)).value_or(QByteArray());
        ASSERT_FALSE(compiled.isEmpty());
        EXPECT_EQ(compiled, readAll(QStringLiteral(TONVALE_RESOURCE_DIR "/") + QLatin1String(name)));
    }
    const QByteArray my2c = ResourceTexts::bytes(QStringLiteral("MY2Ccurve.txt")).value_or(QByteArray());
    EXPECT_EQ(my2c.count('\r'), 25);
    EXPECT_EQ(my2c.count('\n'), 0);
}

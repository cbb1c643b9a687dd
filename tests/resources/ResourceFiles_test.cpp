// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
// The bundle resources are compiled in under the flat names the loaders ask
// for, with the bytes of the generated files (CR line ends of the gray-balance
// curves included).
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
        "ISO_F.txt", "GRACoL1plus_JSON.txt", "FOGRA51_JSON.txt", "targ_IT874.txt",
        "targ_P2P25.txt", "targ_P2P23.txt",
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const QByteArray compiled = readAll(QStringLiteral(":/") + QLatin1String(name));
        ASSERT_FALSE(compiled.isEmpty());
        EXPECT_EQ(compiled, readAll(QStringLiteral(TONVALE_RESOURCE_DIR "/") + QLatin1String(name)));
    }
    const QByteArray my2c = readAll(QStringLiteral(":/MY2Ccurve.txt"));
    EXPECT_EQ(my2c.count('\r'), 25);
    EXPECT_EQ(my2c.count('\n'), 0);
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The dictionary of press-matching curves A20 ... H70 as the program uses it.
#include "pressmatch/MarovelCurve.h"
#include "pressmatch/PressMatch.h"

#include "color/ColorGlobals.h"
#include "support/TestWait.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// Four threads generate and read the curve map at the same time. Each must get the same non-null
// map with 408 entries, that is 8 series A ... H times the 51 numbers 20 ... 70.
TEST(MarovelDictionary, builtOnceAndCompleteForRacingThreads)
{
    // The curve factory is registered before generating. Both tests do this, so either can run
    // alone.
    PressMatch::registerCurveFactory();
    constexpr int kThreads = 4;
    std::vector<std::shared_ptr<const ColorGlobals::MarovelCurveMap>> seen(kThreads);
    std::vector<TestWait::Thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&seen, t] {
            ColorGlobals::generateMarovelCurves();
            seen[static_cast<std::size_t>(t)] = ColorGlobals::marovelCurvesGlobal();
        });
    for (TestWait::Thread& t : threads)
        t.join();
    for (const auto& map : seen) {
        ASSERT_TRUE(map);
        EXPECT_EQ(map, seen.front());
        EXPECT_EQ(map->size(), 408);
    }
}

TEST(MarovelDictionary, everyCodeFromA20ToH70)
{
    PressMatch::registerCurveFactory();
    ColorGlobals::generateMarovelCurves();
    const auto curves = ColorGlobals::marovelCurvesGlobal();
    ASSERT_TRUE(curves);
    ASSERT_EQ(curves->size(), 408);

    int count = 0;
    for (char letter = 'A'; letter <= 'H'; ++letter) {
        for (int number = 20; number <= 70; ++number) {
            const QString code = QChar(char16_t(letter)) + QString::number(number);
            SCOPED_TRACE(code.toStdString());
            // Each entry must be a Marovel curve whose series is the letter's place (D gives 4)
            // and whose magnitude is number / 100. At input 127.5 it gives number * 2.55, so D50
            // gives 127.5.
            const auto curve = std::dynamic_pointer_cast<cMarovelCurve>(curves->value(code));
            ASSERT_TRUE(curve);
            ++count;
            EXPECT_EQ(curve->name, code);
            EXPECT_EQ(curve->series, letter - 'A' + 1);
            EXPECT_EQ(curve->magnitude, number / 100.0);
            EXPECT_FALSE(curve->empty());
            EXPECT_EQ(curve->lookup(0.0), 0.0);
            EXPECT_NEAR(curve->lookup(255.0), 255.0, 1e-9);
            EXPECT_NEAR(curve->lookup(127.5), number * 2.55, 1e-9);
        }
    }
    EXPECT_EQ(count, 408);
    // The map's keys are ordered, so A20 comes first and H70 last.
    EXPECT_EQ(curves->firstKey(), QStringLiteral("A20"));
    EXPECT_EQ(curves->lastKey(), QStringLiteral("H70"));

    // D50's values at 10 % and 75 % input, as fractions of full scale.
    auto& d50 = *curves->value(QStringLiteral("D50"));
    EXPECT_NEAR(d50.lookup(25.5) / 255.0, 0.106, 1e-12);
    EXPECT_NEAR(d50.lookup(191.25) / 255.0, 0.73205, 1e-12);
}

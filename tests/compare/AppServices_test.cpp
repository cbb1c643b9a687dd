// SPDX-License-Identifier: GPL-3.0-or-later
// The application-wide services: one value, one scoped install.
#include "support/RecordingUserMessages.h"

#include "color/ColorGlobals.h"
#include "color/Curve.h"
#include "color/PressMatchCurveDictionary.h"
#include "compare/ColorStandardsRegistry.h"
#include "foundation/AppServices.h"
#include "foundation/LongTaskProgressView.h"
#include "foundation/UserMessages.h"
#include "numerics/SliceMethod.h"
#include "session/SessionViews.h"

#include <gtest/gtest.h>

// Nested scopes each install messages, registry, dictionary and slice method; leaving a scope
// brings back the services that were current when it began.
TEST(AppServices, aScopedInstallGivesEveryPartAndRestoresThePreviousServices)
{
    ColorStandardsRegistry& builtInRegistry = ColorStandardsRegistry::shared();
    PressMatchCurveDictionary& builtInDictionary = PressMatchCurveDictionary::current();
    // Snapshot taken before any install, compared with the services after both scopes close.
    const AppServices before = AppServices::current();

    RecordingUserMessages outerMessages, innerMessages;
    SessionViews& sessionViews = SessionViews::current(); // the headless views
    ColorStandardsRegistry outerRegistry, innerRegistry;
    PressMatchCurveDictionary outerDictionary, innerDictionary;
    // Only these four members are set; views and progressViews keep the defaults of AppServices.
    const auto services = [](UserMessages& m, ColorStandardsRegistry& r, PressMatchCurveDictionary& d,
                             SliceMethod s) {
        AppServices a;
        a.messages = &m;
        a.standards = &r;
        a.pressMatch = &d;
        a.sliceMethod = s;
        return a;
    };
    {
        const ScopedAppServices outer(services(outerMessages, outerRegistry, outerDictionary, SliceMethod::Closest));
        {
            const ScopedAppServices inner(
                services(innerMessages, innerRegistry, innerDictionary, SliceMethod::Quads));
            UserMessages::show(QStringLiteral("inner"));
            EXPECT_EQ(&ColorStandardsRegistry::shared(), &innerRegistry);
            EXPECT_EQ(&PressMatchCurveDictionary::current(), &innerDictionary);
            EXPECT_EQ(SliceMethods::applicationDefault(), SliceMethod::Quads);

            // The dictionary the colour globals fill is the installed one.
            ColorGlobals::setMarovelCurveFactory(
                [](double, int) { return std::make_shared<cCurve>(); });
            ColorGlobals::generateMarovelCurves();
            ASSERT_TRUE(ColorGlobals::marovelCurvesGlobal());
            EXPECT_EQ(ColorGlobals::marovelCurvesGlobal()->size(), 8 * 51);
            EXPECT_EQ(innerDictionary.curves(), ColorGlobals::marovelCurvesGlobal());

            // Parts changed inside the scope, through their own install
            // functions, go back with the rest.
            SliceMethods::setApplicationDefault(SliceMethod::Extremes);
            UserMessages::install(&outerMessages);
            // Constructed after the inner services, so it is destroyed before them when the scope
            // ends.
            ScopedSessionViews views(sessionViews);
            EXPECT_EQ(&SessionViews::current(), &sessionViews);
            LongTaskProgressView::installFactory([](LongTask&) { return nullptr; });
            EXPECT_TRUE(AppServices::current().progressViews);
        }
        UserMessages::show(QStringLiteral("outer"));
        EXPECT_EQ(&ColorStandardsRegistry::shared(), &outerRegistry);
        EXPECT_EQ(&PressMatchCurveDictionary::current(), &outerDictionary);
        EXPECT_EQ(SliceMethods::applicationDefault(), SliceMethod::Closest);
        // Curves made while the inner dictionary was installed are not copied to the outer one.
        EXPECT_FALSE(outerDictionary.curves()) << "the inner dictionary's curves stay with it";
    }
    // Each recorder holds exactly the one message shown while it was installed.
    EXPECT_EQ(innerMessages.messageTexts(), QStringList{QStringLiteral("inner")});
    EXPECT_EQ(outerMessages.messageTexts(), QStringList{QStringLiteral("outer")});

    const AppServices after = AppServices::current();
    EXPECT_EQ(after.messages, before.messages);
    EXPECT_EQ(after.standards, before.standards);
    EXPECT_EQ(after.pressMatch, before.pressMatch);
    EXPECT_EQ(after.sliceMethod, before.sliceMethod);
    EXPECT_EQ(after.views, before.views);
    // The factory installed in the inner scope does not outlive the scopes.
    EXPECT_FALSE(after.progressViews);
    EXPECT_EQ(&ColorStandardsRegistry::shared(), &builtInRegistry);
    EXPECT_EQ(&PressMatchCurveDictionary::current(), &builtInDictionary);
}

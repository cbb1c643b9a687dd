// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class cCurve;

// The press-matching curves A20 ... H70 (series letter A-H = 1-8, value at
// 50 % input 20-70 %), one application-wide service of AppServices. The
// press-matching curve class registers the maker of a curve; the dictionary
// is built once, completely, before anyone can see it.
//
// Thread contract: every member may be called from any thread.
class PressMatchCurveDictionary
{
public:
    using CurveMaker = std::function<std::shared_ptr<cCurve>(double magnitude, int series)>;
    using CurveMap = QMap<QString, std::shared_ptr<cCurve>>;

    // The dictionary of the installed AppServices, or the built-in one.
    static PressMatchCurveDictionary& current();

    void setCurveMaker(CurveMaker maker);
    // Builds the 408 curves on the first call after a maker is set; without
    // a maker it logs that once and builds nothing.
    void generate();
    // The dictionary (keys "A20" ... "H70"), or nullptr before it is built.
    std::shared_ptr<const CurveMap> curves() const;

private:
    mutable std::mutex m_mutex;
    CurveMaker m_maker;
    std::shared_ptr<const CurveMap> m_curves;
    bool m_reportedMissingMaker = false;
};

// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#pragma once

#include <QString>

#include <memory>

class cCurve;
class QVcolorList;

// What a comparison datum needs of a run: its aggregate (averaged) list. The
// run document implements it.
class iAggregateListSource
{
public:
    virtual ~iAggregateListSource() = default;
    virtual std::shared_ptr<QVcolorList> aggregateList() = 0;
};

// One side of a comparison, or one standard of the registry: a colour list, a
// curve, a measurement file or a run, with name and version. The comparison
// tests build on this plain form.
class cCompToolDatum
{
public:
    std::shared_ptr<QVcolorList> colorList;
    std::shared_ptr<cCurve> curve;
    QString fileSpec; // path of a measurement file, read on demand
    QString name;
    std::weak_ptr<iAggregateListSource> sessDoc;
    std::int32_t version = 1;

    // colorList when set; else the run's aggregate list; else a new list read
    // from fileSpec (read again at every call, nothing kept; nullptr when it
    // cannot be read, with the reason in *error); else nullptr.
    std::shared_ptr<QVcolorList> asColorList(QString* error = nullptr) const;
};

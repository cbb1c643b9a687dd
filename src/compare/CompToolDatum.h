// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <variant>

class cCurve;
class cSessionDocCurve;
class QVcolorList;

// A measurement file handed to a datum (as opposed to a text that merely
// looks like a path).
struct cCompFileRef
{
    QString path;
};

// One side of a comparison, or one standard of the registry: a colour list, a
// curve, a measurement file or a run, with a name and a change counter. The
// slots are independent; which one answers depends on the question:
//
// - asColorList: colorList, else the run's aggregate, else the file's list;
// - hasAcolorList: colorList, else the file's list (a run does not count);
// - sampleAvailable: any of the four.
//
// `version` starts at 1 and rises by exactly 1 on every addItem and
// clearSample, so each comparison test that holds the datum notices the
// change on its own. Filling a slot directly (as the registry does) leaves it
// alone.
//
// A file is read once: the list (or the failure, with its reason) is kept
// until the datum is given another file or emptied, so a refresh neither
// reads the file again nor repeats the reader's complaint.
//
// Datums are shared by reference (registry, session, pop-up rows, tests);
// main thread only after start-up.
class cCompToolDatum
{
public:
    // What addItem accepts. A QVariant stands for "any other value" and is
    // refused with a message.
    using Item = std::variant<std::monostate, std::shared_ptr<cCurve>, std::shared_ptr<QVcolorList>,
                              cCompFileRef, std::shared_ptr<cSessionDocCurve>, QVariant>;

    std::shared_ptr<QVcolorList> colorList;
    std::shared_ptr<cCurve> curve;
    QString fileSpec; // path of a measurement file
    QString name;
    std::shared_ptr<cSessionDocCurve> sessDoc;
    std::int32_t version = 1;

    cCompToolDatum() = default;
    // The empty datum, then addItem(value): version 2 afterwards.
    explicit cCompToolDatum(const Item& value);

    // A curve goes to `curve`, a list to `colorList`, a file to `fileSpec`
    // (its name becomes `name` when it exists; `colorList` is dropped), a run
    // to `sessDoc` (`colorList` is dropped); nothing names the datum
    // " < none >"; anything else shows "Comparison Tool data type not
    // recognized" and stores nothing. version + 1 in every case.
    void addItem(const Item& value);
    // Empties the four slots (the name stays); version + 1.
    void clearSample();

    // Reads a held file when no list is held yet and keeps its list in
    // `colorList` (version unchanged).
    bool hasAcolorList();
    bool hasAcurve() const { return static_cast<bool>(curve); }
    bool hasAfileSpec() const { return !fileSpec.isEmpty(); }
    bool hasAsessDoc() const { return static_cast<bool>(sessDoc); }
    bool sampleAvailable() const;
    // The revision of the held run's aggregate (0 without a run): the datum
    // holds the run, so what the run averages changes with it.
    std::uint64_t runRevision() const;

    // colorList; else the run's aggregate list while the run has one; else
    // the held file's list (read on the first call); else nullptr. A file
    // that cannot be read gives nullptr, with the reason in *error.
    std::shared_ptr<QVcolorList> asColorList(QString* error = nullptr) const;

    // Why the held file could not be read ("" when it could, or was not read).
    QString readError() const { return m_readError; }

    // A colour standard's file must hold CMYK device values and colour
    // values; one that does not gives no list, and its first read says which
    // file and why, once.
    void setServesAsStandard(bool standard) { m_servesAsStandard = standard; }
    bool servesAsStandard() const { return m_servesAsStandard; }

    static QString notRecognizedMessage();
    static QString noneName();

private:
    std::shared_ptr<QVcolorList> fileList(QString* error) const;
    void forgetFile();

    // The file read for fileSpec: the path it was read from, whether it was
    // read, and the list or the reason it failed.
    mutable QString m_readPath;
    mutable bool m_read = false;
    mutable std::shared_ptr<QVcolorList> m_fileList;
    mutable QString m_readError;
    bool m_servesAsStandard = false;
};

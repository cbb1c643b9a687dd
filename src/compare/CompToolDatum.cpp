// SPDX-License-Identifier: GPL-3.0-or-later
#include "compare/CompToolDatum.h"

#include "compare/EvaluationSets.h"
#include "measurement/ColorListReader.h"
#include "foundation/UserMessages.h"
#include "measurement/AggregateList.h"
#include "session/cSessionDocCurve.h"

#include <QFileInfo>

namespace {

// Overloaded inherits the call operator of each lambda it is built from, so one std::visit can
// take one lambda per alternative of Item; the deduction guide below lets a braced list of lambdas
// build it without naming their types.
template <class... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace

cCompToolDatum::cCompToolDatum(const Item& value)
{
    addItem(value);
}

QString cCompToolDatum::notRecognizedMessage()
{
    return QStringLiteral("Comparison Tool data type not recognized");
}

QString cCompToolDatum::noneName()
{
    return QStringLiteral(" < none >");
}

void cCompToolDatum::addItem(const Item& value)
{
    // Each alternative picks its own lambda; a null pointer of any kind only sets the name and
    // leaves every slot as it was, so giving a curve does not drop a list already held.
    std::visit(
        Overloaded{
            [this](std::monostate) { name = noneName(); },
            [this](const std::shared_ptr<cCurve>& c) {
                if (c)
                    curve = c;
                else
                    name = noneName();
            },
            [this](const std::shared_ptr<QVcolorList>& list) {
                if (list)
                    colorList = list;
                else
                    name = noneName();
            },
            [this](const cCompFileRef& file) {
                // The file cache is dropped even when the path is the same as before, so giving
                // the same file again forces a fresh read on the next asColorList.
                forgetFile();
                fileSpec = file.path;
                const QFileInfo info(file.path);
                // An empty or missing path keeps whatever name the datum had.
                if (!file.path.isEmpty() && info.exists())
                    name = info.fileName();
                // asColorList prefers colorList over the file, so a list kept here would hide the
                // new file.
                colorList.reset();
            },
            [this](const std::shared_ptr<cSessionDocCurve>& run) {
                if (run) {
                    sessDoc = run;
                    // Same reason as for a file: a held colorList would answer before the run's
                    // aggregate.
                    colorList.reset();
                } else {
                    name = noneName();
                }
            },
            [](const QVariant&) { UserMessages::show(notRecognizedMessage(), UserMessages::Kind::Caution); },
        },
        value);
    // Bumped even for a refused QVariant or an empty item, so every test holding this datum turns
    // dirty.
    ++version;
}

void cCompToolDatum::clearSample()
{
    curve.reset();
    colorList.reset();
    fileSpec.clear();
    sessDoc.reset();
    // Resets the cache and readError, so a later file is read afresh and no old failure is
    // reported.
    forgetFile();
    ++version;
}

bool cCompToolDatum::sampleAvailable() const
{
    return colorList || curve || !fileSpec.isEmpty() || sessDoc;
}

bool cCompToolDatum::hasAcolorList()
{
    // The file's list is stored in colorList, so later asColorList calls return it directly; a
    // failed read leaves colorList null and the cached failure is kept.
    if (!colorList && !fileSpec.isEmpty())
        colorList = fileList(nullptr);
    return static_cast<bool>(colorList);
}

std::uint64_t cCompToolDatum::runRevision() const
{
    // Zero without a run; tests compare this against the revision noted at their last recalc.
    return sessDoc ? sessDoc->aggregateRevision() : 0;
}

std::shared_ptr<QVcolorList> cCompToolDatum::asColorList(QString* error) const
{
    if (colorList)
        return colorList;
    if (sessDoc) {
        // An aggregate left over from sets that are all gone or excluded
        // compares nothing the run still has.
        if (!sessDoc->agListAvailable)
            return nullptr;
        return sessDoc->agList;
    }
    if (!fileSpec.isEmpty())
        return fileList(error);
    return nullptr;
}

std::shared_ptr<QVcolorList> cCompToolDatum::fileList(QString* error) const
{
    // Reads again when nothing was read or when fileSpec was changed directly without addItem;
    // e.g. after "a.txt" was read, setting fileSpec to "b.txt" makes the paths differ and triggers
    // a read.
    if (!m_read || m_readPath != fileSpec) {
        m_read = true;
        m_readPath = fileSpec;
        m_fileList.reset();
        m_readError.clear();
        iColorListReader* reader = iColorListReader::current();
        if (!reader) {
            m_readError =
                QStringLiteral("No measurement-file reader is available to open \"%1\"").arg(fileSpec);
        } else {
            QString why;
            m_fileList = reader->readMeasurementFile(fileSpec, &why);
            if (!m_fileList)
                m_readError = why.isEmpty() ? QStringLiteral("\"%1\" could not be read").arg(fileSpec) : why;
            // Checked even when the read failed: with a null list standardProblem turns `why` into
            // a message naming the standard.
            if (m_servesAsStandard) {
                // No aim at a* = b* = 0 from a layout, and no CMYK ink
                // compared with an RGB primary.
                const QString problem = EvaluationSets::standardProblem(name, QFileInfo(fileSpec).fileName(),
                                                                        m_fileList.get(), why);
                if (!problem.isEmpty()) {
                    m_fileList.reset();
                    m_readError = problem;
                }
            }
        }
        // Shown only inside the read block, so repeated calls on the same path return the cached
        // result silently.
        if (!m_fileList)
            UserMessages::show(m_readError, UserMessages::Kind::Caution);
    }
    // The caller's string is written only on failure; on success it is left untouched.
    if (!m_fileList && error)
        *error = m_readError;
    return m_fileList;
}

void cCompToolDatum::forgetFile()
{
    m_read = false;
    m_readPath.clear();
    m_fileList.reset();
    m_readError.clear();
}

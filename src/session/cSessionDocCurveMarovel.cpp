// SPDX-License-Identifier: GPL-3.0-or-later
// Press-matching curves of a run.
#include "session/cSessionDocCurve.h"

#include "color/ColorGlobals.h"
#include "color/Curve.h"
#include "foundation/Log.h"
#include "foundation/REALEasyPrefs.h"
#include "pressmatch/PressMatch.h"
#include "session/SessionKeyReader.h"

#include <cmath>

namespace {

const QString kDefaultLetter = QStringLiteral("A");
const QString kDefaultNumber = QStringLiteral("50");

// Registers the curve factory and asks for the dictionary to be generated before returning the
// shared map; callers still check the result for null or empty.
std::shared_ptr<const ColorGlobals::MarovelCurveMap> dictionary()
{
    PressMatch::registerCurveFactory();
    ColorGlobals::generateMarovelCurves();
    return ColorGlobals::marovelCurvesGlobal();
}

// A curve of the run's own with the dictionary curve's values at the inputs
// 0 ... 255; the dictionary curve itself is shared and never changed.
std::shared_ptr<cCurve> sampled(cCurve& from, const QString& name)
{
    auto curve = std::make_shared<cCurve>();
    curve->name = name;
    // Samples 256 points, one per integer input, so the copy matches the dictionary curve at each
    // of them.
    for (int i = 0; i <= 255; ++i)
        curve->appendControlPoint(i, from.lookup(i));
    return curve;
}

QString codeKeyName(int n, const char16_t* part)
{
    // The key number n is 1-based, 1 ... 4 for C, M, Y, K, giving names such as
    // marovelCurve1_code.
    return QStringLiteral("marovelCurve%1_").arg(n) + QString::fromUtf16(part);
}

} // namespace

QString cSessionDocCurve::codeKey(const QString& letter, const QString& number)
{
    const QString l = letter.trimmed().toUpper();
    // Only one letter from A to H is a series; anything else, empty text included, gives an empty
    // key.
    if (l.size() != 1 || l.at(0) < u'A' || l.at(0) > u'H')
        return QString();
    const std::optional<std::int64_t> n = cSessionKeyReader::parseInteger(number);
    // After the integer check, the key is the upper-case letter followed by the number as
    // QString::number prints it.
    if (!n || *n < 20 || *n > 70)
        return QString();
    return l + QString::number(*n);
}

const std::shared_ptr<cSessionDocCurve>& cSessionDocCurve::marovelDoc()
{
    // Made once and kept, so later calls return the same document; the flag makes it publish final
    // curves and keeps it from marking a session changed.
    if (!mMaroveldoc) {
        mMaroveldoc = std::make_shared<cSessionDocCurve>();
        mMaroveldoc->MV_isMarovelSource = true;
        for (int ch = 0; ch < 4; ++ch) {
            mMaroveldoc->marovelCodes[0][static_cast<std::size_t>(ch)] = kDefaultLetter;
            mMaroveldoc->marovelCodes[1][static_cast<std::size_t>(ch)] = kDefaultNumber;
        }
    }
    return mMaroveldoc;
}

bool cSessionDocCurve::hasMarovelSource() const
{
    // The first test matters: with no source and no document, the two null pointers would compare
    // equal.
    return mySourceCurveDoc && mySourceCurveDoc == mMaroveldoc;
}

QString cSessionDocCurve::marovelCodesDescription() const
{
    QStringList codes;
    for (std::size_t ch = 0; ch < 4; ++ch)
        codes.append(marovelCodes[0][ch] + marovelCodes[1][ch]);
    return codes.join(QStringLiteral(", "));
}

void cSessionDocCurve::MV_loadMarovelCurvesIn(cSessionKeyReader& keys)
{
    for (int n = 1; n <= 4; ++n) {
        const auto ch = static_cast<std::size_t>(n - 1);
        const QString letterKey = codeKeyName(n, u"code");
        const QString numberKey = codeKeyName(n, u"num");
        const QString letter = keys.text(letterKey, QString(), 8);
        const QString number = keys.text(numberKey, QString(), 8);
        // With both keys absent or empty, the channel gets no code, which MV_setupMarovelCurvesOut
        // later turns into A50.
        if (letter.isEmpty() && number.isEmpty()) {
            marovelCodes[0][ch].clear();
            marovelCodes[1][ch].clear();
            continue;
        }
        // Codes are stored from the normalised key, so a letter read as " b " is kept as B.
        const QString key = codeKey(letter, number);
        if (key.isEmpty()) {
            // A damaged code becomes the default code rather than no curve.
            keys.damaged(letterKey);
            marovelCodes[0][ch] = kDefaultLetter;
            marovelCodes[1][ch] = kDefaultNumber;
        } else {
            marovelCodes[0][ch] = key.left(1);
            marovelCodes[1][ch] = key.mid(1);
        }
    }
}

void cSessionDocCurve::MV_saveMarovelCurvesIn() const
{
    for (int n = 1; n <= 4; ++n) {
        const auto ch = static_cast<std::size_t>(n - 1);
        // Writes into whichever store is current, so the caller must have the run's settings store
        // open.
        REALEasyPrefs::SetPrefString(codeKeyName(n, u"code"), marovelCodes[0][ch]);
        REALEasyPrefs::SetPrefString(codeKeyName(n, u"num"), marovelCodes[1][ch]);
    }
}

void cSessionDocCurve::MV_setupMarovelCurvesOut()
{
    const std::shared_ptr<const ColorGlobals::MarovelCurveMap> curves = dictionary();
    // Without a dictionary, codes and curves are left as they were.
    if (!curves || curves->isEmpty()) {
        App::debugLog(QStringLiteral("the press-matching curves are not available"));
        return;
    }
    // An empty C letter is taken as no codes at all, so all four channels are reset, not only C.
    if (marovelCodes[0][0].isEmpty()) {
        for (std::size_t ch = 0; ch < 4; ++ch) {
            marovelCodes[0][ch] = kDefaultLetter;
            marovelCodes[1][ch] = kDefaultNumber;
        }
    }
    for (std::size_t ch = 0; ch < 4; ++ch) {
        QString key = codeKey(marovelCodes[0][ch], marovelCodes[1][ch]);
        // An empty key also catches a cell that holds no valid code.
        if (key.isEmpty() || !curves->contains(key)) {
            App::debugLog(QStringLiteral("press-matching code \"%1%2\" replaced by A50")
                              .arg(marovelCodes[0][ch], marovelCodes[1][ch]));
            marovelCodes[0][ch] = kDefaultLetter;
            marovelCodes[1][ch] = kDefaultNumber;
            key = kDefaultLetter + kDefaultNumber;
        }
        // This is the shared dictionary curve itself, so it must only be read.
        marovelCurvesOut[ch] = curves->value(key);
    }
    if (!MV_isMarovelSource)
        return;
    // Published as this document's final curves, for the run based on it.
    static const std::array<QString, 4> names{
        QStringLiteral("CgrayCurve outputPts"), QStringLiteral("MgrayCurve outputPts"),
        QStringLiteral("YgrayCurve outputPts"), QStringLiteral("KgrayCurve outputPts")};
    // The curves are cleared rather than appended to, so repeated setups keep exactly four final
    // curves.
    finalDeviceCurves.clear();
    std::array<std::shared_ptr<cCurve>*, 4> points{&CgrayCurvePts, &MgrayCurvePts, &YgrayCurvePts,
                                                   &KgrayCurvePts};
    for (std::size_t ch = 0; ch < 4; ++ch) {
        // The final curves keep the dictionary names, while the point curves take the gray output
        // names that a run based on this document expects.
        finalDeviceCurves.push_back(sampled(*marovelCurvesOut[ch], marovelCurvesOut[ch]->name));
        *points[ch] = sampled(*marovelCurvesOut[ch], names[ch]);
    }
}

bool cSessionDocCurve::setMarovelCode(int row, int channel, const QString& text)
{
    // A cell outside the two rows or four channels is refused before any text is examined.
    if (row < 0 || row > 1 || channel < 0 || channel > 3)
        return false;
    QString value = text.trimmed();
    if (row == 0) {
        value = value.toUpper();
        if (value.size() != 1 || value.at(0) < u'A' || value.at(0) > u'H')
            return false;
    } else {
        const std::optional<std::int64_t> n = cSessionKeyReader::parseInteger(value);
        if (!n || *n < 20 || *n > 70)
            return false;
        value = QString::number(*n);
    }
    QString& cell = marovelCodes[static_cast<std::size_t>(row)][static_cast<std::size_t>(channel)];
    // The same text returns true without marking, signalling or recalculating anything.
    if (cell == value)
        return true;
    cell = value;
    // A source document has no session to mark changed.
    if (!MV_isMarovelSource)
        setDirty(true);
    // Raised on every real change, for runs and source documents alike.
    emit sourceChanged();
    if (marovelOutputActive)
        calculateFinalCurves();
    return true;
}

void cSessionDocCurve::applyMarovelSourceCodes()
{
    const std::shared_ptr<cSessionDocCurve> source = marovelDoc();
    // The source must publish its final curves before the run is based on it, and only then are
    // the run's own codes matched.
    source->MV_setupMarovelCurvesOut();
    setSourceCurves(source);
    calcMarovelOutMatch();
    if (marovelOutputActive)
        calculateFinalCurves();
    setDirty(true);
}

void cSessionDocCurve::setupFinalCurves()
{
    // While press-matching output is off, the final curves are left as they are.
    if (!marovelOutputActive)
        return;
    MV_setupMarovelCurvesOut();
    std::array<std::shared_ptr<cCurve>*, 4> points{&CgrayCurvePts, &MgrayCurvePts, &YgrayCurvePts,
                                                   &KgrayCurvePts};
    std::array<std::shared_ptr<cCurve>*, 4> pointsDisplay{&CgrayCurvePtsDisplay, &MgrayCurvePtsDisplay,
                                                          &YgrayCurvePtsDisplay, &KgrayCurvePtsDisplay};
    for (std::size_t ch = 0; ch < 4; ++ch) {
        // A channel with no curve keeps its previous points.
        if (!marovelCurvesOut[ch])
            continue;
        *points[ch] = sampled(*marovelCurvesOut[ch], marovelCurvesOut[ch]->name);
        *pointsDisplay[ch] = *points[ch];
    }
}

void cSessionDocCurve::calcMarovelOutMatch()
{
    // Matched against the run's gray curves: the display curves may be the
    // inverses (curves shown as measured).
    const std::array<cCurve*, 4> gray{CgrayCurve.get(), MgrayCurve.get(), YgrayCurve.get(), KgrayCurve.get()};
    // With no C gray curve there has been no calculation, so the codes stay as they are.
    if (!gray[0])
        return;
    const std::shared_ptr<const ColorGlobals::MarovelCurveMap> curves = dictionary();
    if (!curves)
        return;
    // These are the inputs at 10 % ... 90 % of 255, for example 0.1 × 255 = 25.5.
    static constexpr double samples[] = {
        25.5, 51, 76.5, 102, 127.49999999999999, 153.0, 178.5, 204, 229.49999999999997};
    for (std::size_t ch = 0; ch < 4; ++ch) {
        if (!gray[ch])
            continue;
        // The search starts from 1000000, so a candidate whose summed error reaches that value
        // never wins.
        double best = 1000000.0;
        QString bestCode;
        for (auto it = curves->cbegin(); it != curves->cend(); ++it) {
            cCurve& candidate = *it.value();
            double sum = 0.0;
            for (double x : samples) {
                const double d = gray[ch]->lookup(x) - candidate.lookup(x);
                // Method 0 sums absolute differences and any other method sums squares:
                // differences of 2 and −3 give 5 or 13.
                sum += m_options.marovelOutMatchMethod == 0 ? std::abs(d) : d * d;
            }
            // The comparison is strict, so on a tie the earlier key in map order is kept.
            if (sum < best) {
                best = sum;
                bestCode = it.key();
            }
        }
        // Each channel starts afresh; a channel that matched nothing keeps
        // its code.
        if (!bestCode.isEmpty()) {
            marovelCodes[0][ch] = bestCode.left(1);
            // right(2) takes the number, which has two digits for every code from 20 to 70.
            marovelCodes[1][ch] = bestCode.right(2);
        }
    }
}

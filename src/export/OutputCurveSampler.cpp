// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/OutputCurveSampler.h"

#include "color/Curve.h"
#include "foundation/SafeFileWriter.h"


#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace {

// Checks both coordinates (row 0 and row 1) of each control point; controlCurve2DpointNum0 is used
// as the last index, so the loop includes it.
bool finiteControlPoints(const cCurve& curve)
{
    for (int i = 0; i <= curve.controlCurve2DpointNum0(); ++i)
        if (!std::isfinite(curve.controlCurveArray2D(0, i)) ||
            !std::isfinite(curve.controlCurveArray2D(1, i)))
            return false;
    return true;
}

} // namespace

std::optional<cOutputCurveSampler> cOutputCurveSampler::make(const cCurveExportInput& input, Source source,
                                                             QString* error)
{
    // A display curve is taken only when Display is asked for and that curve exists; otherwise the
    // point curve is taken, which may be null and is then refused below.
    auto pick = [&](const std::shared_ptr<cCurve>& point, const std::shared_ptr<cCurve>& display) {
        return source == Source::Display && display ? display.get() : point.get();
    };
    std::array<cCurve*, 4> curves{
        pick(input.cyan, input.cyanDisplay), pick(input.magenta, input.magentaDisplay),
        pick(input.yellow, input.yellowDisplay), pick(input.black, input.blackDisplay)};
    // Without gray balance, the cyan curve drives C, M and Y, and black keeps its own. This is
    // done before the checks, so missing magenta or yellow curves do not stop the export.
    if (!input.doGrayBalance) {
        curves[Magenta] = curves[Cyan];
        curves[Yellow] = curves[Cyan];
    }
    for (cCurve* curve : curves) {
        if (!curve || curve->empty() || !finiteControlPoints(*curve)) {
            if (error)
                *error = CurveExportFiles::invalidCurvesMessage();
            return std::nullopt;
        }
    }
    // Control points are the lookup inputs and, in delta percentages, also the value subtracted,
    // so each must be finite.
    for (double x : input.outputCurvePoints) {
        if (!std::isfinite(x)) {
            if (error)
                *error = CurveExportFiles::invalidCurvesMessage();
            return std::nullopt;
        }
    }
    // The sampler keeps raw pointers that stay valid only while the input's shared pointers hold
    // the curves, so it must not outlive the input.
    return cOutputCurveSampler(curves);
}

double cOutputCurveSampler::level(int channel, double x)
{
    // at() throws std::out_of_range for a channel outside 0..3.
    const double v = m_curves.at(static_cast<std::size_t>(channel))->lookup(x);
    // NaN becomes 0 and sets the flag, which never clears; an infinite value is not NaN and is
    // clamped to 0 or 255.
    if (std::isnan(v)) {
        m_failed = true;
        return 0.0;
    }
    // Example: a lookup of 260.4 gives 255, and one of -3 gives 0.
    return std::clamp(v, 0.0, 255.0);
}

bool cOutputCurveSampler::failed(QString* error) const
{
    // The message is written only when a lookup has failed, so a caller's error text is otherwise
    // left as it was.
    if (m_failed && error)
        *error = CurveExportFiles::invalidCurvesMessage();
    return m_failed;
}

double cOutputCurveSampler::percent(int channel, double x, bool asDelta)
{
    const double v = level(channel, x);
    // Example: at x = 127.5 with a level of 140.25, the absolute value is 55.0 and the delta is
    // (140.25 - 127.5) / 2.55 = 5.0.
    return asDelta ? (v - x) / 2.55 : v / 2.55;
}

QString cOutputCurveSampler::channelName(int channel)
{
    switch (channel) {
    case Cyan:
        return QStringLiteral("Cyan");
    case Magenta:
        return QStringLiteral("Magenta");
    case Yellow:
        return QStringLiteral("Yellow");
    // Any channel outside 0..2 is named "Black".
    default:
        return QStringLiteral("Black");
    }
}

QString CurveExportFiles::invalidCurvesMessage()
{
    return QStringLiteral(
        "Error: the output curves cannot be exported because the run has no calculated "
        "curves or they hold values that are not numbers. Recalculate the run and try again.");
}

ExportResult CurveExportFiles::writeFile(const QString& path, const QByteArray& bytes)
{
    SafeFileWriter file(path);
    // The calls run in order and stop at the first one that fails; errorString then gives that
    // step's reason.
    if (!file.open() || !file.write(bytes) || !file.commit()) {
        return ExportResult::failure(
            QStringLiteral("Error: the file \"%1\" could not be written: %2").arg(path, file.errorString()));
    }
    return ExportResult::success();
}

QString CurveExportFiles::generalNumber(double value)
{
    // NaN and the infinities are written as "0".
    if (!std::isfinite(value))
        return QStringLiteral("0");
    char buf[64];
    // Seven significant digits, correctly rounded: d.dddddde[+-]xx.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 6);
    const std::string text(buf, res.ptr);
    const auto e = text.find('e');
    std::string digits;
    // The mantissa digits without the point: "3333333", with exponent 1.
    for (std::size_t k = 0; k < e; ++k)
        if (text[k] != '.')
            digits.push_back(text[k]);
    const int exponent = std::stoi(text.substr(e + 1));
    // Trailing zeros are dropped: 25 gives "2.500000e+01", which leaves "25" with exponent 1.
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    // Zero and -0.0 end here as "0", before the sign step, so no "-0" is ever written.
    if (digits == "0")
        return QStringLiteral("0");

    std::string out;
    const int intDigits = exponent + 1;
    // Example: 0.0125 gives digits "125" and exponent -2, so intDigits is -1 and the result is
    // "0." + "0" + "125" = "0.0125".
    if (intDigits <= 0) {
        out = "0." + std::string(static_cast<std::size_t>(-intDigits), '0') + digits;
    } else if (intDigits >= static_cast<int>(digits.size())) {
        out = digits + std::string(static_cast<std::size_t>(intDigits) - digits.size(), '0');
    } else {
        out = digits.substr(0, static_cast<std::size_t>(intDigits)) + "." +
              digits.substr(static_cast<std::size_t>(intDigits));
    }
    // Example: -0.5 is built as "0.5" and gets its "-" here.
    if (std::signbit(value))
        out.insert(out.begin(), '-');
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

QDateTime CurveExportFiles::exportTime(const cCurveExportInput& input)
{
    // Without a fixed time, each call reads the clock again.
    return input.exportTime ? *input.exportTime : QDateTime::currentDateTime();
}

ExportResult CurveExportFiles::buildAndWrite(const QString& path,
                                             const std::function<QByteArray(QString* error)>& build)
{
    // Tested before build, so a cancelled dialog builds nothing.
    if (path.isEmpty())
        return ExportResult::success();
    QString error;
    const QByteArray bytes = build(&error);
    // Empty bytes are how every builder signals failure; build has put its reason in error.
    if (bytes.isEmpty())
        return ExportResult::failure(error);
    return writeFile(path, bytes);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/UtilityModules.h"

#include "foundation/StringWorks.h"

#include <QFileInfo>
#include <QSysInfo>

#include <cmath>

QString fileWorx::resolveAlias(const QString& path)
{
    if (path.isEmpty())
        return path;
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    // canonicalFilePath follows the whole chain of links and is empty when the final target does
    // not exist; then symLinkTarget gives the path the link names.
    const QString target = info.canonicalFilePath();
    return target.isEmpty() ? info.symLinkTarget() : target;
}

QString fileWorx::tempFileFromString(const QString& text)
{
    return StringWorks::asTempFile(text, QStringLiteral("txt"));
}

QSize CanvasWorks::scaledPictureSize(const QSize& picture, const QSize& surface)
{
    if (picture.isEmpty() || surface.isEmpty())
        return QSize(0, 0);
    const double pw = picture.width();
    const double ph = picture.height();
    const double gw = surface.width();
    const double gh = surface.height();
    double drawnWidth = 0;
    double drawnHeight = 0;
    // Comparing aspect ratios picks the side that fills the surface. For example, a 400x200
    // picture on a 300x300 surface gives 2 > 1, so the else branch scales by 0.75, m is 75, and
    // the result is 300x150.
    if (pw / ph < gw / gh) {
        const double scale = gh / ph;
        const double m = (gw - scale * pw) / 2;
        drawnWidth = gw - 2 * m;
        drawnHeight = gh;
    } else {
        const double scale = gw / pw;
        const double m = (gh - scale * ph) / 2;
        drawnWidth = gw;
        drawnHeight = gh - 2 * m;
    }
    // The int cast only happens for finite values in (0, 1e9), because converting an out-of-range
    // double to int is undefined; anything else becomes 0.
    auto whole = [](double v) { return std::isfinite(v) && v > 0 && v < 1e9 ? static_cast<int>(v) : 0; };
    return QSize(whole(drawnWidth), whole(drawnHeight));
}

QString Globals::asString(bool flag)
{
    return flag ? QStringLiteral("True") : QStringLiteral("False");
}

QString Globals::asStringCustom(bool flag, const QString& whenTrue, const QString& whenFalse)
{
    return flag ? whenTrue : whenFalse;
}

// Chosen at compile time; any platform other than macOS and Windows reports "Linux".
QString Globals::OSplatform()
{
#if defined(Q_OS_MACOS)
    return QStringLiteral("Mac");
#elif defined(Q_OS_WIN)
    return QStringLiteral("Windows");
#else
    return QStringLiteral("Linux");
#endif
}

QString Globals::OSversion()
{
    return QSysInfo::prettyProductName();
}

void assertions::assertFailure(const QString& message)
{
    Q_UNUSED(message);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>
#include <QString>

// Small modules of one-line services. The ones that draw or work on widgets
// (pictures, list boxes, pop-up menus) are in ui/foundation/WidgetWorks.h.

namespace fileWorx {
// The file a symbolic link points to (followed to its end; for a broken link
// the path it names); any other path, and "", unchanged.
QString resolveAlias(const QString& path);
// Writes the text (UTF-8, unchanged) into a new ".txt" file of the temporary
// folder (StringWorks::asTempFile) and returns its path; "" when no file
// could be made. The caller removes the file.
QString tempFileFromString(const QString& text);
} // namespace fileWorx

namespace CanvasWorks {
// The size a picture is drawn at when scaled to fit a surface with its
// aspect ratio kept, from the surface's top-left corner (the empty strip
// lies to the right or below). Both sides are truncated toward zero; an
// empty picture or surface gives an empty size.
QSize scaledPictureSize(const QSize& picture, const QSize& surface);
} // namespace CanvasWorks

namespace logicWorks {
// The second argument when the flag is set, else the third.
template <typename T> T IFF(bool flag, T whenTrue, T whenFalse)
{
    return flag ? whenTrue : whenFalse;
}
} // namespace logicWorks

namespace Globals {
// "True" or "False".
QString asString(bool flag);
// whenTrue when the flag is set, else whenFalse (also when that is empty).
QString asStringCustom(bool flag, const QString& whenTrue, const QString& whenFalse);
// The name of the operating system family the program runs on.
QString OSplatform();
// The operating system's version text.
QString OSversion();
} // namespace Globals

namespace assertions {
// Receives the message of a failed assertion and deliberately does nothing
// with it: the callers carry on either way.
void assertFailure(const QString& message);
// Passes "Failed assertion: " + name + " is Nil" to assertFailure when the
// value is null; the caller carries on either way.
template <typename Pointer> void assert_NotNil(const Pointer& value, const QString& name)
{
    if (value == nullptr)
        assertFailure(QStringLiteral("Failed assertion: ") + name + QStringLiteral(" is Nil"));
}
} // namespace assertions

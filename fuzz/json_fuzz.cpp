// SPDX-License-Identifier: GPL-3.0-or-later
// The JSON reader on arbitrary bytes. Besides surviving the input, what it
// reads must write out as text that reads back to the same text, and path
// queries (the first line of the input taken as a path) must not fail.
#include "foundation/JSONqv.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    JSONqv::ReadProblem problem = JSONqv::ReadProblem::None;
    const JSONvalue value = JSONqv::parse(text, &problem);

    const QString once = JSONqv::toString(value);
    const QString twice = JSONqv::toString(JSONqv::parse(once));
    if (once != twice) {
        std::fprintf(stderr, "written text does not read back:\n%s\n%s\n", qUtf8Printable(once),
                     qUtf8Printable(twice));
        std::abort();
    }

    const qsizetype lineEnd = text.indexOf('\n');
    if (lineEnd > 0 && lineEnd < 256) {
        const QString path = QString::fromUtf8(text.first(lineEnd));
        (void)JSONqv::JSONget(path, value);
        (void)JSONqv::JSONgetString(path, value);
        // The rest of the input as a document for the same path.
        const JSONvalue rest = JSONqv::parse(text.sliced(lineEnd + 1));
        (void)JSONqv::JSONgetString(path, rest);
    }
    return 0;
}

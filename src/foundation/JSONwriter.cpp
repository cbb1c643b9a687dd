// SPDX-License-Identifier: GPL-3.0-or-later
// The JSON writer of JSONqv: compact text, members in dictionary order.
#include "foundation/JSONqv.h"

#include "foundation/JSONdictionary.h"
#include "foundation/NumberText.h"
#include "foundation/cJSONarray.h"

#include <cmath>

namespace {

// When a text matches, ignoring case, the text NumberText gives for its own value, it is written
// bare as that number. Keys go through here too, so a key may come out unquoted; the reader
// accepts that, since a member name may be any term.
void writeText(QString& out, const QString& text)
{
    // A text that is exactly the default text of its own number goes bare.
    const QString numberText = NumberText::toText(NumberText::val(text));
    if (text.compare(numberText, Qt::CaseInsensitive) == 0) {
        out += numberText;
        return;
    }
    out += u'"';
    out += JSONqv::EncodeAsCString(text);
    out += u'"';
}

void write(QString& out, const JSONvalue& value, int depth)
{
    // As deep as the reader reads, and no deeper.
    if (depth >= JSONqv::maxDepth && (value.isArray() || value.isDictionary())) {
        out += QStringLiteral("null");
        return;
    }
    switch (value.kind()) {
    case JSONvalue::Kind::Nothing:
        out += QStringLiteral("null");
        break;
    case JSONvalue::Kind::Boolean:
        out += value.toBoolean() ? QStringLiteral("true") : QStringLiteral("false");
        break;
    case JSONvalue::Kind::Integer:
        out += NumberText::toText(value.toInteger());
        break;
    case JSONvalue::Kind::Real:
        // JSON has no text for infinities or NaN.
        out += std::isfinite(value.toReal()) ? NumberText::toText(value.toReal()) : QStringLiteral("null");
        break;
    case JSONvalue::Kind::Text:
        writeText(out, value.text());
        break;
    case JSONvalue::Kind::Dictionary: {
        const auto dictionary = value.dictionary();
        out += u'{';
        // Members and items go out in index order, with no spacing.
        for (qsizetype i = 0; i < dictionary->count(); ++i) {
            if (i > 0)
                out += u',';
            writeText(out, dictionary->keyAt(i));
            out += u':';
            write(out, dictionary->valueAt(i), depth + 1);
        }
        out += u'}';
        break;
    }
    case JSONvalue::Kind::Array: {
        const auto array = value.array();
        out += u'[';
        for (std::int32_t i = 0; i < array->Count(); ++i) {
            if (i > 0)
                out += u',';
            write(out, array->item(i), depth + 1);
        }
        out += u']';
        break;
    }
    }
}

} // namespace

QString JSONqv::toString(const JSONvalue& value)
{
    QString out;
    write(out, value, 0);
    return out;
}

// Escapes quote, backslash, slash and six control characters. Every other character is copied as
// it is, other control characters and non-ASCII ones included.
QString JSONqv::EncodeAsCString(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'/':
            out += QStringLiteral("\\/");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        case u'\f':
            out += QStringLiteral("\\f");
            break;
        case u'\b':
            out += QStringLiteral("\\b");
            break;
        default:
            out += c;
        }
    }
    return out;
}

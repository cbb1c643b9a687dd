// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <concepts>
#include <cstdint>
#include <memory>
#include <variant>

class JSONdictionary;
class cJSONarray;

// One JSON value: nothing (null, and whatever the reader cannot read), a
// Boolean, a 64-bit integer, a real, a text, a dictionary or an array.
// Dictionaries and arrays are shared: copying a value copies the reference,
// and a parsed tree lives as long as something refers to it. A tree must not
// contain itself (the writer stops at JSONqv::maxDepth, but the memory of a
// cycle is never released).
//
// Thread contract: a value is a plain object without locks. A tree that
// nobody changes may be read from several threads at once.
class JSONvalue
{
public:
    enum class Kind { Nothing, Boolean, Integer, Real, Text, Dictionary, Array };

    JSONvalue() = default;
    JSONvalue(std::nullptr_t) {}
    JSONvalue(bool flag) : m_value(flag) {}
    template <std::integral I>
    requires(!std::same_as<I, bool>) JSONvalue(I n) : m_value(static_cast<std::int64_t>(n)) {}
    template <std::floating_point F> JSONvalue(F x) : m_value(static_cast<double>(x)) {}
    JSONvalue(QString text) : m_value(std::move(text)) {}
    JSONvalue(std::shared_ptr<JSONdictionary> dictionary);
    JSONvalue(std::shared_ptr<cJSONarray> array);
    // A pointer would silently become a Boolean.
    template <class T> JSONvalue(const T*) = delete;

    Kind kind() const { return static_cast<Kind>(m_value.index()); }
    bool isNothing() const { return kind() == Kind::Nothing; }
    bool isBoolean() const { return kind() == Kind::Boolean; }
    bool isInteger() const { return kind() == Kind::Integer; }
    bool isReal() const { return kind() == Kind::Real; }
    bool isText() const { return kind() == Kind::Text; }
    bool isDictionary() const { return kind() == Kind::Dictionary; }
    bool isArray() const { return kind() == Kind::Array; }

    // The value of its own kind; false, 0 or "" for another kind.
    bool toBoolean() const;
    std::int64_t toInteger() const;
    double toReal() const;
    const QString& text() const;
    // The dictionary or array itself; empty for another kind.
    std::shared_ptr<JSONdictionary> dictionary() const;
    std::shared_ptr<cJSONarray> array() const;

private:
    // The order of the alternatives is the order of Kind.
    std::variant<std::monostate, bool, std::int64_t, double, QString, std::shared_ptr<JSONdictionary>,
                 std::shared_ptr<cJSONarray>>
        m_value;
};

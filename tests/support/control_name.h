#pragma once
// Tests name the window's controls through the table's constants (`control::` in
// engine/fields.h), never by a literal, so that a misspelt name does not compile.
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace nimbrel::test {

// A control's name as a key or an element of a test's table, made from the table's constant.
struct ControlName : std::string {
    ControlName(std::string_view name) : std::string(name) {}
    ControlName(const std::string& name) : std::string(name) {}
};

// A control's entry in one of FieldValues' maps: to set a value as it stands (no change
// handler brings a number within its bounds) or to read one. A name without an entry
// throws std::out_of_range, where operator[] would add it.
template <class Value>
Value& value_of(std::map<std::string, Value, std::less<>>& values, std::string_view control)
{
    const auto found = values.find(control);
    if (found == values.end())
        throw std::out_of_range("no value for the control '" + std::string(control) + "'");
    return found->second;
}

template <class Value>
const Value& value_of(const std::map<std::string, Value, std::less<>>& values, std::string_view control)
{
    return value_of(const_cast<std::map<std::string, Value, std::less<>>&>(values), control);
}

} // namespace nimbrel::test

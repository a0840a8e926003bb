// The --name=value arguments of the whole-process benchmarks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The text after the prefix when the argument starts with it ("--runs=" in "--runs=9" gives "9");
// nothing otherwise.
inline std::optional<std::string> optionValue(const std::string& argument, std::string_view prefix)
{
    if (argument.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    return argument.substr(prefix.size());
}

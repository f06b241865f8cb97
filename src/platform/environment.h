// Reading the process environment, behind an interface so that tests can supply their own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelo::platform {

class Environment {
public:
    virtual ~Environment() = default;
    // The variable's value; none when it is not set.
    virtual std::optional<std::string> get(std::string_view name) const = 0;
};

// The launcher's own environment.
class SystemEnvironment final : public Environment {
public:
    std::optional<std::string> get(std::string_view name) const override;
};

}  // namespace kelo::platform

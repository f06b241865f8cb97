// An environment made of the variables a test gives it.
#pragma once

#include <map>
#include <string>

#include "platform/environment.h"

namespace kelo::test {

class MapEnvironment final : public platform::Environment {
public:
    MapEnvironment(std::map<std::string, std::string, std::less<>> variables) : variables_(std::move(variables)) {}

    std::optional<std::string> get(std::string_view name) const override {
        auto it = variables_.find(name);
        if (it == variables_.end()) return std::nullopt;
        return it->second;
    }

private:
    std::map<std::string, std::string, std::less<>> variables_;
};

}  // namespace kelo::test

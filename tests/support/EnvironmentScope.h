#pragma once
// One environment variable set (or removed) for the life of the object, then put back the
// way it was: a test that changes the environment leaves none of it to the next test.

#include <optional>
#include <string>

class TEnvironmentScope {
public:
    // std::nullopt removes the variable.
    TEnvironmentScope(std::string name, const std::optional<std::string>& value);
    ~TEnvironmentScope();
    TEnvironmentScope(const TEnvironmentScope&) = delete;
    TEnvironmentScope& operator=(const TEnvironmentScope&) = delete;

private:
    std::string FName;
    std::optional<std::string> FOld;
};

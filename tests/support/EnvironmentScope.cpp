/*
 * Saves a variable's prior value at construction and restores it through Put at destruction.
 */
#include "support/EnvironmentScope.h"

#include <cstdlib>
#include <utility>

namespace {
void Put(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
}
} // namespace

TEnvironmentScope::TEnvironmentScope(std::string name, const std::optional<std::string>& value)
    : FName(std::move(name)) {
    // An unset variable leaves FOld empty, so destruction removes it instead of setting an empty
    // value.
    if (const char* old = std::getenv(FName.c_str())) {
        FOld = old;
    }
    Put(FName, value);
}

TEnvironmentScope::~TEnvironmentScope() {
    Put(FName, FOld);
}

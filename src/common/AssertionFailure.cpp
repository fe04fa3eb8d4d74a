#include "common/AssertionFailure.h"

EAssertionFailed::EAssertionFailed(std::string text, std::string module, int line)
    : std::logic_error(text + " (" + module + ", line " + std::to_string(line) + ")"),
      FText(std::move(text)), FModule(std::move(module)), FLine(line) {}

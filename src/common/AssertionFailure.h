#pragma once
// A broken internal invariant. Carries its text ("Assertion failure" unless the check
// names its own), the module it was raised in and the line number, and propagates to the
// caller like any other exception.

#include <stdexcept>
#include <string>

class EAssertionFailed : public std::logic_error {
public:
    EAssertionFailed(std::string text, std::string module, int line);

    const std::string& Text() const { return FText; }
    const std::string& Module() const { return FModule; }
    int Line() const { return FLine; }

private:
    std::string FText;
    std::string FModule;
    int FLine;
};

// Throws EAssertionFailed when the condition does not hold.
inline void ZAssert(bool condition, const char* module, int line,
                    const char* text = "Assertion failure") {
    if (!condition) {
        throw EAssertionFailed(text, module, line);
    }
}

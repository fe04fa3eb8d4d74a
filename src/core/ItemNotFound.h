#pragma once
// Lookup of a key or index that is not there (an unregistered data source id, a display
// entry past the end).

#include <stdexcept>
#include <string>

class EItemNotFound : public std::out_of_range {
public:
    explicit EItemNotFound(const std::string& what) : std::out_of_range(what) {}
};

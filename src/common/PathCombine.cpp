#include "common/PathCombine.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

std::vector<std::string_view> SplitParts(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || IsSeparator(text[i])) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

constexpr std::size_t ExpansionLimit = 511;

} // namespace

std::string CombinePath(std::string_view base, std::string_view path) {
    if (path.empty()) {
        return std::string(base);
    }
    if (path.front() == '/') {
        return std::string(path);
    }
    const bool rooted = !base.empty() && IsSeparator(base.front());
    std::vector<std::string_view> kept;
    for (std::string_view part : SplitParts(base)) {
        if (!part.empty()) {
            kept.push_back(part);
        }
    }
    for (std::string_view part : SplitParts(path)) {
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            if (!kept.empty()) {
                kept.pop_back();
            }
            continue;
        }
        kept.push_back(part);
    }
    std::string result = rooted ? "/" : "";
    for (std::string_view part : kept) {
        result += part;
        result += '/';
    }
    if (!IsSeparator(path.back()) && !kept.empty()) {
        result.pop_back();
    }
    return result;
}

std::optional<std::string> GetEnvironment(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

std::string ExpandEnvironment(std::string_view text, const TEnvironmentLookup& lookup) {
    std::string result;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nameStart = std::string_view::npos;
        std::size_t nameEnd = std::string_view::npos;
        std::size_t after = 0;
        if (text[pos] == '%') {
            const std::size_t close = text.find('%', pos + 1);
            if (close != std::string_view::npos && close > pos + 1) {
                nameStart = pos + 1;
                nameEnd = close;
                after = close + 1;
            }
        } else if (text[pos] == '$' && pos + 1 < text.size() && text[pos + 1] == '{') {
            const std::size_t close = text.find('}', pos + 2);
            if (close != std::string_view::npos && close > pos + 2) {
                nameStart = pos + 2;
                nameEnd = close;
                after = close + 1;
            }
        }
        if (nameStart != std::string_view::npos) {
            const auto value = lookup(std::string(text.substr(nameStart, nameEnd - nameStart)));
            if (value) {
                result += *value;
                pos = after;
                continue;
            }
            result.append(text.substr(pos, after - pos)); // unknown: kept as written
            pos = after;
            continue;
        }
        result += text[pos];
        ++pos;
    }
    if (result.size() > ExpansionLimit) {
        return std::string(text);
    }
    return result;
}

std::string WithTrailingSlash(std::string_view folder) {
    std::string result(folder);
    if (!result.empty() && result.back() != '/') {
        result += '/';
    }
    return result;
}

bool ForceDirectories(const std::string& folder) {
    if (folder.empty()) {
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return std::filesystem::is_directory(folder, ec);
}

std::string ChangeFileExt(std::string_view fileName, std::string_view ext) {
    const std::size_t slash = fileName.find_last_of('/');
    const std::size_t dot = fileName.find_last_of('.');
    const bool hasExt =
        dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash + 1);
    std::string result(hasExt ? fileName.substr(0, dot) : fileName);
    result += ext;
    return result;
}

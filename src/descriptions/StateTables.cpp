#include "descriptions/StateTables.h"

#include "common/CodePage.h"
#include "common/TextUtils.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <optional>
#include <pugixml.hpp>

namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
    return SameTextIgnoringAsciiCase(a, b);
}

std::string_view Trim(std::string_view s) {
    return TrimBlanks(s);
}

// A 32-bit integer in decimal, or hexadecimal after "$" or "0x".
std::optional<std::int32_t> ParseInt(std::string_view text) {
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && text.front() == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty() || text.front() == '-' || text.front() == '+') {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    if (negative) {
        value = -value;
    }
    if (value < INT32_MIN || value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

// Reads attributes in their fixed order; the first one missing (or not a number where a
// number is due) ends the reading, and the entry keeps what was read before it.
class TAttributeReader {
public:
    explicit TAttributeReader(const pugi::xml_node& node) : FNode(node) {}

    bool Int(const char* name, std::int32_t& field) {
        if (!FGoing) {
            return false;
        }
        const auto attr = FNode.attribute(name);
        const auto value = attr ? ParseInt(attr.value()) : std::nullopt;
        FGoing = value.has_value();
        if (FGoing) {
            field = *value;
        }
        return FGoing;
    }
    bool Text(const char* name, std::string& field, bool upper = false, bool optional = false) {
        if (!FGoing) {
            return false;
        }
        const auto attr = FNode.attribute(name);
        if (!attr) {
            FGoing = optional;
            return false;
        }
        field = upper ? Utf8ToUpper(attr.value()) : attr.value();
        return true;
    }
    bool Color(const char* name, TColor& field) {
        std::string text;
        if (!Text(name, text)) {
            return false;
        }
        field = StateColorFromText(text);
        return true;
    }

private:
    pugi::xml_node FNode;
    bool FGoing = true;
};

TRSEvents ReadEvent(const pugi::xml_node& node) {
    TRSEvents e;
    TAttributeReader r(node);
    r.Int("number", e.ID);
    r.Text("name", e.Name, true);
    r.Text("PrintName", e.PrintName, true, true);
    r.Color("color", e.Color);
    r.Text("category", e.Category, false, true);
    r.Text("type", e.EType);
    return e;
}

TStatusElm ReadState(const pugi::xml_node& node) {
    TStatusElm s;
    TAttributeReader r(node);
    r.Int("number", s.Status);
    r.Text("name", s.Name, true);
    r.Int("state", s.State);
    r.Color("color", s.Color);
    r.Int("tree", s.StateTree);
    r.Int("priority", s.priority);
    r.Int("event", s.Event);
    r.Text("type", s.EvType);
    r.Text("longstatus", s.ManyStatus);
    return s;
}

bool Uppercase(long& c) {
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) ||
        (c >= 0x430 && c <= 0x44F)) {
        c -= 0x20;
        return true;
    }
    if (c >= 0x450 && c <= 0x45F) {
        c -= 0x50;
        return true;
    }
    return false;
}

bool Lowercase(long& c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ||
        (c >= 0x410 && c <= 0x42F)) {
        c += 0x20;
        return true;
    }
    if (c >= 0x400 && c <= 0x40F) {
        c += 0x50;
        return true;
    }
    return false;
}

template <typename Map> std::string MapCase(std::string_view text, Map map) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        long c = DecodeUtf8Char(text, pos);
        if (c < 0 || !map(c)) {
            out.append(text.substr(start, pos - start)); // kept byte for byte
        } else {
            AppendUtf8Char(out, c);
        }
    }
    return out;
}

} // namespace

std::string Utf8ToUpper(std::string_view text) {
    return MapCase(text, Uppercase);
}

std::string Utf8ToLower(std::string_view text) {
    return MapCase(text, Lowercase);
}

TColor StateColorFromText(std::string_view text) {
    if (text.empty()) {
        return clNoColor;
    }
    if (text.find('.') == std::string_view::npos) {
        return 0;
    }
    std::uint32_t parts[3] = {0, 0, 0};
    std::size_t index = 0;
    std::size_t start = 0;
    while (true) {
        if (index == 3) {
            return clNoColor;
        }
        const std::size_t dot = text.find('.', start);
        const auto part =
            text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
        const auto value = ParseInt(part);
        if (!value) {
            return clNoColor;
        }
        parts[index++] = static_cast<std::uint32_t>(*value);
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    return parts[0] + parts[1] * 256u + parts[2] * 65536u;
}

std::int32_t TStateTables::UnitTypeOfGroup(std::string_view name) {
    struct Entry {
        const char* name;
        std::int32_t unitType;
    };
    static const Entry table[] = {
        {"status_razdels", 2},        {"status_shleifs", 3},    {"status_devices", 4},
        {"status_camerases", 5},      {"status_readers", 8},    {"status_outkeys", 9},
        {"status_doors", 12},         {"status_keyboxes", 150}, {"status_kbpenals", 151},
        {"status_group_razdels", -1},
    };
    for (const auto& e : table) {
        if (name == e.name) {
            return e.unitType;
        }
    }
    return 7;
}

void TStateTables::Clear() {
    FEvents.clear();
    FGroups.clear();
}

bool TStateTables::LoadFromXml(std::string_view xmlUtf8) {
    Clear();
    pugi::xml_document doc;
    const auto result =
        doc.load_buffer(xmlUtf8.data(), xmlUtf8.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        return false;
    }
    for (const auto& hit : doc.select_nodes("//rs_event")) {
        for (const auto& child : hit.node().children()) {
            if (child.type() == pugi::node_element && EqualNoCase(child.name(), "event")) {
                FEvents.push_back(ReadEvent(child));
            }
        }
    }
    for (const char* container : {"status_items", "razdels", "shleifs", "group_razdels"}) {
        for (const auto& hit : doc.select_nodes((std::string("//") + container).c_str())) {
            for (const auto& group : hit.node().children()) {
                if (group.type() != pugi::node_element || !group.first_child()) {
                    continue;
                }
                TStateGroup g;
                g.UnitType = UnitTypeOfGroup(group.name());
                for (const auto& state : group.children()) {
                    if (state.type() == pugi::node_element && EqualNoCase(state.name(), "state")) {
                        g.States.push_back(ReadState(state));
                    }
                }
                FGroups.push_back(std::move(g));
            }
        }
    }
    return true;
}

const TRSEvents* TStateTables::FindEvent(std::int32_t code) const {
    for (const auto& e : FEvents) {
        if (e.ID == code) {
            return &e;
        }
    }
    return nullptr;
}

const TStatusElm* TStateTables::FindState(std::int32_t unitType, std::int32_t code) const {
    const TStatusElm* found = nullptr;
    for (const auto& g : FGroups) {
        if (g.UnitType != unitType) {
            continue;
        }
        for (const auto& s : g.States) {
            if (s.Status == code) {
                found = &s;
                break;
            }
        }
    }
    return found;
}

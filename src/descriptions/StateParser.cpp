#include "descriptions/StateParser.h"

#include "support/LangDataModule.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<TStateTables>& Current() {
    static std::unique_ptr<TStateTables> tables;
    return tables;
}

} // namespace

bool TStateParser::Init(const std::string& folder, const TStateFileKeys& keys) {
    auto& tables = Current();
    if (!tables) {
        auto loaded = std::make_unique<TStateTables>();
        LoadStateTablesFromFolder(folder, *loaded, keys);
        tables = std::move(loaded);
    }
    return true;
}

void TStateParser::SetTables(TStateTables tables) {
    Current() = std::make_unique<TStateTables>(std::move(tables));
}

void TStateParser::Release() {
    Current().reset();
}

const TStateTables& TStateParser::Tables() {
    static const TStateTables empty;
    const auto& tables = Current();
    return tables ? *tables : empty;
}

bool TStateParser::ParseEventCode(std::int32_t code, std::string& text) {
    const TRSEvents* e = Tables().FindEvent(code);
    if (e == nullptr) {
        text = TLangDataModule::GetInstance().unknownEvent();
    } else {
        text = "[" + Utf8ToLower(e->Name) + "] " + Utf8ToLower(e->PrintName);
    }
    return true;
}

bool TStateParser::ParseStateList(std::span<const std::uint8_t> states, std::int32_t unitType,
                                  std::optional<std::int32_t> secondUnitType, TColor& color,
                                  std::string& text) {
    text.clear();
    if (states.empty()) {
        return false;
    }
    const TStateTables& tables = Tables();
    std::vector<TStateRecord> records;
    records.reserve(states.size());
    for (const std::uint8_t code : states) {
        const TStatusElm* s = tables.FindState(unitType, code);
        if (s == nullptr && secondUnitType) {
            s = tables.FindState(*secondUnitType, code);
        }
        if (s != nullptr) {
            records.push_back({s->priority, s->Name, s->Color});
        } else {
            records.push_back({0, TLangDataModule::GetInstance().unknownState(), 0});
        }
    }
    // Highest weight first; equal weights keep the device's order.
    std::stable_sort(
        records.begin(), records.end(),
        [](const TStateRecord& a, const TStateRecord& b) { return a.priority > b.priority; });
    color = records.front().color;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i > 0) {
            text += ", ";
        }
        text += records[i].name;
    }
    return true;
}

bool TStateParser::ParseZoneStateList(std::span<const std::uint8_t> states, TColor& color,
                                      std::string& text) {
    return ParseStateList(states, UnitTypeLoop, std::nullopt, color, text);
}

bool TStateParser::ParseRelayStateList(std::span<const std::uint8_t> states, TColor& color,
                                       std::string& text) {
    return ParseStateList(states, UnitTypeRelay, std::nullopt, color, text);
}

bool TStateParser::ParseReaderStateList(std::span<const std::uint8_t> states, TColor& color,
                                        std::string& text) {
    return ParseStateList(states, UnitTypeReader, UnitTypeDoor, color, text);
}

bool TStateParser::ParseReaderState(std::uint8_t state, TColor& color, std::string& text) {
    const TStatusElm* s = Tables().FindState(UnitTypeReader, state);
    if (s != nullptr) {
        color = s->Color;
        text = s->Name;
    } else {
        color = 0;
        text = TLangDataModule::GetInstance().unknownState();
    }
    return true;
}

#pragma once
// Shared body of the parameter-row fuzz targets: the first byte says how many command
// parameter bytes follow, the rest is the device's answer. Parsing may raise the
// documented assertion for a foreign element number, nothing else.

#include "common/AssertionFailure.h"
#include "descriptions/RealElements.h"
#include "descriptions/SensorState.h"
#include "descriptions/StateParser.h"

#include <cstddef>
#include <cstdint>
#include <span>

inline void InstallFuzzStates() {
    static const bool installed = [] {
        TStateTables tables;
        tables.LoadFromXml(R"(<root><status_items>
<status_shleifs><state number="5" name="n" state="0" color="0.128.0" tree="0" priority="1" event="0" type="s" longstatus=""/></status_shleifs>
<status_outkeys><state number="9" name="o" state="0" color="0.0.255" tree="0" priority="2" event="0" type="r" longstatus=""/></status_outkeys>
<status_readers><state number="30" name="r" state="0" color="0.1.0" tree="0" priority="1" event="0" type="d" longstatus=""/></status_readers>
<status_doors><state number="31" name="d" state="0" color="0.2.0" tree="0" priority="1" event="0" type="d" longstatus=""/></status_doors>
</status_items></root>)");
        TStateParser::SetTables(std::move(tables));
        return true;
    }();
    (void)installed;
}

template <class TRow> int FuzzRow(const std::uint8_t* data, std::size_t size) {
    InstallFuzzStates();
    if (size < 1) {
        return 0;
    }
    const std::size_t paramCount = data[0] % 5;
    if (size < 1 + paramCount) {
        return 0;
    }
    TRow row(5, "row");
    row.InitCommand(TStringBytes(std::span<const std::uint8_t>(data + 1, paramCount)));
    // Sensor-state rows decode their words the way the dynamic loop does.
    row.SetSensorStateDecode(TOnSensorStateDecode(nullptr, 1, [](const TStringBytes& bytes) {
        const auto raw = bytes.AsBytes();
        return SensorStateText(
            raw, [](const char* key) { return std::string(key); }, "?");
    }));
    row.SetSensorStateColor(
        TOnSensorStateColor(nullptr, 2, [](TColor color, const TStringBytes& bytes) {
            const auto raw = bytes.AsBytes();
            return SensorStateColor(color, raw);
        }));
    const TStringBytes answer(
        std::span<const std::uint8_t>(data + 1 + paramCount, size - 1 - paramCount));
    try {
        row.ParseAnswer(0, 0, answer);
    } catch (const EAssertionFailed&) {
        // A foreign element number: the documented failure.
    }
    (void)row.GetValue();
    (void)row.Getcolor();
    (void)row.GetCommand();
    return 0;
}

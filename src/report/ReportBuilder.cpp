#include "report/ReportBuilder.h"

#include "ZonariVersion.h"
#include "common/Colors.h"
#include "common/DateTime.h"
#include "common/StringBytes.h"
#include "core/Device.h"
#include "core/DeviceElement.h"
#include "core/ElementParam.h"
#include "descriptions/SensorState.h"
#include "report/ReportRowKinds.h"
#include "report/ReportTexts.h"
#include "report/StateKinds.h"
#include "support/LangDataModule.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

// A number shown in a row ("22.50", "22,5"); nothing when the text is no number.
std::optional<double> RowNumber(std::string text) {
    std::replace(text.begin(), text.end(), ',', '.');
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    if (end == begin) {
        return std::nullopt;
    }
    while (*end == ' ') {
        ++end;
    }
    // A unit may follow the number.
    if (*end != '\0' && *end != '%') {
        return std::nullopt;
    }
    return value;
}

std::string NumberText(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

std::string HexText(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

std::string ObjectName(const TReportDevice& device, const TReportElement* element) {
    std::string text = device.Name + " [" + device.Path + "]";
    if (element != nullptr) {
        text += " / " + element->Name;
    }
    return text;
}

class TBuilder {
public:
    TBuilder(TServiceReport& report, const TStateKinds& states) : FReport(report), FStates(states) {
        const TLangDataModule& lang = TLangDataModule::GetInstance();
        for (const char* key : {"param_dust", "param_dust_dtct"}) {
            if (std::string name = lang.GetTextOrDefault(key); !name.empty()) {
                FDustNames.insert(std::move(name));
            }
        }
    }

    void Add(const TDevice& device) {
        const TDeviceStaticInfo& info = device.StaticInfo();
        TReportDevice d;
        d.Path = device.GetPath();
        d.Address = static_cast<std::int32_t>(device.TreeID());
        d.Type = device.DeviceType();
        d.Name = device.NameOnly();
        d.Version = device.DeviceVersion();
        d.SubVersion = info.SubVersion();
        d.ConfigVersion = info.ConfigVersion();
        d.ConfigMinVersion = info.ConfigMinVersion();
        d.MonitorVersion = info.MonitorVersion();
        d.Loader = device.LoaderMode();
        d.Lost = device.isLost();
        const std::vector<TDeviceElement*> elements = device.Elements();
        for (const TDeviceElement* element : elements) {
            d.Elements.push_back(Element(*element));
        }
        FReport.Devices.push_back(std::move(d));
        TReportDevice& added = FReport.Devices.back();
        if (added.Lost) {
            Note(EReportAttention::DeviceLost, added.Path, ObjectName(added, nullptr),
                 ReportText(EReportText::LostNow));
            return; // its elements show the lost text, nothing of them is current
        }
        if (added.Loader) {
            // It runs its loader instead of its program: it guards nothing until its
            // firmware is written again or it is restarted.
            Note(EReportAttention::InLoader, added.Path, ObjectName(added, nullptr),
                 ReportText(EReportText::InLoader) +
                     (added.Version.empty() ? std::string() : ", " + added.Version));
        }
        for (std::size_t i = 0; i < added.Elements.size(); ++i) {
            Judge(added, added.Elements[i], *elements[i]);
        }
    }

    void Finish() {
        std::set<std::string> lostNow;
        for (const TReportDevice& device : FReport.Devices) {
            if (device.Lost) {
                lostNow.insert(device.Path);
            }
        }
        // A device lost and found again during the run is noted once, as such.
        std::set<std::string> noted;
        for (const TReportLostDevice& lost : FReport.LostDuringRun) {
            if (lostNow.count(lost.Path) != 0 || !noted.insert(lost.Path).second) {
                continue;
            }
            const auto device =
                std::find_if(FReport.Devices.begin(), FReport.Devices.end(),
                             [&](const TReportDevice& d) { return d.Path == lost.Path; });
            Note(
                EReportAttention::DeviceLost, lost.Path,
                device != FReport.Devices.end() ? ObjectName(*device, nullptr) : lost.Path,
                lost.Time + ", " +
                    ReportText(lost.FoundAgain ? EReportText::LostAndFound : EReportText::LostNow));
        }
        if (FReport.LineQuality) {
            for (const TReportQualityEntry& entry : *FReport.LineQuality) {
                if (entry.Attention.empty()) {
                    continue;
                }
                const auto device =
                    std::find_if(FReport.Devices.begin(), FReport.Devices.end(),
                                 [&](const TReportDevice& d) { return d.Path == entry.Path; });
                Note(EReportAttention::LineQuality, entry.Path,
                     device != FReport.Devices.end() ? ObjectName(*device, nullptr) : entry.Path,
                     entry.Attention);
            }
        }
    }

private:
    TReportElement Element(const TDeviceElement& element) {
        TReportElement e;
        e.Path = element.GetPath();
        e.Name = element.name();
        e.Type = element.ElementType();
        const std::size_t base = element.BaseParamList().size();
        for (std::size_t i = 0; i < element.Count(); ++i) {
            TReportRow row;
            row.Name = element.GetDescription(i);
            row.Value = element.GetValue(i);
            row.Color = ColorToHex(element.GetColor(i)).value_or("");
            row.Extended = i >= base;
            if (const TElementParam* param = element.Param(i); param != nullptr) {
                row.Raw = HexText(param->RawAnswer());
            }
            row.Kind = ReportRowKind(row.Name);
            if (e.State.empty() && FStates.Of(row.Value) != EStateKind::NotAState) {
                e.State = row.Value;
            }
            e.Rows.push_back(std::move(row));
        }
        return e;
    }

    void Judge(const TReportDevice& device, TReportElement& e, TDeviceElement& element) {
        for (std::size_t i = 0; i < e.Rows.size(); ++i) {
            TReportRow& row = e.Rows[i];
            if (FStates.Of(row.Value) == EStateKind::Attention) {
                Note(EReportAttention::StateNotNormal, e.Path, ObjectName(device, &e),
                     row.Name + ": " + row.Value);
            }
            if (FDustNames.count(row.Name) != 0) {
                const auto dust = RowNumber(row.Value);
                if (dust && *dust > FReport.DustinessLimit) {
                    Note(EReportAttention::Dusty, e.Path, ObjectName(device, &e),
                         row.Name + ": " + row.Value + " > " + NumberText(FReport.DustinessLimit) +
                             " (" + ReportText(EReportText::DustLimit) + ")");
                }
            }
            const TElementParam* param = element.Param(i);
            if (param != nullptr && param->SensorState()) {
                JudgeSensorState(device, e, element, e.Rows[i], *param);
            }
        }
    }

    // A sensor-state row already shows its element's text of the state word; a word with
    // flags set is noted. Elements that name no flags (their text is the plain value) are
    // left alone.
    void JudgeSensorState(const TReportDevice& device, const TReportElement& e,
                          TDeviceElement& element, const TReportRow& row,
                          const TElementParam& param) {
        const TStringBytes& raw = param.SensorStateValue();
        if (element.DecodeSensorState(raw) == element.TDeviceElement::DecodeSensorState(raw)) {
            return;
        }
        const auto word = SensorStateWord(raw.AsBytes());
        if (word && *word != 0) {
            Note(EReportAttention::SensorFault, e.Path, ObjectName(device, &e),
                 row.Name + ": " + row.Value);
        }
    }

    void Note(EReportAttention kind, std::string path, std::string object, std::string detail) {
        FReport.Attention.push_back({kind, std::move(path), std::move(object), std::move(detail)});
    }

    TServiceReport& FReport;
    const TStateKinds& FStates;
    std::set<std::string> FDustNames;
};

} // namespace

std::string ReportProgramVersion() {
    return ZonariVersion;
}

TServiceReport BuildServiceReport(const std::vector<const TDevice*>& devices, TReportInput input,
                                  const TStateKinds& states) {
    TServiceReport report;
    report.Site = std::move(input.Site);
    report.Created = input.Created.empty() ? FormatDateTime("yyyy-mm-dd hh:nn:ss", Now())
                                           : std::move(input.Created);
    report.ProgramVersion =
        input.ProgramVersion.empty() ? ReportProgramVersion() : std::move(input.ProgramVersion);
    report.DustinessLimit = input.DustinessLimit;
    report.LostDuringRun = std::move(input.LostDuringRun);
    report.LineQuality = std::move(input.LineQuality);
    TBuilder builder(report, states);
    for (const TDevice* device : devices) {
        if (device != nullptr) {
            builder.Add(*device);
        }
    }
    builder.Finish();
    return report;
}

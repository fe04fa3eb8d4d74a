/*
 * Defines the device table's column table and serves the window's texts from its language
 * container. Every public function goes through DeviceInfoLang, so the container has the built-in
 * Russian texts before any lookup. BuiltIns makes its list once, on first use: the title, the two
 * no-value texts and one caption per column whose built-in caption is not empty. Callers ask for
 * captions by column index, which is also the index into DeviceInfoColumns.
 */
#include "ui/deviceinfo/DeviceInfoTexts.h"

#include "support/BuiltInTexts.h"
#include "support/LangContainer.h"
#include "support/LangDataModule.h"

#include <vector>

// The order is the column order. The model and the window index this array by column number, and
// indices from DeviceInfoFirstQualityColumn (7) on are the line-quality columns, so inserting an
// entry shifts all of them. The blank first column's MinWidth (5) also serves as the header's
// minimum section size.
const TDeviceInfoColumn DeviceInfoColumns[DeviceInfoColumnCount] = {
    {"colBlank", "", 5, 5, 10},
    {"colAddress", "Адрес", 75, 75, 0},
    {"colName", "Наименование", 250, 250, 0},
    {"colVersion", "Версия ПО", 100, 100, 0},
    {"colConfigVer", "Версия конфигурации (текущая)", 110, 100, 0},
    {"colConfigMinVer", "Версия конфигурации (минимальная)", 110, 100, 0},
    {"colMonVersion", "Версия монитора", 100, 100, 0},
    {"colPolls", "Опросы", 70, 50, 0},
    {"colMisses", "Без ответа", 70, 50, 0},
    {"colCrcErrors", "Ошибки CRC", 70, 50, 0},
    {"colLatencyMean", "Задержка средняя, мс", 80, 60, 0},
    {"colLatencyMax", "Задержка наибольшая, мс", 80, 60, 0},
    {"colLostCount", "Потерян, раз", 70, 50, 0},
};

namespace {

constexpr const char* NoValueKey = "NoValue";
constexpr const char* NoStatsKey = "NoStats";

// The window title, the no-value texts and the captions of the columns that have one.
const std::vector<TBuiltInText>& BuiltIns() {
    static const std::vector<TBuiltInText> texts = [] {
        std::vector<TBuiltInText> all = {
            {LEK_Caption, DeviceInfoContainerName, "Информация по устройствам"},
            {LEK_String, NoValueKey, "<НЕТ ЗНАЧЕНИЯ>"},
            {LEK_String, NoStatsKey, "н/д"},
        };
        for (const TDeviceInfoColumn& column : DeviceInfoColumns) {
            // A column with an empty caption, such as the blank first one, gets no catalogue
            // entry.
            if (column.Caption[0] != '\0') {
                all.push_back({LEK_Caption, column.Key, column.Caption});
            }
        }
        return all;
    }();
    return texts;
}

} // namespace

TLangContainer& DeviceInfoLang() {
    return ContainerWithBuiltIns(TLangDataModule::GetInstance().MainLangDispatcher(),
                                 DeviceInfoContainerName, BuiltIns());
}

std::string DeviceInfoTitle() {
    return DeviceInfoLang().Caption(DeviceInfoContainerName);
}

std::string DeviceInfoColumnCaption(int column) {
    // An index out of range, or a column with no caption, gives an empty string without a
    // catalogue lookup.
    if (column < 0 || column >= DeviceInfoColumnCount ||
        DeviceInfoColumns[column].Caption[0] == '\0') {
        return {};
    }
    return DeviceInfoLang().Caption(DeviceInfoColumns[column].Key);
}

std::string DeviceInfoNoValueText() {
    return DeviceInfoLang().GetTextOrDefault(NoValueKey);
}

std::string DeviceInfoNoStatsText() {
    return DeviceInfoLang().GetTextOrDefault(NoStatsKey);
}

/*
 * Supplies each report caption in the current language. A fixed table pairs every text id with a
 * catalogue key and a built-in text. On first use, ReportText loads all built-ins into the
 * "TServiceReport" container of the language module. It then looks up the text's key there and
 * falls back to the built-in text when the catalogue gives an empty string. ReportTextKey exposes
 * the same keys so a language file can name them.
 */
#include "report/ReportTexts.h"

#include "support/LangDataModule.h"

#include <iterator>

namespace {

// One row of the lookup table: Key is the name used in the text catalogue, and BuiltIn is the text
// used when the catalogue has nothing.
struct TEntry {
    EReportText Text;
    const char* Key;
    const char* BuiltIn;
};

// Each id is meant to appear once. The first entry also serves as the fallback for an id the table
// does not list, so moving it changes what unknown ids produce.
const TEntry Entries[] = {
    {EReportText::Title, "report_title", "Отчёт об обслуживании"},
    {EReportText::Site, "report_site", "Объект"},
    {EReportText::Created, "report_created", "Дата и время"},
    {EReportText::Program, "report_program", "Версия программы"},
    {EReportText::Devices, "report_devices", "Устройства"},
    {EReportText::Elements, "report_elements", "Элементы и параметры"},
    {EReportText::Attention, "report_attention", "Требует внимания"},
    {EReportText::NothingToNote, "report_nothing", "Замечаний нет"},
    {EReportText::LostDuringRun, "report_lost_run", "Устройства, потерянные во время чтения"},
    {EReportText::LineQuality, "report_quality", "Качество линии"},
    {EReportText::ColPath, "report_col_path", "Путь"},
    {EReportText::ColAddress, "report_col_address", "Адрес"},
    {EReportText::ColType, "report_col_type", "Тип"},
    {EReportText::ColName, "report_col_name", "Наименование"},
    {EReportText::ColVersion, "report_col_version", "Версия ПО"},
    {EReportText::ColSubVersion, "report_col_sub", "Подверсия"},
    {EReportText::ColConfig, "report_col_config", "Версия конфигурации (текущая)"},
    {EReportText::ColConfigMin, "report_col_config_min", "Версия конфигурации (минимальная)"},
    {EReportText::ColMonitor, "report_col_monitor", "Версия монитора"},
    {EReportText::ColLost, "report_col_lost", "Потеряно"},
    {EReportText::ColElement, "report_col_element", "Элемент"},
    {EReportText::ColElementType, "report_col_element_type", "Тип элемента"},
    {EReportText::ColState, "report_col_state", "Состояние"},
    {EReportText::ColParam, "report_col_param", "Параметр"},
    {EReportText::ColValue, "report_col_value", "Значение"},
    {EReportText::ColKind, "report_col_kind", "Замечание"},
    {EReportText::ColObject, "report_col_object", "Объект"},
    {EReportText::ColDetail, "report_col_detail", "Подробности"},
    {EReportText::ColTime, "report_col_time", "Время"},
    {EReportText::ColFoundAgain, "report_col_found_again", "Найдено снова"},
    {EReportText::KindStateNotNormal, "report_kind_state", "Не в норме"},
    {EReportText::KindDusty, "report_kind_dusty", "Запылённость выше предела"},
    {EReportText::KindSensorFault, "report_kind_sensor", "Неисправность извещателя"},
    {EReportText::KindDeviceLost, "report_kind_lost", "Устройство потеряно"},
    {EReportText::KindLineQuality, "report_kind_quality", "Качество линии"},
    {EReportText::KindInLoader, "report_kind_loader", "Устройство в режиме загрузчика"},
    {EReportText::LostNow, "report_lost_now", "нет связи"},
    {EReportText::LostAndFound, "report_lost_found", "терялось, найдено снова"},
    {EReportText::InLoader, "report_loader", "в режиме загрузчика"},
    {EReportText::Yes, "report_yes", "да"},
    {EReportText::No, "report_no", "нет"},
    {EReportText::DustLimit, "report_dust_limit", "предел"},
    {EReportText::MenuItem, "report_menu", "Отчёт об обслуживании..."},
    {EReportText::QualityPolls, "report_q_polls", "Опросы"},
    {EReportText::QualityMisses, "report_q_misses", "Пропуски"},
    {EReportText::QualityCrcErrors, "report_q_crc", "Ошибки CRC"},
    {EReportText::QualityLatencyMean, "report_q_latency_mean", "Задержка средняя, мс"},
    {EReportText::QualityLatencyMax, "report_q_latency_max", "Задержка наибольшая, мс"},
    {EReportText::QualityLost, "report_q_lost", "Потерь связи"},
    {EReportText::QualityBusy, "report_q_busy", "Занятость линии, %"},
    {EReportText::QualityPollRate, "report_q_rate", "Опросов в секунду"},
    {EReportText::QualityNoCounters, "report_q_none", "счётчиков нет"},
    {EReportText::QualityMissRatio, "report_q_miss_ratio", "пропуски"},
    {EReportText::QualityCrcRatio, "report_q_crc_ratio", "ошибки CRC"},
    {EReportText::QualityLostTimes, "report_q_lost_times", "связь терялась, раз"},
    {EReportText::ChangesSince, "report_changes_since", "Изменения с"},
    {EReportText::CompareTitle, "report_compare_title", "Сравнение визитов"},
    {EReportText::NoChanges, "report_no_changes", "Изменений нет"},
    {EReportText::ColChange, "report_col_change", "Изменение"},
    {EReportText::ColWhat, "report_col_what", "Что"},
    {EReportText::ColBefore, "report_col_before", "Было"},
    {EReportText::ColNow, "report_col_now", "Стало"},
    {EReportText::ChangeDeviceRemoved, "report_ch_removed", "Устройство убрано"},
    {EReportText::ChangeDeviceAdded, "report_ch_added", "Устройство добавлено"},
    {EReportText::ChangeDeviceMoved, "report_ch_moved", "Устройство перенесено на другой адрес"},
    {EReportText::ChangeDeviceReplaced, "report_ch_replaced", "Устройство заменено"},
    {EReportText::ChangeFirmware, "report_ch_firmware", "Версия ПО изменилась"},
    {EReportText::ChangeConfiguration, "report_ch_config", "Версия конфигурации изменилась"},
    {EReportText::ChangeRow, "report_ch_row", "Значение изменилось"},
    {EReportText::ChangeFindingNew, "report_ch_finding_new", "Новое замечание"},
    {EReportText::ChangeFindingCleared, "report_ch_finding_cleared", "Замечание устранено"},
    {EReportText::ChangeFindingOpen, "report_ch_finding_open", "Замечание остаётся"},
    {EReportText::ChangeLineQuality, "report_ch_quality", "Качество линии изменилось"},
    {EReportText::MeasureMissPercent, "report_m_miss", "Пропуски, %"},
    {EReportText::MeasureCrcPercent, "report_m_crc", "Ошибки CRC, %"},
    {EReportText::CompareChooseOld, "report_compare_choose", "Снимок прошлого визита"},
    {EReportText::CompareNoSnapshots, "report_compare_none",
     "Снимков этого объекта нет: сначала составьте отчёт об обслуживании"},
    {EReportText::TrendTitle, "report_trend_title", "Значение по визитам"},
    {EReportText::TrendRow, "report_trend_row", "Параметр"},
    {EReportText::TrendSaveCsv, "report_trend_csv", "Сохранить CSV..."},
    {EReportText::SaveComparisonPdf, "report_compare_pdf", "Сохранить PDF..."},
};

// Scans the table from the top on every call and returns the first match. An id with no entry gets
// Entries[0], so its key and text are those of the title rather than an empty pointer.
const TEntry& EntryOf(EReportText text) {
    for (const TEntry& entry : Entries) {
        if (entry.Text == text) {
            return entry;
        }
    }
    return Entries[0];
}

} // namespace

// The pointer refers to a string literal in the table, so it stays valid for the life of the
// program.
const char* ReportTextKey(EReportText text) {
    return EntryOf(text).Key;
}

// Fetches the container from the language module singleton on each call, so later catalogue loads
// show up without restarting.
std::string ReportText(EReportText text) {
    TLangContainer& texts =
        TLangDataModule::GetInstance().MainLangDispatcher().Container(ReportContainerName);
    // The container is seeded with every built-in in one pass, guarded by its empty built-in set.
    // Seeding therefore happens once, as long as the container keeps what was set.
    if (texts.BuiltIn().Empty()) {
        for (const TEntry& entry : Entries) {
            texts.SetBuiltIn(LEK_String, entry.Key, entry.BuiltIn);
        }
    }
    const TEntry& entry = EntryOf(text);
    // A missing or empty translation yields an empty string, and the built-in text is used in its
    // place. A translation can therefore never blank out a caption.
    std::string found = texts.GetTextOrDefault(entry.Key);
    return found.empty() ? entry.BuiltIn : found;
}

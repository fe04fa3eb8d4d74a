#include "support/MainLangTexts.h"

#include "support/LangContainer.h"

#include <array>
#include <utility>

namespace {

constexpr std::pair<const char*, const char*> DialogCaptions[] = {
    {"Warning", "Warning"},
    {"Error", "Error"},
    {"Information", "Information"},
    {"Confirm", "Confirm"},
    {"Yes", "&Yes"},
    {"No", "&No"},
    {"OK", "OK"},
    {"Cancel", "Cancel"},
    {"Abort", "&Abort"},
    {"Retry", "&Retry"},
    {"Ignore", "&Ignore"},
    {"All", "&All"},
    {"No To All", "N&o to All"},
    {"Yes To All", "Yes to &All"},
    {"Help", "&Help"},
};

constexpr std::pair<const char*, const char*> Strings[] = {
    {"unknown_device", "Неизвестное устройство"},
    {"IDS_DEVICE_IN_LOAD_MODE", "прибор в режиме загрузчика"},
    {"local_computer", "Локальный компьютер"},
    {"element_link_lost", "связь потеряна"},
    {"element_type_3", "Шлейф"},
    {"element_type_8", "Считыватель"},
    {"element_type_9", "Реле"},
    {"element_type_30", "Адресат"},
    {"element_type_2045", "Определяется"},
    {"element_type_unknown", "Неизвестный элемент"},

    // Values a row shows instead of a reading.
    {"value_no_contact", "Нет контакта"},
    {"value_unsupported", "Не поддерживается"},
    {"value_unknown", "Неизвестно"},
    {"value_not_ready", "Требуется повторный запрос"},
    {"unknown_event", "Неизвестное событие"},
    {"unknown_state", "Неизвестное состояние"},

    // Events a hub data source raises itself: the hub's name or the device's follows.
    {"hub_link_lost", "связь потеряна!"},
    {"hub_link_back", "связь восстановлена!"},
    {"hub_device_lost", "потерян контакт с устройством ("},
    {"hub_device_back", "контакт с устройством восстановлен ("},
    {"hub_device_unknown", "неизвестное состояние ("},

    // Failures of the connection to a hub; the address or the request's id follows a text
    // that ends in a blank or "=".
    {"hub_connect_failed", "Не удалось подключиться к KT80-Hub "},
    {"hub_link_lost_requests", "Связь с хабом потеряна"},
    {"hub_no_answer", "Хаб не ответил на запрос"},
    {"hub_request_not_sent_1", "Нет связи с хабом, запрос Id="},
    {"hub_request_not_sent_2", " не отправлен"},
    {"hub_ping_lost", "Потеря связи"},
    {"hub_no_openssl", "openssl не найден"},

    // A hub certificate refused: why.
    {"hub_cert_not_time_valid", "Корневой сертификат неверен по времени."},
    {"hub_cert_revoked", "Корневой сертификат отозван."},
    {"hub_cert_bad_signature", "Неверна подпись корневого сертификата."},
    {"hub_cert_bad_usage", "Сертификат признан недопустимым для использования по назначению."},
    {"hub_cert_untrusted_root", "Корневой сертификат не является доверенным."},
    {"hub_cert_partial_chain", "Цепочка сертификатов неполна."},

    // Error answers of a hub: by their codes, the token refused, and the beginning of the
    // text of any other code (the request's id and the hub's message follow).
    {"hub_error_1", "Доступ запрещен"},
    {"hub_error_2", "Неверные значения аргументов"},
    {"hub_error_3", "Время жизни токена или соли истекло"},
    {"hub_error_4", "Не верное состояние"},
    {"hub_error_800", "Метод не реализован в текущей версии"},
    {"hub_error_801", "Нарушена последовательность вызовов"},
    {"hub_error_900", "Возникло исключение"},
    {"hub_error_901", "Неизвестный/неподдерживаемый протокол"},
    {"hub_error_902", "Неизвестный тип порта"},
    {"hub_error_903", "не используется на текущий момент."},
    {"hub_error_904", "Проблемы с внутренним хранилищем."},
    {"hub_error_905", "Отказ внутренних коммуникаций"},
    {"hub_error_1001", "Вызов произведён с некорректными параметрами"},
    {"hub_error_1103", "Устройство не поддерживает запрашиваемый метод"},
    {"hub_error_1104", "Устройство не вернуло ответ или вернуло ответ неверной длины."},
    {"hub_error_1105", "Устройство было потеряно - выполнение команды невозможно."},
    {"hub_error_1106", "Формат ответа некорректный или не соответствует ожидаемому."},
    {"hub_error_1200", "Неверный идентификатор объекта (не существует или дубликат)."},
    {"hub_error_1210", "Порт уже используется какой либо шиной."},
    {"hub_error_1211", "RS адрес уже занят."},
    {"hub_error_1212", "Проблемы с парсером событий"},
    {"hub_error_1213", "Событие не поддерживается системой."},
    {"hub_error_1214",
     "Выполнение команды/запроса/действия невозможно - система не готова обработать запрос."},
    {"hub_error_1215",
     "Выполнение команды/запроса/действия невозможно - данное действие не разрешено."},
    {"hub_error_1217", "Выполнение невозможно - недостаточно прав на выполнение операции."},
    {"hub_error_1218", "Выполнение невозможно - команда требует блокировки устройства."},
    {"hub_error_1219", "Выполнение невозможно - объект заблокирован другой сессией."},
    {"hub_error_1220",
     "Выполнение команды над объектом невозможно, так как один из дочерних объектов заблокирован."},
    {"hub_error_1221",
     "Выполнение команды над объектом невозможно, так как родительский объект заблокирован."},
    {"hub_error_1222", "Запись невозможна, конфигурация могла измениться.\r\nНеобходимо заново "
                       "прочитать конфигурацию."},
    {"hub_error_token", "Некорректный токен авторизации"},
    {"hub_error_request", "Ошибка при запросе Id="},

    // Line types and protocols, by their numbers.
    {"line_type_0", "Доступные линии"},
    {"line_type_1", "COM порт"},
    {"line_type_2", "Ethernet устройство"},
    {"protocol_0", "Velta"},
    {"protocol_1", "Velta ПРО"},
    {"protocol_2", "Velta 2"},

    {"param_acp", "АЦП"},
    {"param_acp_in", "АЦП входа"},
    {"param_acp_in_txt", "АЦП входа (текст)"},
    {"param_acp_out", "АЦП выхода"},
    {"param_airflow", "Уровень воздушного потока"},
    {"param_akb_vol", "Ёмкость батареи"},
    {"param_box_state", "Состояние корпуса"},
    {"param_cn_value", "Значение счетчика"},
    {"param_dstate", "Состояние извещателя"},
    {"param_dust", "Запылённость извещателя"},
    {"param_dust_dtct", "Запыленность извещателя"},
    {"param_etest_time", "Расчетное время тестирования"},
    {"param_icur_out", "Ток нагрузки выхода"},
    {"param_iout", "Iout"},
    {"param_mask", "Маска мигания"},
    {"param_ups_state", "State"},
    {"param_voltage", "Напряжение"},
    {"param_voltage_dpls_txt", "Напряжение в ДПЛС (текст)"},
    {"param_resist", "Сопротивление"},
    {"param_rtime", "Время работы в резерве"},
    {"param_serial", "Серийный №"},
    {"param_signal", "Уровень радиосигнала"},
    {"param_state", "Состояние"},
    {"param_state_in", "Состояние входа"},
    {"param_state_out", "Состояние выхода"},
    {"param_state_secure", "Состояние доступа"},
    {"param_temp", "Температура"},
    {"param_u_dpls", "Напряжение в ДПЛС"},
    {"param_uakk", "Uakk"},
    {"param_uin_1", "Напряжение на 1-ом вводе питания"},
    {"param_uin_2", "Напряжение на 2-ом вводе питания"},
    {"param_unce_interval", "Суммарный интервал недостоверности"},
    {"param_uout", "Uout"},
    {"param_urro", "Urro"},
    {"param_voltage_dpls", "Напряжение в ДПЛС"},
    {"param_voltage_power", "Напряжение питания"},

    // Generic element names; model names of detectors and modules come with the file.
    {"sensor_relay", "Реле"},
    {"sensor_lamp", "Лампа"},
    {"sensor_door", "Считыватель_двери"},
    {"sensor_resist_line", "Аналоговый шлейф"},
    {"sensor_voltage", "Питание"},
    {"sensor_voltage_1", "Питание №1"},
    {"sensor_box_state", "Состояние корпуса"},
    {"sensor_zone1", "Зона контроля ШС1"},
    {"sensor_ups_uakb", "Напряжение АКБ"},
    {"sensor_ups_iout", "Выходной ток"},
    {"sensor_ups_temp", "Температура"},
    {"sensor_disable", "Отключено"},
    {"sensor_new", "Неизвестное устройство"},
    {"sensor_unsupport", "Устройство не поддерживается"},
    {"sensor_service", "Служебное устройство"},

    {"ERRCON_10051", "#10051: Сеть отключена или недоступна!"},
    {"ERRCON_10053", "#10053: Время подключения истекло!"},
    {"ERRCON_10054", "#10054: Соединение было сброшено удаленным устройством!"},
    {"ERRCON_10061", "#10061: Соединение было отклонено удаленным устройством!"},
    {"ERRCON_11001_0", "#11001: Адрес устройства указан неверно!"},
    {"ERRCON_11001_1", "#11001: Адрес устройства или прокси-сервера указан неверно!"},
    {"ERRCON_502", "#502: Неправильный ответ от сервера!"},
    {"ERRCON_503", "#503: Сервис недоступен!"},

    {"start_file_not_found", "Файл %s не найден. Продолжение работы невозможно"},
    {"start_storage_damaged", "Файл хранилища повреждён."},
    {"ErrorMessage_01", "Файл настроек \"%s\" не найден!\r\n"
                        "Для корректной работы требуется перезапуск программы!"},
    {"ErrorMessage_02", "Файл настроек \"%s\" поврежден!\r\n"
                        "Для корректной работы требуется перезапуск программы!"},
    {"ErrorMessage_03", "Не найден файл справки [%s]"},
};

constexpr std::array<std::pair<const char*, const char*>, 16> SensorStates = {{
    {"esscFire", "Пожар"},
    {"esscReserved_1", "Зарезервировано на будущее"},
    {"esscReserved_2", "Зарезервировано на будущее"},
    {"esscNoLink_PU", "Нет связи с блоком обработки"},
    {"esscGeneralChangelFailed", "Общая неисправность канала"},
    {"esscInitResetFailed", "Сбой начального сброса"},
    {"esscAirFlowBreak", "Прерывание воздушного потока (обрыв трубопровода)"},
    {"esscAirFlowBlocked", "Блокировка воздушного потока (засорение трубопровода или "
                           "перекрытие заборных отверстий)"},
    {"esscFilterFailure", "Неисправность фильтра"},
    {"esscFanFailure", "Неисправность вентилятора"},
    {"esscSensorFailure", "Общая неисправность чувствительного элемента (детектора)"},
    {"esscSensorDusty", "Чувствительный элемент запылен"},
    {"esscSensorDirty", "Чувствительный элемент загрязнен"},
    {"esscChannelDeactive", "Канал деактивирован"},
    {"esscChannelIsolated", "Канал изолирован"},
    {"esscSensorLowVoltage", "Низкое напряжение питания извещателя"},
}};

// Patterns 1, 2 and the odd ones from 3 to 63; the even ones from 4 on are complements.
constexpr std::array<const char*, 33> MaskPatterns = {
    "11111111111111111111111111111111", // 1
    "00000000000000000000000000000000", // 2
    "11111111111111110000000000000000", // 3
    "11111111000000001111111100000000", // 5
    "11111111000000000000000000000000", // 7
    "11110000111100001111000011110000", // 9
    "11110000000000001111000000000000", // 11
    "11110000000000000000000000000000", // 13
    "11110000111100000000000000000000", // 15
    "11001100110011001100110011001100", // 17
    "11000000110000001100000011000000", // 19
    "11000000000000001100000000000000", // 21
    "11000000000000000000000000000000", // 23
    "11001100000000001100110000000000", // 25
    "11001100000000000000000000000000", // 27
    "11001100110000000000000000000000", // 29
    "11001100110011000000000000000000", // 31
    "11001100111111000000000000000000", // 33
    "10101010101010101010101010101010", // 35
    "10001000100010001000100010001000", // 37
    "10000000100000001000000010000000", // 39
    "10000000000000001000000000000000", // 41
    "10000000000000000000000000000000", // 43
    "10100000101000001010000010100000", // 45
    "10100000000000001010000000000000", // 47
    "10101010101010101010101010101010", // 49
    "10101000000000001010100000000000", // 51
    "10101000000000000000000000000000", // 53
    "10101010000000001010101000000000", // 55
    "10101010000000000000000000000000", // 57
    "10111111111111110000000000000000", // 59
    "10101111111111110000000000000000", // 61
    "10101011111111110000000000000000", // 63
};

} // namespace

std::string BlinkMaskPattern(int number) {
    if (number < 1 || number > 64) {
        return {};
    }
    if (number <= 2) {
        return MaskPatterns[static_cast<std::size_t>(number - 1)];
    }
    const int odd = number % 2 == 1 ? number : number - 1;
    std::string pattern = MaskPatterns[static_cast<std::size_t>((odd - 3) / 2 + 2)];
    if (number != odd) {
        for (char& c : pattern) {
            c = c == '1' ? '0' : '1';
        }
    }
    return pattern;
}

std::string BlinkMaskText(int number) {
    const std::string pattern = BlinkMaskPattern(number);
    if (pattern.empty()) {
        return {};
    }
    // Steady on, steady off (two blanks keep the positions aligned), blinking.
    std::string text = number == 1 ? "Включ.: " : number == 2 ? "Выкл.:  " : "Мигает: ";
    for (char c : pattern) {
        text += c == '1' ? "●" : "○";
    }
    return text;
}

std::string_view SensorStateCodeKey(int code) {
    if (code < 0 || code >= static_cast<int>(SensorStates.size())) {
        return {};
    }
    return SensorStates[static_cast<std::size_t>(code)].first;
}

void AddMainLangBuiltIns(TLangContainer& container) {
    for (const auto& [key, text] : DialogCaptions) {
        container.SetBuiltIn(LEK_DialogCaption, key, text);
    }
    for (const auto& [key, text] : Strings) {
        container.SetBuiltIn(LEK_String, key, text);
    }
    for (const auto& [key, text] : SensorStates) {
        container.SetBuiltIn(LEK_String, key, text);
    }
    for (int n = 1; n <= 64; ++n) {
        container.SetBuiltIn(LEK_String, "mask_" + std::to_string(n), BlinkMaskText(n));
    }
}

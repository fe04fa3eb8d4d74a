#include "ui/monitor/MonitorTexts.h"

#include "support/LangContainer.h"
#include "support/LangDispatcher.h"

TLangContainer& MonitorLang(TLangDispatcher& languages) {
    TLangContainer& lang = languages.Container(MonitorDockContainerName);
    if (!lang.BuiltIn().Empty()) {
        return lang;
    }
    lang.SetBuiltIn(LEK_Caption, MonitorDockContainerName, "Монитор линии");
    lang.SetBuiltIn(LEK_String, "LineLabel", "Линия:");
    lang.SetBuiltIn(LEK_String, "NoLines",
                    "Нет открытых линий на портах этого компьютера (линии концентраторов не "
                    "наблюдаются)");
    lang.SetBuiltIn(LEK_Caption, "Pause", "Пауза");
    lang.SetBuiltIn(LEK_Hint, "Pause",
                    "Кадры, пришедшие во время паузы, не показываются, а только считаются");
    lang.SetBuiltIn(LEK_String, "AddressLabel", "Адрес:");
    lang.SetBuiltIn(LEK_Hint, "Address",
                    "Показывать кадры только этого адреса; пусто — все адреса");
    lang.SetBuiltIn(LEK_Caption, "Copy", "Копировать");
    lang.SetBuiltIn(LEK_Hint, "Copy", "Копировать выделенные строки в буфер обмена");
    lang.SetBuiltIn(LEK_Caption, "Clear", "Очистить");
    lang.SetBuiltIn(LEK_String, "ColumnTime", "Время");
    lang.SetBuiltIn(LEK_String, "ColumnDir", "Направление");
    lang.SetBuiltIn(LEK_String, "ColumnAddress", "Адрес");
    lang.SetBuiltIn(LEK_String, "ColumnCommand", "Команда");
    lang.SetBuiltIn(LEK_String, "ColumnData", "Данные");
    lang.SetBuiltIn(LEK_String, "ColumnCrc", "CRC");
    lang.SetBuiltIn(LEK_String, "ColumnLatency", "Задержка, мкс");
    lang.SetBuiltIn(LEK_String, "Scrambled", "зашифрован");
    lang.SetBuiltIn(LEK_String, "Short", "короткий");
    lang.SetBuiltIn(LEK_String, "CrcOk", "верна");
    lang.SetBuiltIn(LEK_String, "CrcBad", "ошибка");
    lang.SetBuiltIn(LEK_String, "TablePaused", "Прокрутка остановлена, новых кадров: %1");
    lang.SetBuiltIn(
        LEK_Hint, "TablePaused",
        "Нажмите здесь или прокрутите таблицу до конца, чтобы снова видеть новые кадры");
    lang.SetBuiltIn(LEK_String, "Counts", "Кадров: %1, пропущено на паузе: %2, потеряно: %3");
    return lang;
}

/*
 * Supplies the monitor window's built-in texts to its language container.
 */
#include "ui/monitor/MonitorTexts.h"

#include "support/BuiltInTexts.h"

namespace {

// Each entry is a kind, a key and a text, and one key may have several kinds: Pause has both a
// caption and a hint. The %1 to %3 markers are filled by QString::arg in the order the dock passes
// its values.
const TBuiltInText BuiltIns[] = {
    {LEK_Caption, MonitorDockContainerName, "Монитор линии"},
    {LEK_String, "LineLabel", "Линия:"},
    {LEK_String, "NoLines",
     "Нет открытых линий на портах этого компьютера (линии концентраторов не наблюдаются)"},
    {LEK_Caption, "Pause", "Пауза"},
    {LEK_Hint, "Pause", "Кадры, пришедшие во время паузы, не показываются, а только считаются"},
    {LEK_String, "AddressLabel", "Адрес:"},
    {LEK_Hint, "Address", "Показывать кадры только этого адреса; пусто — все адреса"},
    {LEK_Caption, "Copy", "Копировать"},
    {LEK_Hint, "Copy", "Копировать выделенные строки в буфер обмена"},
    {LEK_Caption, "Clear", "Очистить"},
    {LEK_String, "ColumnTime", "Время"},
    {LEK_String, "ColumnDir", "Направление"},
    {LEK_String, "ColumnAddress", "Адрес"},
    {LEK_String, "ColumnCommand", "Команда"},
    {LEK_String, "ColumnData", "Данные"},
    {LEK_String, "ColumnCrc", "CRC"},
    {LEK_String, "ColumnLatency", "Задержка, мкс"},
    {LEK_String, "Scrambled", "зашифрован"},
    {LEK_String, "Short", "короткий"},
    {LEK_String, "CrcOk", "верна"},
    {LEK_String, "CrcBad", "ошибка"},
    {LEK_String, "TablePaused", "Прокрутка остановлена, новых кадров: %1"},
    {LEK_Hint, "TablePaused",
     "Нажмите здесь или прокрутите таблицу до конца, чтобы снова видеть новые кадры"},
    {LEK_String, "Counts", "Кадров: %1, пропущено на паузе: %2, потеряно: %3"},
};

} // namespace

// The dock keeps the returned reference for its whole life.
TLangContainer& MonitorLang(TLangDispatcher& languages) {
    return ContainerWithBuiltIns(languages, MonitorDockContainerName, BuiltIns);
}

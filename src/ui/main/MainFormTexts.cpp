/*
 * Gives the main window's built-in Russian texts to the text catalogue. Each entry is a kind
 * (caption, hint, other string or string), a key and its text. Keys are mostly control names, plus
 * the column headers and named messages. MainFormLang passes the whole table, under the container
 * name from the header, to ContainerWithBuiltIns, so the catalogue can fall back on these texts.
 * Callers fill the placeholders in the message texts at run time.
 */
#include "ui/main/MainFormTexts.h"

#include "support/BuiltInTexts.h"

namespace {

// The table sits in an unnamed namespace, so only MainFormLang below reaches it. A key is unique
// only together with its kind. "refresh", "miDevInfo", "miServiceReport", "miCompareVisits",
// "MMenuParams", "IsColor", "PopupUpdateSelected" and "EventListPaused" each carry two texts, a
// caption or string plus a hint. Two placeholder styles are mixed. "EventListPaused" and
// "ReportReading" use %1 and %2, while "ReportSaved", "ReportNotSaved", "CannotOpen",
// "ManualNoViewer" and "AboutText" use %s, so a caller must fill each text in its own style. The
// three column headers are the only LEK_OtherString entries.
const TBuiltInText BuiltIns[] = {
    {LEK_Caption, "TMainForm", "Состояние шлейфов приборов:"},
    {LEK_Hint, "btnSearch", "Произвести поиск подключенных устройств (Ctrl+F)"},
    {LEK_Hint, "bbDeviceInfo", "Информация по устройствам (Shift+Ctrl+I)"},
    {LEK_Caption, "refresh", "Считать"},
    {LEK_Hint, "refresh", "Считать текущие параметры ШС"},
    {LEK_Hint, "CheckAll", "Отметить все шлейфы."},
    {LEK_Hint, "UncheckedAll", "Снять отметку со всех шлейфов."},
    {LEK_Hint, "CheckInvert", "Инвертировать отметку."},
    {LEK_Hint, "PeriodUpdateButton", "Опрос устройств через заданные интервалы времени."},
    {LEK_Hint, "period", "Период обновления состояния приборов в секундах."},
    {LEK_OtherString, "TVout.Columns[0]", "Шлейфы"},
    {LEK_OtherString, "TVout.Columns[1]", "Параметры"},
    {LEK_OtherString, "TVout.Columns[2]", "Значения"},
    {LEK_Caption, "MMenuFile", "Файл"},
    {LEK_Caption, "mnusearch", "Поиск устройств"},
    {LEK_Caption, "miDevInfo", "Информация по устройствам"},
    {LEK_Hint, "miDevInfo", "Информация по устройствам"},
    {LEK_Caption, "miServiceReport", "Отчёт об обслуживании..."},
    {LEK_Hint, "miServiceReport",
     "Считать все элементы показанных приборов и сохранить отчёт об обслуживании (PDF или CSV)"},
    {LEK_Caption, "miCompareVisits", "Сравнить с прошлым визитом..."},
    {LEK_Hint, "miCompareVisits",
     "Показать, что изменилось на объекте показанных приборов между визитами, и значения по "
     "визитам"},
    {LEK_Caption, "MMenuExit", "Выход"},
    {LEK_Caption, "MMenuSelect", "Выделение"},
    {LEK_Caption, "MMenuCheckAll", "Отметить все"},
    {LEK_Caption, "MMenuUnCheckAll", "Снять отметку со всего"},
    {LEK_Caption, "MMenuCheckInvert", "Инвертировать отметки"},
    {LEK_Caption, "MMenuParams", "Параметры"},
    {LEK_Hint, "MMenuParams",
     "Если данный флаг отмечен - то при каждом считывании информации с шлейфа будет запрашиватся "
     "тип устройства находящегося на шлейфе."},
    {LEK_Caption, "IsUpdateType", "Обновлять тип устройств"},
    {LEK_Caption, "IsColor", "Цвет"},
    {LEK_Hint, "IsColor",
     "Если данный флаг отмечен - то в полях состояния, текст будут выделен цветом самого "
     "приоритетного состояния."},
    {LEK_Caption, "nnView", "Вид"},
    {LEK_Caption, "mmSaveWindowState", "Сохранять изменения окон"},
    {LEK_Caption, "nnDefault", "Вернуть исходные значения окон"},
    {LEK_Caption, "mmSaveLastLineParams", "Сохранять выбор линии"},
    {LEK_Caption, "nnAutoLoad", "Загружать последние настройки"},
    {LEK_Caption, "mmWordWrap", "Переносить слова"},
    {LEK_Caption, "mnuLanguage", "Язык"},
    {LEK_Caption, "N1", "Справка"},
    {LEK_Caption, "NHelp_instruction", "Руководство пользователя"},
    {LEK_Caption, "NAbout", "О программе"},
    {LEK_Caption, "PopupCheckSelected", "Отметить выделенные"},
    {LEK_Caption, "PopupUnCheckSelected", "Снять отметку с выделенных"},
    {LEK_Caption, "PopupCheckAll", "Отметить все"},
    {LEK_Caption, "PopupUnCheckAll", "Снять отметку со всего"},
    {LEK_Caption, "PopupCheckInvert", "Инвертировать отметки"},
    {LEK_Caption, "PopupExpandAll", "Развернуть все элементы"},
    {LEK_Caption, "PopupCollapsAll", "Свернуть все элементы"},
    {LEK_Caption, "PopupUpdateSelected", "Обновить выделенные"},
    {LEK_Hint, "PopupUpdateSelected",
     "Будет обновлено состояние всех отмеченных параметров. Значение параметра \"запрашивать тип "
     "устройств\" игнорируется. "},
    {LEK_Caption, "PopupIsUpdateType", "Обновлять тип устройств"},
    {LEK_String, "EventListPaused", "Прокрутка остановлена, новых событий: %1"},
    {LEK_Hint, "EventListPaused",
     "Нажмите здесь или прокрутите список до конца, чтобы снова видеть новые события"},
    {LEK_String, "EmptyHint",
     "Шлейфы не выбраны.\n\nОткройте «Файл → Поиск устройств» (Ctrl+F). Там добавьте линию: "
     "«COM-линии» → «Добавить» (или меню «Устройства и линии»), дождитесь поиска, отметьте "
     "зоны и нажмите «Выбрать отмеченные устройства»."},
    {LEK_String, "ReportReading", "Чтение устройств для отчёта: %1 из %2 элементов"},
    {LEK_String, "ReportWriting", "Запись отчёта..."},
    {LEK_String, "ReportCancel", "Отмена"},
    {LEK_String, "ReportSaved", "Отчёт сохранён:\n%s"},
    {LEK_String, "ReportNotSaved", "Отчёт не сохранён:\n%s"},
    {LEK_String, "OpenFile", "Открыть файл"},
    {LEK_String, "OpenFolder", "Открыть папку"},
    {LEK_String, "CannotOpen",
     "Не удалось открыть [%s]: в системе нет программы для этого. Откройте его вручную."},
    {LEK_String, "ManualNoViewer",
     "Руководство пользователя не открылось: в системе нет программы для просмотра PDF.\n"
     "Руководство находится здесь:\n%s"},
    {LEK_String, "AboutText",
     "Zonari — сервисная программа адресных систем охранно-пожарной сигнализации.\r\nВерсия %s"},
};

} // namespace

// Returns the reference that ContainerWithBuiltIns gives for MainFormContainerName with this
// table. Whatever that call does with keys already present in `languages` decides which text wins.
TLangContainer& MainFormLang(TLangDispatcher& languages) {
    // The container name is the header's constant, "TMainForm", which is also the key of the
    // window caption entry in the table.
    return ContainerWithBuiltIns(languages, MainFormContainerName, BuiltIns);
}

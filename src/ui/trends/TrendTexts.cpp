/*
 * Lists the trend pane's built-in Russian texts by kind and key. TrendLang passes them to
 * ContainerWithBuiltIns under the pane's container name and returns that container.
 */
#include "ui/trends/TrendTexts.h"

#include "support/BuiltInTexts.h"

namespace {

const TBuiltInText BuiltIns[] = {
    {LEK_Caption, TrendDockContainerName, "Тренды"},
    {LEK_Caption, "ExportCsv", "Экспорт в CSV…"},
    {LEK_Hint, "ExportCsv", "Записать все сохранённые значения в файл CSV"},
    {LEK_String, "TimeColumn", "Время"},
    {LEK_String, "CsvFilter", "Файлы CSV (*.csv)"},
    {LEK_String, "NoRows",
     "Выделите в таблице строки с числовыми значениями и включите периодический опрос."},
    {LEK_String, "WriteError", "Не удалось записать файл %s"},
};

} // namespace

TLangContainer& TrendLang(TLangDispatcher& languages) {
    return ContainerWithBuiltIns(languages, TrendDockContainerName, BuiltIns);
}

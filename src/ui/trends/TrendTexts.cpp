#include "ui/trends/TrendTexts.h"

#include "support/LangContainer.h"
#include "support/LangDispatcher.h"

TLangContainer& TrendLang(TLangDispatcher& languages) {
    TLangContainer& lang = languages.Container(TrendDockContainerName);
    if (!lang.BuiltIn().Empty()) {
        return lang;
    }
    lang.SetBuiltIn(LEK_Caption, TrendDockContainerName, "Тренды");
    lang.SetBuiltIn(LEK_Caption, "ExportCsv", "Экспорт в CSV…");
    lang.SetBuiltIn(LEK_Hint, "ExportCsv", "Записать все сохранённые значения в файл CSV");
    lang.SetBuiltIn(LEK_String, "TimeColumn", "Время");
    lang.SetBuiltIn(LEK_String, "CsvFilter", "Файлы CSV (*.csv)");
    lang.SetBuiltIn(LEK_String, "NoRows",
                    "Выделите в таблице строки с числовыми значениями и включите периодический "
                    "опрос.");
    lang.SetBuiltIn(LEK_String, "WriteError", "Не удалось записать файл %s");
    return lang;
}

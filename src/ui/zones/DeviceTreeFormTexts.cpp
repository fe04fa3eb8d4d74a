/*
 * Holds the built-in Russian texts of the zone selection window's container and passes them, with
 * the container name, to ContainerWithBuiltIns. Captions are keyed by control or action name;
 * messages and the open dialog's filter are keyed by their own names.
 */
#include "ui/zones/DeviceTreeFormTexts.h"

#include "support/BuiltInTexts.h"

namespace {

// Each entry is kind, key and text; different keys may share a text, such as acCOM_Add and
// acHUB_Add. IDS_IS_NOT_HUB holds two "%s", which AdapterErrorText fills in order: first the error
// text, then the hub type name. IDS_SHL_ADDR_COUNT and IDS_SHL_TYPE carry "%d" placeholders for
// numbers. The filter uses the "Name|*.ext" form that DialogFileFilter turns into Qt's form.
const TBuiltInText BuiltIns[] = {
    {LEK_Caption, "TDeviceTreeForm", "Выбор зон"},
    {LEK_Caption, "btnDeviceAdd", "Устройства KT80-HUB"},
    {LEK_Caption, "btnLines", "COM-линии"},
    {LEK_Caption, "btnAddSelected", "Выбрать отмеченные устройства"},
    {LEK_Caption, "btnCancel", "Отмена"},
    {LEK_Caption, "N1", "Файл"},
    {LEK_Caption, "NSaveConfig", "Сохранить текущую конфигурацию"},
    {LEK_Caption, "NLoadConfig", "Загрузить конфигурацию"},
    {LEK_Caption, "N4", "Устройства и линии"},
    {LEK_Caption, "mmComLine", "COM-линии"},
    {LEK_Caption, "mmHUBKT80", "KT80-HUB"},
    {LEK_Caption, "acCOM_Add", "Добавить"},
    {LEK_Caption, "acHUB_Add", "Добавить"},
    {LEK_Caption, "acCOM_Edit", "Редактировать"},
    {LEK_Caption, "acHUB_Edit", "Редактировать"},
    {LEK_Caption, "acCOM_Del", "Удалить"},
    {LEK_Caption, "acHUB_Del", "Удалить"},
    {LEK_Caption, "mmAddAdp", "Добавить"},
    {LEK_Caption, "mmLineEdit", "Редактировать"},
    {LEK_Caption, "mmLineDel", "Удалить"},
    {LEK_Caption, "NExpanded", "Развернуть все"},
    {LEK_Caption, "NCollapse", "Свернуть все"},
    {LEK_OtherString, "OpenDialog1.Filter", "Файл сохранённой конфигурации|*.json"},
    {LEK_String, "IDS_IS_NOT_HUB", "Устройство по адресу [%s] не является \"%s\"!"},
    {LEK_String, "IDS_CONN_HINT",
     "Проверьте, что опросчик включён и доступен по сети, а его адрес и порт указаны верно "
     "(«Устройства и линии» → «KT80-HUB» → «Редактировать»)."},
    {LEK_String, "IDS_LOOP_STATE", "опрос состояний..."},
    {LEK_String, "IDS_SHL_ADDR_COUNT", "(адрес %d из %d)"},
    {LEK_String, "IDS_SHL_TYPE", "тип шлейфа %d"},
    {LEK_String, "MSG_CONF_SAVE_ERR", "Не удалось сохранить конфигурацию."},
    {LEK_String, "MSG_FILE_EXISTS", "Файл \"%s\" уже существует. Хотите перезаписать?"},
    {LEK_String, "MSG_LINELOAD_ERR",
     "Загрузка завершилась с ошибками. Не все линии были добавлены."},
};

} // namespace

// The container name passed here matches the one the header exports, so other code that looks the
// container up by name finds the same texts.
TLangContainer& DeviceTreeFormLang(TLangDispatcher& languages) {
    return ContainerWithBuiltIns(languages, DeviceTreeFormContainerName, BuiltIns);
}

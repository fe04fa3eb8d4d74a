/*
 * Supplies the built-in texts of the line dialog and the delete dialog, and registers each table
 * with a language container. Captions are keyed by form or control name, and messages and hints by
 * catalogue key. The models refer only to these keys, such as the err_, hint_ and IDS_ keys. A key
 * renamed here must also be renamed where a model returns it.
 */
#include "ui/linedialogs/LineDialogTexts.h"

#include "support/BuiltInTexts.h"
#include "ui/linedialogs/LineDialogModel.h"

namespace {

// The string entries cover the keys that TLineDialogModel returns from Validate, Accept and its
// hint methods. Others, such as EditCaption, EditedLine and the note_ entries, are never returned
// by the model.
const TBuiltInText LineDialogBuiltIns[] = {
    {LEK_Caption, "TfrmLineDialog", "Добавление линии"},
    {LEK_Caption, "lbDevice", "Устройство:"},
    {LEK_Caption, "lbLineType", "Тип линии:"},
    {LEK_Caption, "lbLineAddress", "Адрес линии:"},
    {LEK_Caption, "lbLineProtocol", "Протокол:"},
    {LEK_Caption, "lbLineBaudrate", "Скорость порта:"},
    {LEK_Caption, "cbReadEvents", "Вычитывать события из приборов"},
    {LEK_Caption, "btnOk", "OK"},
    {LEK_Caption, "btnCancel", "Cancel"},
    {LEK_String, "err_addLine", "Не удалось добавить линию с заданными параметрами."},
    {LEK_String, "err_addPresetLine",
     "Линию уже заняли. Список линий обновлён, выберите подходящую линию."},
    {LEK_String, "err_badAddress", "Неверно указан адрес линии."},
    {LEK_String, "err_badLineType",
     "Неверно указан тип линии. Если ошибка повторится свяжитесь с разработчиками."},
    {LEK_String, "err_NoFreePresetLine",
     "На опросчике нет свободных предустановленных линий которые можно добавить"},
    {LEK_String, "textHint_changeLineParams", "Укажите параметры линии"},
    {LEK_String, "EditCaption", "Редактирование линии"},
    {LEK_String, "EditedLine", "Редактируемая линия"},
    {LEK_String, "DefaultBaudRate", DefaultBaudRateText},
    {LEK_String, "hint_LineType",
     "\"Доступные линии\" - список свободных портов.\r\n\"COM порты\"  - добавление порта по "
     "заданному номеру.\r\n\"Ethernet\" - добавление сетевого устройства."},
    {LEK_String, "hint_selectPresetLine",
     "В списке представлены доступные в системе порты.\r\nДобавление линии из данного списка "
     "почти всегда будет успешным."},
    {LEK_String, "hint_selectComPortNumber",
     "Вы можете указать номер COM порта, к которому подключены приборы.\r\nЕсли вы укажете "
     "неверный номер или порт, который уже занят - \r\nдобавление линие будет неудачным."},
    {LEK_String, "hint_selectEthernetAddress",
     "Задайте адрес Ethernet устройства в формате ip:port.\r\nПоддерживаются преобразователи "
     "протоколов KT50-Ethernet."},
    {LEK_String, "hint_protocolNames",
     "Velta - устройства подключены к COM порту или Ethernet устройству\r\nбез пульта, или "
     "пульт находится в режимах: программирование, ПИ\\Резерв\r\nVelta ПРО - устройства "
     "подключены к COM порту или Ethernet устройству\r\nчерез пульт, работающий в режиме "
     "компьютер."},
    {LEK_String, "hint_lineBaudRate",
     "Выберите скорость работы с устройствами. \r\nНе меняйте это значение если не уверены."},
    {LEK_String, "hint_ReadEventSafe", "Включение или отключение чтения событий с линии."},
    {LEK_String, "hint_ReadEvent",
     "Вы можете включить чтение событий для данной линии,\r\nпрочитанные события удалятся с "
     "приборов и не попадут в АРМ.\r\nВНИМАНИЕ!\r\nОтключение чтения событий в протоколе "
     "VeltaПро\r\nработает на пультах начиная с версии 3.13 и 4.13."},
    {LEK_String, "hint_ReadEventWarning",
     "Вы включили чтение событий. Прочитанные события \r\nне попадут в АРМ. Это может привести "
     "к потере тревог\r\nи некорректной работе УРВ."},
    {LEK_String, "note_ReadEventsOff",
     "События не читаются: тревоги и неисправности приборов этой линии не появятся в списке "
     "событий и в журнале. Отметьте флажок, чтобы их видеть."},
    {LEK_String, "note_ReadEventsOn",
     "Прочитанные события удаляются из приборов и не попадут в АРМ, если он обслуживает эту "
     "линию."},
    {LEK_String, "hint_ReadEventOnlyRead",
     "Для данного подключения события приборов не могут быть сохранены.\r\nРабота в данном "
     "режиме не рекомендуется для системы управляемой АРМ.\r\nБудут потеряны все события и "
     "тревоги, произошедшие за время работы."},
};

// The delete dialog's table. IDS_LINE_DEL and IDS_HUB_DEL are the keys returned by
// TDeleteLineModel::QuestionKey.
const TBuiltInText DeleteLineBuiltIns[] = {
    {LEK_Caption, "TfrmDeleteLine", "Удаление линий"},
    {LEK_Caption, "lbDevice", "Устройство:"},
    {LEK_Caption, "lbLineType", "Линии:"},
    {LEK_Caption, "btnOk", "OK"},
    {LEK_Caption, "btnCancel", "Отмена"},
    {LEK_String, "IDS_LINE_DEL", "Вы действительно хотите удалить выбранные линии?"},
    {LEK_String, "IDS_HUB_DEL", "Вы действительно хотите удалить выбранные опросчики?"},
    {LEK_String, "IDS_HUB_LIST", "Список опросчиков"},
    {LEK_String, "IDS_HUBDEL_CAPS", "Удаление опросчиков"},
};

} // namespace

// Both functions fetch their container by name through ContainerWithBuiltIns and pass the matching
// built-in table.
TLangContainer& LineDialogLang(TLangDispatcher& languages) {
    return ContainerWithBuiltIns(languages, LineDialogContainerName, LineDialogBuiltIns);
}

TLangContainer& DeleteLineLang(TLangDispatcher& languages) {
    return ContainerWithBuiltIns(languages, DeleteLineContainerName, DeleteLineBuiltIns);
}

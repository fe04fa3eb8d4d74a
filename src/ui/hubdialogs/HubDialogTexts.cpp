/*
 * Holds the built-in Russian texts of two catalogue containers, one for the hub dialog and one for
 * the proxy dialog, and hands each table to ContainerWithBuiltIns for its container name. Each
 * entry pairs a kind with a key and a text. Caption keys match the object names that the dialogs
 * give their windows and widgets. String texts with "%s" are later filled in by FillPlaceholders.
 */
#include "ui/hubdialogs/HubDialogTexts.h"

#include "support/BuiltInTexts.h"

namespace {

// Hub dialog table. The IDS_ strings feed HubTestMessage, HubTrustQuestion and the dialog's own
// messages; "%s" marks where an error text, host or hub type name goes, in order.
const TBuiltInText HubDialogBuiltIns[] = {
    {LEK_Caption, "TfrmAddAdapter", "Добавление опросчика"},
    {LEK_Caption, "lbSelectPoller", "Тип опросчика"},
    {LEK_Caption, "lbSelectHost", "Хост"},
    {LEK_Caption, "lbSelectPort", "Порт"},
    {LEK_Caption, "lbSelectLogin", "Логин"},
    {LEK_Caption, "lbSelectPasswd", "Пароль"},
    {LEK_Caption, "cbSSL", "SSL"},
    {LEK_Caption, "btnProxy", "Настройки прокси"},
    {LEK_Caption, "btnOK", "OK"},
    {LEK_OtherString, "Host.TextHint", "Хост или IP добавляемого устройства"},
    {LEK_OtherString, "Login.TextHint", "Логин оператора"},
    {LEK_OtherString, "Passwd.TextHint", "Пароль оператора"},
    {LEK_String, "IDS_ADDHUB_CAPS", "Редактирование опросчика"},
    {LEK_String, "IDS_HOSTISNULL", "Хост не указан!"},
    {LEK_String, "IDS_HUB_EXIST", "Опросчик \"%s\" уже добавлен!"},
    {LEK_String, "IDS_LOGINERR", "Логин или пароль оператара указаны неверно!"},
    {LEK_String, "IDS_CONNCTERR", "Ошибка подключения к устройству:\r\n%s"},
    {LEK_String, "IDS_RPCERR", "Ошибка RPC-обмена:\r\n%s"},
    {LEK_String, "IDS_SSLERR", "Ошибка SSL:\r\n%s"},
    {LEK_String, "IDS_UNKNOWNERR", "Неизвестная ошибка:\r\n%s"},
    {LEK_String, "IDS_IS_NOT_HUB", "Устройство по адресу [%s] не является \"%s\"!"},
    // Texts of our own: the catalogue of old had none for these.
    {LEK_String, "IDS_PROXY_AUTH", "Прокси-сервер отклонил имя пользователя или пароль."},
    {LEK_String, "IDS_SSLCERTERR",
     "Сертификат опросчика не является доверенным.\r\nДоверять этому сертификату для данного "
     "хоста и порта?"},
    {LEK_String, "IDS_SSLCERTCHANGED",
     "Сертификат опросчика изменился: для этого хоста и порта ранее был принят другой "
     "сертификат. Так бывает после замены опросчика или его сертификата, но так выглядит и "
     "подмена. Если опросчик не меняли, ответьте «Нет» и выясните причину.\r\nДоверять новому "
     "сертификату для данного хоста и порта?"},
    {LEK_String, "IDS_CERT_SUBJECT", "Кому выдан:"},
    {LEK_String, "IDS_CERT_ISSUER", "Кем выдан:"},
    {LEK_String, "IDS_CERT_VALID_FROM", "Действителен с:"},
    {LEK_String, "IDS_CERT_VALID_TO", "Действителен по:"},
    {LEK_String, "IDS_CERT_MD5", "Отпечаток MD5:"},
    {LEK_String, "IDS_CERT_SHA256", "Отпечаток SHA-256:"},
};

// Proxy dialog table. It reuses some hub dialog keys such as "lbSelectHost" with different texts;
// they do not clash because the two tables belong to separate containers.
const TBuiltInText ProxyDialogBuiltIns[] = {
    {LEK_Caption, "TfrmProxy", "Настройка прокси"},
    {LEK_Caption, "Used", "Использовать прокси"},
    {LEK_Caption, "lbSelectHost", "Адрес"},
    {LEK_Caption, "lbSelectPort", "Порт"},
    {LEK_Caption, "lbSelectLogin", "Имя пользователя"},
    {LEK_Caption, "lbSelectPasswd", "Пароль"},
    {LEK_Caption, "BitBtn1", "OK"},
    {LEK_OtherString, "Host.TextHint", "Адрес прокси сервера"},
    {LEK_OtherString, "Login.TextHint", "Имя пользователя"},
    {LEK_OtherString, "Passwd.TextHint", "Пароль"},
};

} // namespace

// Returns the container named HubDialogContainerName, passing it this file's hub table; the hub
// dialog and HubTrustQuestion read their texts from it.
TLangContainer& HubDialogLang(TLangDispatcher& languages) {
    return ContainerWithBuiltIns(languages, HubDialogContainerName, HubDialogBuiltIns);
}

// Same as HubDialogLang, but for the proxy dialog's container and table.
TLangContainer& ProxyDialogLang(TLangDispatcher& languages) {
    return ContainerWithBuiltIns(languages, ProxyDialogContainerName, ProxyDialogBuiltIns);
}

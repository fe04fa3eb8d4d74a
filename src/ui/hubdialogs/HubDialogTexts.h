#pragma once
// The built-in (Russian) texts of the hub dialog's catalogue container "TfrmAddAdapter" and
// of the proxy dialog's "TfrmProxy".

class TLangContainer;
class TLangDispatcher;

inline constexpr const char* HubDialogContainerName = "TfrmAddAdapter";
inline constexpr const char* ProxyDialogContainerName = "TfrmProxy";

// The window's container of `languages`, with its built-in texts.
TLangContainer& HubDialogLang(TLangDispatcher& languages);
TLangContainer& ProxyDialogLang(TLangDispatcher& languages);

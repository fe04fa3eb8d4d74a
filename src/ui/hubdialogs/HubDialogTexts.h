#pragma once
// The built-in (Russian) texts of the hub dialog's catalogue container "TfrmAddAdapter" and
// of the proxy dialog's "TfrmProxy".

class TLangContainer;

inline constexpr const char* HubDialogContainerName = "TfrmAddAdapter";
inline constexpr const char* ProxyDialogContainerName = "TfrmProxy";

void AddHubDialogBuiltIns(TLangContainer& container);
void AddProxyDialogBuiltIns(TLangContainer& container);

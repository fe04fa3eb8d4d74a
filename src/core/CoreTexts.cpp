#include "core/CoreTexts.h"

#include "support/LangDataModule.h"

std::string DeviceInLoadModeText() {
    return TLangDataModule::GetInstance().GetTextOrDefault("IDS_DEVICE_IN_LOAD_MODE");
}

std::string ElementLinkLostText() {
    return TLangDataModule::GetInstance().GetTextOrDefault("element_link_lost");
}

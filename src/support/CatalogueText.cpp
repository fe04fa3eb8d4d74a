#include "support/CatalogueText.h"

#include "support/LangDataModule.h"

TCatalogueText TCatalogueText::Key(std::string key) {
    TCatalogueText text(std::move(key));
    text.FKind = CT_Key;
    return text;
}

TCatalogueText TCatalogueText::DeviceType(int type) {
    TCatalogueText text;
    text.FKind = CT_DeviceType;
    text.FType = type;
    return text;
}

TCatalogueText TCatalogueText::ElementType(std::int16_t type) {
    TCatalogueText text;
    text.FKind = CT_ElementType;
    text.FType = type;
    return text;
}

std::string TCatalogueText::Text() const {
    switch (FKind) {
    case CT_Key:
        return TLangDataModule::GetInstance().GetTextOrDefault(FText);
    case CT_DeviceType:
        return TLangDataModule::GetInstance().GetDeviceNameByType(FType);
    case CT_ElementType:
        return TLangDataModule::GetInstance().ElementTypeToString(static_cast<std::int16_t>(FType));
    default:
        return FText;
    }
}

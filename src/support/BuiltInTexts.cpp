#include "support/BuiltInTexts.h"

#include "support/LangContainer.h"
#include "support/LangDispatcher.h"

void AddBuiltIns(TLangContainer& container, std::span<const TBuiltInText> texts) {
    for (const TBuiltInText& text : texts) {
        container.SetBuiltIn(text.Kind, text.Key, text.Text);
    }
}

TLangContainer& ContainerWithBuiltIns(TLangDispatcher& languages, const std::string& name,
                                      std::span<const TBuiltInText> texts) {
    TLangContainer& container = languages.Container(name);
    if (container.BuiltIn().Empty()) {
        AddBuiltIns(container, texts);
    }
    return container;
}

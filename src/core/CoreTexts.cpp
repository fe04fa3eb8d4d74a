#include "core/CoreTexts.h"

#include <utility>

namespace {

TCoreTextLookup& Lookup() {
    static TCoreTextLookup lookup;
    return lookup;
}

} // namespace

void SetCoreTextLookup(TCoreTextLookup lookup) {
    Lookup() = std::move(lookup);
}

std::string CoreText(const std::string& key, const std::string& builtIn) {
    const TCoreTextLookup& lookup = Lookup();
    return lookup ? lookup(key, builtIn) : builtIn;
}

std::string DeviceInLoadModeText() {
    return CoreText("IDS_DEVICE_IN_LOAD_MODE", "прибор в режиме загрузчика");
}

#include "line/RSSessionSettings.h"

TRSSessionSettings DefaultSessionSettings() {
    return TRSSessionSettings{};
}

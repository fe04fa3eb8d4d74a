// The raw-command time-out comes from the settings file, with a sound default.
#include "hub/HubSettings.h"

#include "hub/HubTransport.h"
#include "support/IniSettings.h"
#include "support/TempFolder.h"

#include <fstream>
#include <gtest/gtest.h>

// Each case writes a fresh file with a [Hub] section and CR LF line ends. A missing, negative or
// non-numeric value falls back to the default, while 0 is kept as 0.
TEST(HubSettings, RequestTimeOutFromTheSettingsFile) {
    struct TCase {
        std::string Line;
        std::uint32_t Expected;
    };
    const TCase cases[] = {
        {"", THubTransport::DefaultRequestTimeOutMs},
        {"RequestTimeOut=250", 250},
        {"RequestTimeOut=0", 0},
        {"RequestTimeOut=-5", THubTransport::DefaultRequestTimeOutMs},
        {"RequestTimeOut=soon", THubTransport::DefaultRequestTimeOutMs},
    };
    for (const auto& c : cases) {
        TTempFolder folder;
        const std::string path = folder.File("zonari.ini");
        // The temporary stream flushes and closes at the end of the statement, so the file is
        // complete before TIniSettings reads it.
        std::ofstream(path) << "[Hub]\r\n" << c.Line << "\r\n";
        TIniSettings settings(path);
        EXPECT_EQ(HubRequestTimeOutMs(settings), c.Expected) << c.Line;
    }
}

// The hub's traffic log keeps the login hash out and its file inside the log folder.
#include "hub/HubTrafficLog.h"

#include "common/LogFile.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(HubTrafficLog, LoginHashIsMaskedEverythingElseKept) {
    TTempFolder parent;
    const std::string logs = parent.Folder() + "logs/";
    std::filesystem::create_directories(logs);
    const TLogWriter writer([&logs] { return logs; });
    THubTrafficLog log("127.0.0.1", &writer);
    EXPECT_EQ(log.FileName(), "hub_127.0.0.1.log");

    const std::string hash = "nJZgce0865njxDIDqsX7i6cmAjN4QWWaQVGpcwXh98U=";
    log.Sent(R"({"jsonrpc":"2.0","id":3,"method":"Auth.Session.login","params":["admin",")" + hash +
             R"("]})");
    log.Sent(R"({"jsonrpc":"2.0","id":4,"method":"RPC.ping","params":[]})");
    log.Received("{\"id\":4,\"result\":true}\n");
    const std::string text = ReadAll(logs + "hub_127.0.0.1.log");
    EXPECT_EQ(text.find(hash), std::string::npos);
    EXPECT_NE(text.find(R"("params":["admin","***"])"), std::string::npos) << text;
    EXPECT_NE(text.find(R"({"jsonrpc":"2.0","id":4,"method":"RPC.ping","params":[]})"
                        "\r\n{\"id\":4,\"result\":true}\n\r\n"),
              std::string::npos)
        << text;
}

TEST(HubTrafficLog, LoginTextThatIsNotJsonIsNotLoggedAtAll) {
    EXPECT_EQ(
        THubTrafficLog::MaskSecrets(R"({"method":"Auth.Session.login","params":["a","SECRET")"),
        "***");
}

TEST(HubTrafficLog, HostileHostStaysInTheLogFolder) {
    TTempFolder parent;
    const std::string logs = parent.Folder() + "logs/";
    std::filesystem::create_directories(logs);
    const TLogWriter writer([&logs] { return logs; });
    for (const std::string host : {"../../evil", "/etc/passwd", "a\\..\\b", "x\ny", ".."}) {
        THubTrafficLog log(host, &writer);
        EXPECT_TRUE(TLogWriter::IsSafeFileName(log.FileName())) << log.FileName();
        log.Received("hello\n");
    }
    // Everything written is a plain file right in the log folder, nothing beside it.
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(parent.Path())) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(entry.path().parent_path().string() + "/", logs) << entry.path();
            ++files;
        }
    }
    EXPECT_EQ(files, 5);
}

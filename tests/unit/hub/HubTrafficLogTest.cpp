// The hub's traffic log keeps the login hash and the session token out and its file inside
// the log folder.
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

TEST(HubTrafficLog, SessionTokenIsMaskedWhereverItAppears) {
    const std::string token = "e3b0c44298fc1c149afbf4c8996fb924/27ae41e4649b934c";
    // The hub answers a login with the token alone or with an object holding it.
    const struct {
        std::string answer;
        std::string logged;
    } cases[] = {
        {R"({"id":3,"jsonrpc":"2.0","result":")" + token + "\"}\n",
         R"({"id":3,"jsonrpc":"2.0","result":"***"})"
         "\n\r\n"},
        {R"({"id":3,"jsonrpc":"2.0","result":{"token":")" + token +
             R"(","user":{"name":"admin","role":"admin"}}})"
             "\n",
         R"({"id":3,"jsonrpc":"2.0","result":{"token":"***","user":{"name":"admin","role":"admin"}}})"
         "\n\r\n"},
    };
    for (const auto& c : cases) {
        TTempFolder parent;
        const std::string logs = parent.Folder() + "logs/";
        std::filesystem::create_directories(logs);
        const TLogWriter writer([&logs] { return logs; });
        THubTrafficLog log("hub.local", &writer);
        log.Sent(
            R"({"jsonrpc":"2.0","id":3,"method":"Auth.Session.login","params":["admin","x"]})");
        log.Received(c.answer);
        // Later requests that carry the token: a restore and any other text holding it.
        log.Sent(R"({"jsonrpc":"2.0","id":4,"method":"Auth.Session.restore","params":[")" + token +
                 R"("]})");
        log.Sent(R"({"jsonrpc":"2.0","id":5,"method":"RPC.ping","params":{"auth":")" + token +
                 R"("}})");
        log.Received(R"({"id":4,"jsonrpc":"2.0","result":")" + token + "\"}\n");
        const std::string text = ReadAll(logs + "hub_hub.local.log");
        EXPECT_EQ(text.find(token), std::string::npos) << text;
        EXPECT_NE(text.find(c.logged), std::string::npos) << text;
        EXPECT_NE(text.find(R"("method":"Auth.Session.restore","params":["***"])"),
                  std::string::npos)
            << text;
        EXPECT_NE(
            text.find(R"({"jsonrpc":"2.0","id":5,"method":"RPC.ping","params":{"auth":"***"}})"),
            std::string::npos)
            << text;
    }
}

TEST(HubTrafficLog, TheTokenIsMaskedHoweverTheAnswerWritesItsId) {
    const std::string token = "Zm9vYmFyLXRva2Vu";
    // Every form the transport takes as the answer to request 3.
    for (const std::string id : {"3", "3.0", "3e0", "30e-1", "3.000"}) {
        SCOPED_TRACE(id);
        TTempFolder parent;
        const std::string logs = parent.Folder() + "logs/";
        std::filesystem::create_directories(logs);
        const TLogWriter writer([&logs] { return logs; });
        THubTrafficLog log("hub.local", &writer);
        log.Sent(
            R"({"jsonrpc":"2.0","id":3,"method":"Auth.Session.login","params":["admin","x"]})");
        log.Received(R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":{"token":")" + token +
                     "\"}}\n");
        const std::string text = ReadAll(logs + "hub_hub.local.log");
        EXPECT_EQ(text.find(token), std::string::npos) << text;
        EXPECT_NE(text.find(R"("result":{"token":"***"})"), std::string::npos) << text;
    }
}

TEST(HubTrafficLog, AnswersNestedTooDeepAreNeverWalked) {
    TTempFolder parent;
    const std::string logs = parent.Folder() + "logs/";
    std::filesystem::create_directories(logs);
    const TLogWriter writer([&logs] { return logs; });
    THubTrafficLog log("hub.local", &writer);
    log.Sent(R"({"jsonrpc":"2.0","id":3,"method":"Auth.Session.login","params":["admin","x"]})");
    // While the login's answer is awaited every answer is looked into for the token.
    const std::size_t depth = 100000;
    log.Received(R"({"jsonrpc":"2.0","id":3,"result":{"token":"T","user":)" +
                 std::string(depth, '[') + std::string(depth, ']') + "}}\n");
    log.Received(R"({"id":)" + std::string(depth, '[') + std::string(depth, ']') + "}\n");
    const std::string text = ReadAll(logs + "hub_hub.local.log");
    EXPECT_EQ(text.find("\"T\""), std::string::npos) << text.substr(0, 200);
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

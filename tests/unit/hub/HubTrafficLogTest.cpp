// The hub's traffic log keeps the login hash and the session token out and its file inside
// the log folder.
#include "hub/HubTrafficLog.h"

#include "common/LogFile.h"
#include "support/TempFolder.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <regex>
#include <vector>

namespace {

// The file is read in binary mode so its CR LF pairs stay intact, which the entry splitting and
// the "\r\n" checks rely on.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(HubTrafficLog, LoginHashIsMaskedEverythingElseKept) {
    TTempFolder parent;
    const std::string logs = parent.Folder() + "logs/";
    std::filesystem::create_directories(logs);
    // The writer asks a callback for its folder, and THubTrafficLog names its file from the host
    // and the port.
    const TLogWriter writer([&logs] { return logs; });
    THubTrafficLog log("127.0.0.1", 8080, &writer);
    EXPECT_EQ(log.FileName(), "hub_127.0.0.1_8080.log");

    const std::string hash = "nJZgce0865njxDIDqsX7i6cmAjN4QWWaQVGpcwXh98U=";
    log.Sent(R"({"jsonrpc":"2.0","id":3,"method":"Auth.Session.login","params":["admin",")" + hash +
             R"("]})");
    log.Sent(R"({"jsonrpc":"2.0","id":4,"method":"Adapter.Bus.getList","params":[]})");
    log.Received("{\"id\":4,\"result\":[]}\n");
    const std::string text = ReadAll(logs + "hub_127.0.0.1_8080.log");
    EXPECT_EQ(text.find(hash), std::string::npos);
    // Only the second login parameter is replaced; the user name stays.
    EXPECT_NE(text.find(R"("params":["admin","***"])"), std::string::npos) << text;
    EXPECT_NE(text.find(R"({"jsonrpc":"2.0","id":4,"method":"Adapter.Bus.getList","params":[]})"
                        "\r\n"),
              std::string::npos)
        << text;
    // The leading space is the end of the time stamp. The received text keeps its own line feed,
    // and the entry's CR LF comes after it.
    EXPECT_NE(text.find(" {\"id\":4,\"result\":[]}\n\r\n"), std::string::npos) << text;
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
    // The token is learned from the login's answer in either shape. After that it is masked in
    // every text that holds it: sent requests, an auth field and later answers.
    for (const auto& c : cases) {
        TTempFolder parent;
        const std::string logs = parent.Folder() + "logs/";
        std::filesystem::create_directories(logs);
        const TLogWriter writer([&logs] { return logs; });
        THubTrafficLog log("hub.local", 443, &writer);
        log.Sent(
            R"({"jsonrpc":"2.0","id":3,"method":"Auth.Session.login","params":["admin","x"]})");
        log.Received(c.answer);
        // Later requests that carry the token: a restore and any other text holding it.
        log.Sent(R"({"jsonrpc":"2.0","id":4,"method":"Auth.Session.restore","params":[")" + token +
                 R"("]})");
        log.Sent(R"({"jsonrpc":"2.0","id":5,"method":"Adapter.Bus.getList","params":{"auth":")" +
                 token + R"("}})");
        log.Received(R"({"id":4,"jsonrpc":"2.0","result":")" + token + "\"}\n");
        const std::string text = ReadAll(logs + "hub_hub.local_443.log");
        EXPECT_EQ(text.find(token), std::string::npos) << text;
        EXPECT_NE(text.find(c.logged), std::string::npos) << text;
        EXPECT_NE(text.find(R"("method":"Auth.Session.restore","params":["***"])"),
                  std::string::npos)
            << text;
        EXPECT_NE(
            text.find(
                R"({"jsonrpc":"2.0","id":5,"method":"Adapter.Bus.getList","params":{"auth":"***"}})"),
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
        THubTrafficLog log("hub.local", 443, &writer);
        log.Sent(
            R"({"jsonrpc":"2.0","id":3,"method":"Auth.Session.login","params":["admin","x"]})");
        log.Received(R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":{"token":")" + token +
                     "\"}}\n");
        const std::string text = ReadAll(logs + "hub_hub.local_443.log");
        EXPECT_EQ(text.find(token), std::string::npos) << text;
        EXPECT_NE(text.find(R"("result":{"token":"***"})"), std::string::npos) << text;
    }
}

TEST(HubTrafficLog, AnswersNestedTooDeepAreNeverWalked) {
    TTempFolder parent;
    const std::string logs = parent.Folder() + "logs/";
    std::filesystem::create_directories(logs);
    const TLogWriter writer([&logs] { return logs; });
    THubTrafficLog log("hub.local", 443, &writer);
    log.Sent(R"({"jsonrpc":"2.0","id":3,"method":"Auth.Session.login","params":["admin","x"]})");
    // While the login's answer is awaited every answer is looked into for the token.
    const std::size_t depth = 100000;
    // The token sits next to 100000 levels of nesting, and it must still stay out of the file. The
    // second message has a deeply nested id and must be handled just as well.
    log.Received(R"({"jsonrpc":"2.0","id":3,"result":{"token":"T","user":)" +
                 std::string(depth, '[') + std::string(depth, ']') + "}}\n");
    log.Received(R"({"id":)" + std::string(depth, '[') + std::string(depth, ']') + "}\n");
    const std::string text = ReadAll(logs + "hub_hub.local_443.log");
    EXPECT_EQ(text.find("\"T\""), std::string::npos) << text.substr(0, 200);
}

TEST(HubTrafficLog, LoginTextThatIsNotJsonIsNotLoggedAtAll) {
    // Login text that does not parse cannot have its hash found, so the whole entry becomes "***".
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
        THubTrafficLog log(host, 8080, &writer);
        // Each hostile host must give a name that IsSafeFileName accepts. Each log writes one
        // line, so each host should produce one file.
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
    // Five hosts and five files means no two hostile hosts ended up with the same file name.
    EXPECT_EQ(files, 5);
}

namespace {

// The entries of a log file: the texts between CR LF.
std::vector<std::string> Entries(const std::string& text) {
    // The text is split at each CR LF, and a last piece with no CR LF is still taken whole.
    // "a\r\nb" gives {"a", "b"}, "a\r\n" gives {"a"}, and empty text gives nothing.
    std::vector<std::string> entries;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        entries.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 2;
    }
    return entries;
}

// Members are built in the order they are declared: parent before logs, which reads
// parent.Folder(), and writer, whose callback reads logs, before log. The constructor body creates
// the folder before any entry is written.
class HubTrafficLogFile : public ::testing::Test {
protected:
    HubTrafficLogFile() { std::filesystem::create_directories(logs); }
    std::string Text() const { return ReadAll(logs + log.FileName()); }

    TTempFolder parent;
    const std::string logs = parent.Folder() + "logs/";
    const TLogWriter writer{[this] { return logs; }};
    THubTrafficLog log{"hub.local", 8443, &writer};
};

} // namespace

TEST(HubTrafficLog, OneFilePerHostAndPort) {
    const struct {
        const char* host;
        std::uint16_t port;
        const char* name;
    } cases[] = {
        {"127.0.0.1", 8080, "hub_127.0.0.1_8080.log"},
        {"127.0.0.1", 8081, "hub_127.0.0.1_8081.log"},
        {"hub.local", 443, "hub_hub.local_443.log"},
        {"[::1]", 80, "hub_[::1]_80.log"},
        {"../x", 1, "hub_.._x_1.log"},
    };
    for (const auto& c : cases) {
        // Dots, brackets and colons stay in the name while '/' becomes '_', so "../x" gives
        // "hub_.._x_1.log".
        EXPECT_EQ(THubTrafficLog::FileNameFor(c.host, c.port), c.name);
    }
    // Two hubs on one address write files of their own.
    TTempFolder parent;
    const std::string logs = parent.Folder() + "logs/";
    std::filesystem::create_directories(logs);
    const TLogWriter writer([&logs] { return logs; });
    THubTrafficLog first("127.0.0.1", 8080, &writer);
    THubTrafficLog second("127.0.0.1", 8081, &writer);
    first.Received("first\n");
    second.Received("second\n");
    EXPECT_NE(ReadAll(logs + "hub_127.0.0.1_8080.log").find("first"), std::string::npos);
    EXPECT_EQ(ReadAll(logs + "hub_127.0.0.1_8080.log").find("second"), std::string::npos);
    EXPECT_NE(ReadAll(logs + "hub_127.0.0.1_8081.log").find("second"), std::string::npos);
}

TEST(HubTrafficLog, TimeStampIsLocalTimeToTheMillisecond) {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 14;
    local.tm_min = 7;
    local.tm_sec = 9;
    // With tm_isdst at -1, mktime decides daylight saving itself. Months count from 0, so tm_mon 2
    // prints as 03, and 23 ms prints as 023.
    local.tm_isdst = -1;
    const auto at =
        std::chrono::system_clock::from_time_t(std::mktime(&local)) + std::chrono::milliseconds(23);
    EXPECT_EQ(THubTrafficLog::TimeStamp(at), "2026-03-05 14:07:09.023 ");
}

TEST_F(HubTrafficLogFile, EveryEntryStartsWithItsTime) {
    const auto before = std::chrono::system_clock::now();
    log.Sent(R"({"jsonrpc":"2.0","id":4,"method":"Adapter.Bus.getList","params":[]})");
    log.Received("{\"id\":4,\"result\":[]}\n");
    log.Received("not json at all\n");
    // A stamp is 24 characters: 19 for the date and time, a dot, 3 for the milliseconds and a
    // space. That is why substr(24) is the entry's own text.
    const auto entries = Entries(Text());
    ASSERT_EQ(entries.size(), 3u) << Text();
    const std::regex stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )");
    for (const std::string& entry : entries) {
        EXPECT_TRUE(std::regex_search(entry, stamp)) << entry;
    }
    // The stamp is the time of the entry (to the second, as minutes may turn meanwhile).
    EXPECT_GE(entries[0].substr(0, 19), THubTrafficLog::TimeStamp(before).substr(0, 19));
    EXPECT_EQ(entries[0].substr(24),
              R"({"jsonrpc":"2.0","id":4,"method":"Adapter.Bus.getList","params":[]})");
    EXPECT_EQ(entries[2].substr(24), "not json at all\n");
}

TEST_F(HubTrafficLogFile, PingsAreLoggedOnlyWhenTheyFail) {
    const auto ping = [](int id) {
        return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
               R"(,"method":"RPC.ping","params":[]})";
    };
    // Answered: neither the ping nor its answer, however the answer writes the id.
    log.Sent(ping(10));
    log.Sent(ping(11));
    log.Received("{\"jsonrpc\":\"2.0\",\"id\":11.0,\"result\":true}\n");
    // The answer to ping 11 writes its id as 11.0, and the answer to ping 10 has an object result;
    // both pings and both answers are dropped.
    log.Received("{\"jsonrpc\":\"2.0\",\"id\":10,\"result\":{}}\n");
    // Other traffic in between is logged as always.
    log.Sent(R"({"jsonrpc":"2.0","id":12,"method":"Adapter.Bus.getList","params":[]})");
    // So far only the getList request was written.
    EXPECT_EQ(Entries(Text()).size(), 1u) << Text();
    // An error answer: the ping, then the answer.
    log.Sent(ping(13));
    log.Received("{\"jsonrpc\":\"2.0\",\"id\":13,\"error\":{\"code\":-32000}}\n");
    // A second answer to a settled ping is an ordinary message.
    log.Received("{\"jsonrpc\":\"2.0\",\"id\":10,\"result\":true}\n");
    // Unanswered when the hub is given up: the ping with a note; only once.
    log.Sent(ping(14));
    // The second call adds nothing, because ping 14 is no longer held.
    log.PingsUnanswered();
    log.PingsUnanswered();
    const auto entries = Entries(Text());
    ASSERT_EQ(entries.size(), 6u) << Text();
    EXPECT_NE(entries[0].find("Adapter.Bus.getList"), std::string::npos);
    EXPECT_EQ(entries[1].substr(24), ping(13));
    EXPECT_EQ(entries[2].substr(24),
              "{\"jsonrpc\":\"2.0\",\"id\":13,\"error\":{\"code\":-32000}}\n");
    EXPECT_EQ(entries[3].substr(24), "{\"jsonrpc\":\"2.0\",\"id\":10,\"result\":true}\n");
    EXPECT_EQ(entries[4].substr(24), ping(14));
    EXPECT_EQ(entries[5].substr(24), "(no answer to the ping, id 14)");
}

TEST_F(HubTrafficLogFile, HeldPingsAreBounded) {
    // A hub that never answers, and nobody gives up: the oldest pings are logged.
    for (int id = 0; id < 100; ++id) {
        log.Sent(R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
                 R"(,"method":"RPC.ping","params":[]})");
    }
    const auto entries = Entries(Text());
    // When too many unanswered pings are held, the oldest are written in the order they were sent,
    // starting at id 0.
    ASSERT_EQ(entries.size(), 36u);
    EXPECT_NE(entries.front().find(R"("id":0,)"), std::string::npos);
    EXPECT_NE(entries.back().find(R"("id":35,)"), std::string::npos);
}

// The receive path on its own: framing at line feeds, the cap on text without one, and
// how each kind of message reaches the owner and settles its request.
#include "hub/HubReceiveBuffer.h"
#include "hub/HubTransport.h"
#include "support/HubEventLog.h"

#include <gtest/gtest.h>

using Lines = std::vector<std::string>;

// The buffer keeps the text after the last line feed from one Append to the next, and each
// finished message keeps its own line feed; so the first frame gives one message and leaves {"b"
// waiting.
TEST(HubReceiveBuffer, CutsMessagesAtLineFeedsAcrossFrames) {
    THubReceiveBuffer buffer;
    std::vector<std::string> messages;
    ASSERT_TRUE(buffer.Append("{\"a\":1}\n{\"b\"", messages));
    EXPECT_EQ(messages, (Lines{"{\"a\":1}\n"}));
    messages.clear();
    ASSERT_TRUE(buffer.Append(":2}", messages));
    EXPECT_TRUE(messages.empty());
    // Pending counts the bytes that wait: {"b" is 4 bytes and :2} is 3, which makes 7.
    EXPECT_EQ(buffer.Pending(), 7u); // {"b":2}
    ASSERT_TRUE(buffer.Append("\n\n{\"c\":3}\n", messages));
    // An empty line is not skipped. The lone "\n" between the two messages comes out as a message
    // of its own.
    EXPECT_EQ(messages, (Lines{"{\"b\":2}\n", "\n", "{\"c\":3}\n"}));
    EXPECT_EQ(buffer.Pending(), 0u);
}

// With a cap of 100, text without a line feed may reach exactly 100 bytes (60 + 40); one byte more
// makes Append return false.
TEST(HubReceiveBuffer, TextWithoutLineFeedIsCapped) {
    THubReceiveBuffer buffer(100);
    std::vector<std::string> messages;
    ASSERT_TRUE(buffer.Append(std::string(60, 'x'), messages));
    ASSERT_TRUE(buffer.Append(std::string(40, 'x'), messages)); // exactly at the limit
    EXPECT_FALSE(buffer.Append("x", messages));
    // A refused Append also throws away the text that was waiting, so the buffer starts empty
    // again.
    EXPECT_EQ(buffer.Pending(), 0u);
    // A long frame is fine as long as what waits after its last line feed is small.
    EXPECT_TRUE(buffer.Append(std::string(500, 'y') + "\nzz", messages));
    // The cap looks only at what is left after the last line feed: the 500 'y' plus the line feed
    // come out as one 501-byte message, and just "zz" (2 bytes) waits.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].size(), 501u);
    EXPECT_EQ(buffer.Pending(), 2u);
}

TEST(HubReceiveBuffer, ManyMessagesInOneFrameAndOneMessageInManyFrames) {
    THubReceiveBuffer buffer;
    std::vector<std::string> messages;
    std::string frame;
    for (int i = 0; i < 20000; ++i) {
        frame += "{\"id\":" + std::to_string(i) + "}\n";
    }
    ASSERT_TRUE(buffer.Append(frame, messages));
    ASSERT_EQ(messages.size(), 20000u);
    EXPECT_EQ(messages.back(), "{\"id\":19999}\n");
    messages.clear();
    for (int i = 0; i < 20000; ++i) {
        ASSERT_TRUE(buffer.Append("0123456789", messages));
    }
    ASSERT_TRUE(buffer.Append("\n", messages));
    ASSERT_EQ(messages.size(), 1u);
    // 20000 appends of 10 bytes leave 200000 bytes with no line feed, so the default buffer must
    // allow at least that much; the final line feed makes the message 200001 bytes long.
    EXPECT_EQ(messages[0].size(), 200001u);
}

// FLog is attached to FTransport and writes each callback to its owner as a line of text. Frame
// feeds text as if it came off the socket, and Pending looks through CommList for a request id.
class HubReceive : public ::testing::Test {
protected:
    THubTransport FTransport;
    THubEventLog FLog{FTransport};

    void Frame(const std::string& text) { FTransport.ReceiveFrame(text); }
    bool Pending(std::int32_t id) const {
        for (const auto& entry : FTransport.CommList()) {
            if (entry.Id == id) {
                return true;
            }
        }
        return false;
    }
};

// Ids start at 1. A result answer gives an "answer" line and then a "check" line that carries the
// request's entry, and after that the request is removed.
TEST_F(HubReceive, AnswerToPendingRequestReachesOwnerAndSettlesIt) {
    const auto id = FTransport.AddQuery(jqtDevList, 0);
    EXPECT_EQ(id, 1);
    EXPECT_TRUE(Pending(1));
    Frame("{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":[1,2]}\n");
    EXPECT_EQ(FLog.Lines, (Lines{"answer 1 [1,2]", "check 1 1 entry [1,2]"}));
    EXPECT_FALSE(Pending(1));
}

TEST_F(HubReceive, TwoMessagesInOneFrameAndOneSplitOverTwo) {
    FTransport.AddQuery(jqtDevList, 0);
    FTransport.AddQuery(jqtbusList, 0);
    // The frame ends partway through the second message, so only the first one is delivered.
    Frame("{\"id\":1,\"result\":1}\n{\"id\":2,");
    EXPECT_EQ(FLog.Lines, (Lines{"answer 1 1", "check 1 1 entry 1"}));
    Frame("\"result\":2}\n{\"method\":\"Adapter.Device.lost\",\"params\":{\"deviceId\":5}}");
    // The notification at the end has no line feed yet, so only the two lines of the second answer
    // are added.
    EXPECT_EQ(FLog.Lines.size(), 4u);
    Frame("\n");
    // A notification shows up twice: once as a "notification" line and once as an "event" line.
    EXPECT_EQ(FLog.Lines,
              (Lines{"answer 1 1", "check 1 1 entry 1", "answer 2 2", "check 2 2 entry 2",
                     "notification Adapter.Device.lost {\"deviceId\":5}",
                     "event Adapter.Device.lost {\"deviceId\":5}"}));
}

TEST_F(HubReceive, StringIdIsDroppedAndRequestStaysPending) {
    FTransport.AddQuery(jqtDevList, 0);
    // The id "1" is a string and does not match the numeric id 1; nothing reaches the owner.
    Frame("{\"id\":\"1\",\"result\":[]}\n");
    EXPECT_TRUE(FLog.Lines.empty());
    EXPECT_TRUE(Pending(1));
}

TEST_F(HubReceive, AnswerToUnknownIdReachesOwnerWithoutEntry) {
    // An id with no request behind it still reaches the owner, and its check has no entry.
    Frame("{\"id\":77,\"result\":{\"x\":1}}\n");
    EXPECT_EQ(FLog.Lines, (Lines{"answer 77 {\"x\":1}", "check 0 77 noentry {\"x\":1}"}));
}

TEST_F(HubReceive, PingAnswerSettlesWithoutCheck) {
    FTransport.AddQuery(jqtPing, 0);
    Frame("{\"id\":1,\"result\":true}\n");
    // For a ping the owner gets the answer but no check, and the ping is still settled.
    EXPECT_EQ(FLog.Lines, (Lines{"answer 1 true"}));
    EXPECT_TRUE(FTransport.CommList().empty());
}

TEST_F(HubReceive, ErrorAnswersByKindOfRequest) {
    FTransport.AddQuery(jqtChageAddr, 0); // 1
    FTransport.AddQuery(jqtDevList, 0);   // 2
    // Every error answer ends with an "rpcerror" line that holds the raw error object. Before
    // that, each one takes a path of its own: a 1105 answer to this kind of request gives
    // "transerror"; an unknown code gives "error" with the hub's message; an answer without an id
    // gives "error 0"; a code that is not a number gives no text line at all.
    Frame("{\"id\":1,\"error\":{\"code\":1105,\"message\":\"lost\"}}\n"
          "{\"id\":2,\"error\":{\"code\":4242,\"message\":\"odd\"}}\n"
          "{\"error\":{\"code\":1,\"message\":\"no\"}}\n"
          "{\"id\":99,\"error\":{\"code\":\"x\"}}\n");
    EXPECT_EQ(FLog.Lines,
              (Lines{
                  "answer 1 none",
                  "transerror 8 1 Устройство было потеряно - выполнение команды невозможно.",
                  "rpcerror 1 {\"code\":1105,\"message\":\"lost\"}",
                  "answer 2 none",
                  "error 1 Ошибка при запросе Id=2 : odd",
                  "rpcerror 2 {\"code\":4242,\"message\":\"odd\"}",
                  "error 0 Доступ запрещен",
                  "rpcerror 0 {\"code\":1,\"message\":\"no\"}",
                  "answer 99 none",
                  "rpcerror 99 {\"code\":\"x\"}",
              }));
    EXPECT_TRUE(FTransport.CommList().empty());
}

TEST_F(HubReceive, BrokenMessageIsReportedAndTheNextOnesStillCount) {
    FTransport.AddQuery(jqtDevList, 0);
    // The broken line is reported through the error path, and the valid answer after it in the
    // same frame still settles request 1.
    Frame("{not json\n{\"id\":1,\"result\":[]}\n");
    ASSERT_EQ(FLog.Lines.size(), 4u);
    EXPECT_EQ(FLog.Lines[0], "ready 0 "); // an exception while the socket is closed
    EXPECT_EQ(FLog.Lines[1].rfind("error 53 Exception: ", 0), 0u) << FLog.Lines[1];
    EXPECT_EQ(FLog.Lines[2], "answer 1 []");
}

TEST_F(HubReceive, OwnerThatThrowsStillSettlesTheRequest) {
    FTransport.AddQuery(jqtDevList, 0);
    // The check callback throws. The request must still leave CommList, and the exception text is
    // logged.
    FTransport.FCheckAnswer = [](TjqType, std::int32_t, const THubCommType*,
                                 const nlohmann::json&) { throw std::runtime_error("boom"); };
    Frame("{\"id\":1,\"result\":[]}\n");
    EXPECT_TRUE(FTransport.CommList().empty());
    EXPECT_TRUE(FLog.Has("error 53 Exception: boom"));
}

TEST_F(HubReceive, NotificationWithNonStringMethodIsDropped) {
    // A numeric method, a method without params and a top-level array each reach no callback.
    Frame("{\"method\":5,\"params\":{}}\n{\"method\":\"A\"}\n[1,2]\n");
    EXPECT_TRUE(FLog.Lines.empty());
}

TEST_F(HubReceive, RequestIdsCountOnAndNothingIsSentWithoutConnection) {
    std::vector<std::string> sent;
    FTransport.FOnSendMsgEvent = [&sent](THubTransport*, const std::string& m) {
        sent.push_back(m);
    };
    EXPECT_EQ(FTransport.AddQuery(jqtDevList, 0), 1);
    EXPECT_EQ(FTransport.AddQuery(jqtbusList, 0), 2);
    // Port 1 on the loopback is given to Init, and FOnSendMsgEvent records nothing. Ids keep
    // counting across Init, and all three queries stay queued.
    FTransport.Init("127.0.0.1", 1, false, 1000, nullptr);
    EXPECT_EQ(FTransport.AddQuery(jqtportList, 0), 3);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(FTransport.CommList().size(), 3u);
}

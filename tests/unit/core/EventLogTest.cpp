// The event line and the name of the daily log.

#include "core/EventLog.h"

#include <gtest/gtest.h>

namespace {

TEST(EventLog, LineRawTextAndFileName) {
    const TDateTime at = EncodeDateTime(2026, 3, 5, 7, 8, 9, 10);
    EXPECT_EQ(EventLine("/0/1/12", at, "Тревога"), "[/0/1/12] 05.03.2026 07:08:09: Тревога");
    EXPECT_EQ(EventRawText(TStringBytes{1, 35, 0, 17}), "1-35-0-17");
    EXPECT_EQ(EventRawText(TStringBytes{255}), "255");
    EXPECT_EQ(EventRawText(TStringBytes()), "");
    EXPECT_EQ(EventLogFileName(at), "Event_20260305.log");
}

} // namespace

// When a search sweep of a line scan is run again: the line's counters at the sweep's start
// and end tell whether answers were lost on the way.

#include "local/LineScan.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Device 4 answers; device 9 answered, went away and was reported lost; the rest is silent.
TLineQualitySnapshot Start() {
    TLineQualitySnapshot s;
    s.Devices[4].Answers = 20;
    s.Devices[4].Found = 1;
    s.Devices[9].Answers = 8;
    s.Devices[9].Misses = 6;
    s.Devices[9].Found = 1;
    s.Devices[9].Lost = 1;
    s.Devices[30].Misses = 1; // a probe of a free address
    return s;
}

struct TSweepCase {
    const char* Name;
    std::function<void(TLineQualitySnapshot&)> During;
    bool Lost;
};

TEST(LineLostAnswers, TellsWhichSweepsAreToBeRunAgain) {
    const std::vector<TSweepCase> cases{
        {"nothing happened", [](TLineQualitySnapshot&) {}, false},
        {"free addresses kept quiet", [](TLineQualitySnapshot& s) { s.Devices[30].Misses += 2; },
         false},
        {"a device that answers went unanswered",
         [](TLineQualitySnapshot& s) { ++s.Devices[4].Misses; }, true},
        {"a device reported lost stays silent",
         [](TLineQualitySnapshot& s) { s.Devices[9].Misses += 17; }, false},
        {"a device went silent and was reported lost during the sweep",
         [](TLineQualitySnapshot& s) {
             s.Devices[4].Misses += 5;
             ++s.Devices[4].Lost;
         },
         false},
        {"a device found again missed an answer",
         [](TLineQualitySnapshot& s) {
             ++s.Devices[9].Found;
             ++s.Devices[9].Answers;
             ++s.Devices[9].Misses;
         },
         true},
        {"an answer came late", [](TLineQualitySnapshot& s) { ++s.Devices[30].Late; }, true},
        {"a spoiled checksum", [](TLineQualitySnapshot& s) { ++s.Devices[4].CrcErrors; }, true},
        {"a wrong length, also from a device that is away",
         [](TLineQualitySnapshot& s) { ++s.Devices[9].LengthErrors; }, true},
        {"a stranger's answer at a free address",
         [](TLineQualitySnapshot& s) { ++s.Devices[30].OtherErrors; }, true},
    };
    for (const TSweepCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TLineQualitySnapshot before = Start();
        TLineQualitySnapshot after = before;
        c.During(after);
        EXPECT_EQ(LineLostAnswers(before, after), c.Lost);
    }
}

} // namespace

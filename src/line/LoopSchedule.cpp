#include "line/LoopSchedule.h"

#include <algorithm>

namespace {
constexpr int MaxSequence = 2500;
}

int PollWeight(std::uint8_t devicesEntry) {
    if (devicesEntry <= 16) {
        return devicesEntry;
    }
    return devicesEntry == 255 ? 1 : 0;
}

std::vector<std::uint8_t> BuildMainSequence(const TWeightTable& devices,
                                            std::uint8_t searchPriority) {
    std::array<int, 129> weight{};
    int sum = searchPriority;
    for (int a = 1; a <= 127; ++a) {
        weight[a] = PollWeight(devices[a]);
        sum += weight[a];
    }
    weight[128] = searchPriority;
    sum = std::min(sum, MaxSequence);

    std::vector<std::uint8_t> seq(static_cast<std::size_t>(sum) + 1, 0);
    std::array<bool, 129> placed{};
    for (int round = 0; round < 128; ++round) {
        // Greatest weight first, lowest address on ties.
        int best = -1;
        for (int a = 1; a <= 128; ++a) {
            if (!placed[a] && (best < 0 || weight[a] > weight[best])) {
                best = a;
            }
        }
        if (best < 0) {
            break;
        }
        placed[best] = true;
        const int w = weight[best];
        if (w <= 0 || sum == 0) {
            continue;
        }
        const int step = sum / w + 1;
        int pos = 1;
        while (true) {
            while (pos <= sum && seq[pos] != 0) {
                ++pos;
            }
            if (pos > sum) {
                break;
            }
            seq[pos] = static_cast<std::uint8_t>(best);
            pos += step;
        }
    }
    return seq;
}

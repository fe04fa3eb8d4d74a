#pragma once
// The weighted poll schedule of a line: each known address appears in the sequence as often
// as its weight asks for, spread evenly, plus the slots of the search entry (address 128).

#include <array>
#include <cstdint>
#include <vector>

// Weights indexed by address 0..128; entry 128 is the weight of the search entry.
using TWeightTable = std::array<std::uint8_t, 129>;

// Effective poll weight of one device-table entry: 0..16 as is, 255 (silent or false device)
// polls with weight 1, everything else (128 = no device) is not polled.
int PollWeight(std::uint8_t devicesEntry);

// Builds the sequence of addresses for slots 1..S (index 0 unused, 0 = empty slot), where
// S = searchPriority + the sum of the poll weights of addresses 1..127, capped at 2500.
std::vector<std::uint8_t> BuildMainSequence(const TWeightTable& devices,
                                            std::uint8_t searchPriority);

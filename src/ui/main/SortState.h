#pragma once
// The three sort states of the loop table, advanced by a click on the first header.

#include <cstdint>

enum TSortState : std::uint8_t { SS_None = 0, SS_Ask = 1, SS_Desc = 2 };

// SS_None -> SS_Ask -> SS_Desc -> SS_None.
inline TSortState NextSortState(TSortState state) {
    switch (state) {
    case SS_None:
        return SS_Ask;
    case SS_Ask:
        return SS_Desc;
    default:
        return SS_None;
    }
}

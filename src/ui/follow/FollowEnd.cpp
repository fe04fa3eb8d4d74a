/*
 * The rule has two states: following clears the unseen count, and not following adds each batch of
 * lines to that count.
 */
#include "ui/follow/FollowEnd.h"

void TFollowEnd::Moved(bool atEnd) {
    FFollowing = atEnd;
    if (atEnd) {
        FUnseen = 0;
    }
}

bool TFollowEnd::Added(std::size_t count) {
    if (!FFollowing) {
        FUnseen += count;
    }
    return FFollowing;
}

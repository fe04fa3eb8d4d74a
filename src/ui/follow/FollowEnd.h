#pragma once
// TFollowEnd: when a growing list shows its newest line. The list follows its end until the
// user moves the view away from it; from then on it stays where the user put it and counts
// the lines that came since, until the user brings it back to the end. Only a move of the
// view decides: a list that grows wider or a view that becomes shorter does not stop it.

#include <cstddef>

class TFollowEnd {
public:
    bool Following() const { return FFollowing; }
    // Lines that came since the view left the end (0 while following).
    std::size_t Unseen() const { return FUnseen; }

    // The view was moved, by the user or by anything but the follower itself; `atEnd`: it
    // now shows the last line.
    void Moved(bool atEnd);
    // `count` lines came at the end; true: the view is to be taken to the end.
    bool Added(std::size_t count);

private:
    bool FFollowing = true;
    std::size_t FUnseen = 0;
};

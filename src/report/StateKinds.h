#pragma once
// Which state texts call for attention. A state row shows the names of the states it
// holds, joined by ", " (the state parser's text); each name is looked up in the state
// description tables, whose type says whether it is an alarm, a fault or news only.

#include "descriptions/StateTables.h"

#include <map>
#include <string>
#include <string_view>

enum class EStateKind {
    NotAState, // some part of the text is no state name: the row is no state row
    Normal,    // every state of the text is news only ("info")
    Attention, // some state is an alarm or a fault
};

class TStateKinds {
public:
    explicit TStateKinds(const TStateTables& tables);
    EStateKind Of(std::string_view text) const;

private:
    // Upper-case state name -> true when any state of that name is an alarm or a fault.
    std::map<std::string, bool, std::less<>> FNames;
};

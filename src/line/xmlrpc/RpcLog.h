#pragma once
// The log of the core server's line service: "logvelta21.txt" in the log folder. A line is
// the local time, " S, mS:" with the seconds and milliseconds, two blanks and the message.

#include <chrono>
#include <string>

namespace RpcLog {

inline constexpr const char* FileName = "logvelta21.txt";

// The line as written for a message at `at`.
std::string Line(std::chrono::system_clock::time_point at, const std::string& message);
void Write(const std::string& message);
// " S, mS::<seconds>:<milliseconds>" of an interval.
std::string Interval(std::chrono::system_clock::duration interval);

} // namespace RpcLog

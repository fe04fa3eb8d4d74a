#pragma once
// The query types the configuration lists and the login send, by their ordinal in the
// transport's query-type enumeration (the ordinals are part of the wire: the connect test
// uses them as request ids).

namespace HubQuery {
inline constexpr int Undefined = 0;
inline constexpr int DevList = 1;
inline constexpr int BusList = 2;
inline constexpr int PortList = 3;
inline constexpr int RawCmd = 4;
inline constexpr int UpdWrite = 50;
inline constexpr int AuStart = 23;
inline constexpr int AuLogin = 24;
inline constexpr int AuToken = 25;
inline constexpr int WSError = 52;
inline constexpr int WSExcept = 53;
inline constexpr int VerifyPeer = 54;
inline constexpr int Error = 55;
inline constexpr int DevInfoGet = 56;
inline constexpr int Ping = 61;
inline constexpr int Connect = 62;
inline constexpr int DefTimings = 63;
inline constexpr int DefOptions = 64;
} // namespace HubQuery

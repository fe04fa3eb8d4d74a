#pragma once
// Timing and behaviour settings of one line session. The worker reads a copy taken under
// the session's lock, so the main thread may change them while the line runs.

#include <cstdint>

struct TRSSessionSettings {
    // Read timeouts of polls and receipts (commands 1 and 3), ms.
    int IntervalTimeout = 0;
    int TimeoutMultiplier = 0;
    int TimeoutConstant = 30;
    // Read timeouts of every other command, ms.
    int CmdIntervalTimeout = 0;
    int CmdTimeoutMultiplier = 0;
    int CmdTimeoutConstant = 600;
    int TotalWriteConstant = 1000;
    int CmdTotalWriteConstant = 1000;

    int DeviceTimeout = 15;    // seconds without an answer before a device may be lost
    int ContractsNoAnswer = 5; // consecutive misses before a device may be lost
    int SecIsSilence = 15;     // seconds
    int tmCONFIRMATION = 2;    // pause before an event receipt, ms
    int SpeedRSS = 9600;       // baud
    int PauseFromSession = 0;  // pause before every awaited request, ms
    int PauseTotalCommand = 0; // extra pause after a broadcast, ms
    int StartTimeOut = 4;      // pause after an answer, ms
    int TailinUS = 400;        // extra microseconds before releasing the line
    int StopBits = 0;          // 0 = one, 1 = one and a half, 2 = two
    bool IsOneWriteFile = false;
    int CheckTranslateCommand = 1;
    bool NoTranslateWalk = false;
    bool SmartPI = false;  // the converter switches direction itself
    bool ALLPAUSE = false; // pause before every request, awaited or not
    bool NoTime = false;
    bool LogCommand = false;
    bool LogLoop = false; // log poll traffic too

    int OldTimeMin = 2;
    int AssignmentReloop = 5;         // attempts of a command
    int AssignmentSpecReloop = 15;    // attempts of a set-time request
    int AssignmentReloopTotalCmd = 1; // attempts of a broadcast
    int PercentBadLoop = 11;          // unanswered share that raises a bad-line notice
    int RecountEvWalkDoor = 0;        // rebroadcasts of access events (0 = none)
};

// Settings a session starts with and keeps when it is given no global settings.
TRSSessionSettings DefaultSessionSettings();

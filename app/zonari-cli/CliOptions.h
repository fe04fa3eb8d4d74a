#pragma once
// The command line of zonari-cli.

#include "CliXmlRpc.h"
#include "HubOptions.h"
#include "MonitorOptions.h"
#include "ReportOptions.h"
#include "core/LineTypes.h"

#include <optional>
#include <string>

enum ECliCommand { CC_Scan, CC_Events, CC_Demo, CC_Report, CC_Monitor, CC_Stats };

struct TCliOptions {
    ECliCommand Command = CC_Scan;
    std::string SerialPath; // --serial
    std::string UdpHost;    // --udp HOST:PORT
    int UdpPort = 0;
    TCliXmlRpc XmlRpc; // --xmlrpc and its options
    int Port = 1;      // COM number
    EProtocolType Protocol = PT_Velta;
    int Baud = 9600;
    std::optional<double> Seconds;
    bool Json = false;
    TCliHubOptions Hub;         // --hub and its options
    TCliReportOptions Report;   // report: --pdf, --csv
    TCliMonitorOptions Monitor; // monitor: --capture
};

extern const char* CliUsageText;

// The options, or nothing with the reason in `error`.
std::optional<TCliOptions> ParseCliOptions(int argc, char** argv, std::string& error);

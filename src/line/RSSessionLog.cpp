// The session's command logs, written through the process log writer when LogCommand is on.

#include "common/LogFile.h"
#include "line/rssess.h"

void TRSSession::Log(const std::string& text) {
    if (!GetSettings().LogCommand) {
        return;
    }
    TLogFile::RsessSaveToFile("LogCommand" + std::to_string(getComPort()) + ".txt", text);
}

void TRSSession::LogCmd(const std::string& text) {
    if (!GetSettings().LogCommand) {
        return;
    }
    TLogFile::RsessSaveToFile("logCmd.txt", text);
}

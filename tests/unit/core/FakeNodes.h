#pragma once
// Small concrete nodes for the tree and controller tests.

#include "core/BaseLine.h"
#include "core/TreeDevice.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

class TPlainNode : public ITreeInterface {
public:
    using ITreeInterface::ITreeInterface;
    std::string name() const override { return "node " + std::to_string(FTreeID); }
    ETreeElementLevel level() const override { return TEL_Device; }
};

class TFakeLine : public TBaseLine {
public:
    using TBaseLine::TBaseLine;
    std::string name() const override { return "line"; }
    ELineType lineType() override { return LT_RS; }
    bool saveToJson(TJson&) override { return false; }
    bool openFromJson(const TJson&) override { return false; }
    ELineSearchState getSearchState() override {
        return FFastSearch ? LSS_FASTSEARCH : LSS_BASESEARCH;
    }
    bool StartFastSearch() override { return FFastSearch = true; }
    void StopFastSearch() override {
        // The flag of the line is still the old one while the search is being stopped.
        FLostWhenStopped = FisLost;
        FFastSearch = false;
        ++FStopCount;
    }

    bool FFastSearch = false;
    bool FLostWhenStopped = false;
    int FStopCount = 0;
};

// A data source that records what it is asked and answers commands with the command
// number it is told to return.
class TFakeDataSource : public ITreeDevice {
public:
    struct TCommand {
        std::int32_t DeviceID;
        TStringBytes command;
        TOnDeviceAnswer callback;
        std::int32_t number;
    };

    explicit TFakeDataSource(std::uint32_t treeID, std::string name = "fake",
                             std::vector<std::string>* journal = nullptr)
        : ITreeDevice(treeID), FName(std::move(name)), FJournal(journal) {}
    ~TFakeDataSource() override { Log("released " + FName); }

    using ITreeDevice::AddEthernetLine;

    std::string name() const override { return FName; }
    bool IsSupportedLineType(ELineType) override { return true; }
    bool IsSupportedProtocol(ELineType, EProtocolType) override { return true; }
    bool IntValueIsValid(std::int32_t, ELineType) override { return true; }
    bool StringValueIsValid(const std::string&, ELineType) override { return true; }
    bool AddEthernetLine(const std::string& host, std::int32_t port, EProtocolType, bool) override {
        FEthernetCalls.emplace_back(host, port);
        return true;
    }
    std::int32_t AddAsyncCommand(std::int32_t DeviceID, const TStringBytes& command,
                                 TOnDeviceAnswer callback) override {
        if (FNextNumber < 0 || FRefused.contains(FCalls++)) {
            return -1;
        }
        FCommands.push_back({DeviceID, command, std::move(callback), FNextNumber});
        return FNextNumber++;
    }
    void RemoveLine(std::uint32_t) override {}
    bool GetLineInfo(std::uint32_t, TLineInfo&) override { return false; }
    bool Connect() override {
        Log("connect " + FName);
        return true;
    }
    void Disconnect() override { Log("disconnect " + FName); }
    EAdapterType adpterType() override { return AT_LOCAL; }
    bool saveParamToJson(TJson&) override { return FSaveParams; }
    bool loadParamFromJson(const TJson&) override { return true; }
    bool saveLineToJson(TJson& lines) override {
        lines.push_back(TJson{{"type", "com"}, {"number", 3}});
        return FSaveLines;
    }
    bool loadLineFromJson(const TJson&) override { return true; }

    // Answers command i (in the order sent) the way the data source would.
    void Answer(std::size_t i, const TStringBytes& answer) {
        // Copied: the data source forgets a callback once it has been called.
        const TOnDeviceAnswer callback = FCommands.at(i).callback;
        callback(static_cast<std::int32_t>(FTreeID), FCommands.at(i).number, answer);
    }

    void Log(const std::string& text) {
        if (FJournal != nullptr) {
            FJournal->push_back(text);
        }
    }

    std::string FName;
    std::vector<std::string>* FJournal;
    bool FSaveParams = true;
    bool FSaveLines = true;
    std::vector<std::pair<std::string, std::int32_t>> FEthernetCalls;
    std::vector<TCommand> FCommands;
    // Calls (counted from 0) that are refused as if the queue were full.
    std::set<int> FRefused;
    int FCalls = 0;
    std::int32_t FNextNumber = 0;
};

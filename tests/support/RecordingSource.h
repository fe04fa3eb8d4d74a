#pragma once
// A data source for the saved-configuration and start-up tests: its lines read and write
// their line objects with the local data source's own rules and open without a port.

#include "core/BaseLine.h"
#include "core/TreeDevice.h"
#include "local/LocalLineJson.h"

#include <gtest/gtest.h>
#include <memory>
#include <set>

using LocalLineJson::TJson;

// A line that keeps what its line object asked for; ports in FBusy do not open.
class TRecordedLine : public TBaseLine {
public:
    TRecordedLine(std::uint32_t id, ITreeInterface* parent, const std::set<std::uint32_t>& busy)
        : TBaseLine(id, parent), FBusy(busy) {}
    std::string name() const override { return "COM" + std::to_string(FTreeID); }
    ELineType lineType() override { return FRequest.Mode; }
    bool saveToJson(TJson& obj) override {
        if (FRequest.Mode != LT_RS) {
            obj["type"] = "ethernet";
            return false;
        }
        LocalLineJson::WriteComLine(obj, FRequest.PortNumber, FRequest.Baud, FRequest.Protocol,
                                    FRequest.ReadEvent);
        return true;
    }
    bool openFromJson(const TJson& obj) override {
        const auto request = LocalLineJson::ReadLine(obj);
        if (!request || request->Mode != LT_RS || FBusy.contains(request->PortNumber)) {
            return false;
        }
        FRequest = *request;
        SetTreeID(request->PortNumber);
        return true;
    }
    ELineSearchState getSearchState() override { return LSS_BASESEARCH; }
    bool StartFastSearch() override { return true; }
    void StopFastSearch() override {}

    LocalLineJson::TLineRequest FRequest;
    const std::set<std::uint32_t>& FBusy;
};

// A data source whose lines are TRecordedLine.
class TRecordingSource : public ITreeDevice {
public:
    explicit TRecordingSource(std::uint32_t id, EAdapterType type = AT_LOCAL)
        : ITreeDevice(id), FType(type) {
        FAdapterID = static_cast<std::int32_t>(id);
    }
    std::string name() const override { return "source " + std::to_string(FTreeID); }
    bool IsSupportedLineType(ELineType) override { return true; }
    bool IsSupportedProtocol(ELineType, EProtocolType) override { return true; }
    bool IntValueIsValid(std::int32_t, ELineType) override { return true; }
    bool StringValueIsValid(const std::string&, ELineType) override { return true; }
    std::int32_t AddAsyncCommand(std::int32_t, const TStringBytes&, TOnDeviceAnswer) override {
        return -1;
    }
    void RemoveLine(std::uint32_t) override {}
    bool GetLineInfo(std::uint32_t, TLineInfo&) override { return false; }
    bool Connect() override { return true; }
    void Disconnect() override { ++FDisconnects; }
    EAdapterType adpterType() override { return FType; }
    bool saveParamToJson(TJson&) override { return true; }
    bool loadParamFromJson(const TJson&) override { return true; }
    bool saveLineToJson(TJson& lines) override {
        for (const auto& child : FList) {
            TJson obj = TJson::object();
            if (!static_cast<TBaseLine&>(*child).saveToJson(obj)) {
                return false;
            }
            lines.push_back(std::move(obj));
        }
        return FSaveLines;
    }
    bool loadLineFromJson(const TJson& lines) override {
        bool all = true;
        for (const auto& obj : lines) {
            auto line = std::make_unique<TRecordedLine>(0, this, FBusy);
            if (line->openFromJson(obj)) {
                const auto id = static_cast<std::int32_t>(line->TreeID());
                DoAddLine(id, AddChild(std::move(line))->GetPath());
            } else {
                all = false;
            }
        }
        return all;
    }
    void AddCom(std::uint32_t port, std::int32_t baud, EProtocolType protocol, bool events) {
        TJson obj = TJson::object();
        LocalLineJson::WriteComLine(obj, port, baud, protocol, events);
        ASSERT_TRUE(loadLineFromJson(TJson::array({obj})));
    }
    const LocalLineJson::TLineRequest& Line(std::size_t i) const {
        return static_cast<const TRecordedLine&>(*FList.at(i)).FRequest;
    }

    EAdapterType FType;
    bool FSaveLines = true;
    int FDisconnects = 0;
    std::set<std::uint32_t> FBusy;
};

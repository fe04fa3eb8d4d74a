#pragma once
// TBaseLine: a line of a data source (a serial port, or a line of a hub). Its children
// are the devices on it.

#include "core/LineTypes.h"
#include "core/TreeInterface.h"

#include <nlohmann/json.hpp>

class TBaseLine : public ITreeInterface {
public:
    using TJson = nlohmann::ordered_json;

    explicit TBaseLine(std::uint32_t treeID = 0, ITreeInterface* parent = nullptr);
    ~TBaseLine() override;

    ETreeElementLevel level() const override { return TEL_Line; }
    // A running fast search is stopped before the line and everything on it is marked.
    void SetisLost(bool value) override;

    virtual ELineType lineType() = 0;
    virtual bool saveToJson(TJson& obj) = 0;
    virtual bool openFromJson(const TJson& obj) = 0;
    virtual ELineSearchState getSearchState() = 0;
    virtual bool FastSearchSupport();
    virtual bool StartFastSearch() = 0;
    virtual void StopFastSearch() = 0;

    std::int32_t ImageIndex() const { return FImageIndex; }
    void SetImageIndex(std::int32_t value) { FImageIndex = value; }

protected:
    std::int32_t FImageIndex = -1;
};

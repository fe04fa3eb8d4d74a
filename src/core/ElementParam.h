#pragma once
// TElementParam: one parameter row of an element (not a tree node). A row builds the
// line-protocol command that reads its value, sends it through the controller and turns
// the device's answer into a value text and a colour. The row kinds derive from it.

#include "common/Colors.h"
#include "common/StringBytes.h"
#include "core/AnswerGuard.h"
#include "core/CallBackInterfaces.h"
#include "support/CatalogueText.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Raised with the row id after each answer.
using TIDCallback = TListener<void(std::int32_t ID)>;
// Text and colour of a sensor-state value; set to the owning element's decoders.
using TOnSensorStateDecode = TListener<std::string(const TStringBytes& bytes)>;
using TOnSensorStateColor = TListener<TColor(TColor color, const TStringBytes& bytes)>;

// The notifications of a row. The rows of an element all have the same, so they share one
// set; a row given one of its own gets its own copy.
struct TElementParamHooks {
    TIDCallback OnEndUpdate;
    TOnSensorStateDecode SensorStateDecode;
    TOnSensorStateColor SensorStateColor;
};

class TElementParam {
public:
    TElementParam(std::int32_t ID, TCatalogueText name);
    virtual ~TElementParam();
    TElementParam(const TElementParam&) = delete;
    TElementParam& operator=(const TElementParam&) = delete;

    // Decodes the device's answer (payload without checksum) into value and colour.
    virtual void ParseAnswer(std::int32_t AdapterId, std::int32_t ID,
                             const TStringBytes& answer) = 0;
    virtual TStringBytes GetCommand() = 0;
    virtual std::string GetValue() const;
    virtual TColor Getcolor() const;
    // Takes the command parameters of the row's description; false when they do not fit.
    virtual bool InitCommand(const TStringBytes& commandParams) = 0;

    void clearValue();
    // Sends the row's command; true when it was queued. The answer is parsed when it
    // arrives, and OnEndUpdate is raised afterwards even when parsing failed.
    bool update(std::int32_t AdapterId, std::int32_t DeviceID);

    // The row's name in the active language.
    std::string Name() const { return FName.Text(); }
    std::string Value() const { return GetValue(); }
    // Stores the text; for a sensor state also its raw bytes (ANSI code page).
    void SetValue(const std::string& value);
    TColor color() const { return Getcolor(); }
    void Setcolor(TColor value) { Fcolor = value; }
    std::int32_t ID() const { return FID; }
    bool SensorState() const { return FSensorState; }
    void SetSensorState(bool value) { FSensorState = value; }
    // The raw bytes of a sensor-state value; a value never assigned for other rows.
    const TStringBytes& SensorStateValue() const;
    // The device's last answer to the row's command, as it came (empty before the first
    // one, and again after clearValue).
    const std::vector<std::uint8_t>& RawAnswer() const { return FRawAnswer; }

    const TIDCallback& OnEndUpdate() const { return Hooks().OnEndUpdate; }
    void SetOnEndUpdate(TIDCallback value) { OwnHooks().OnEndUpdate = std::move(value); }
    const TOnSensorStateDecode& SensorStateDecode() const { return Hooks().SensorStateDecode; }
    void SetSensorStateDecode(TOnSensorStateDecode value) {
        OwnHooks().SensorStateDecode = std::move(value);
    }
    const TOnSensorStateColor& SensorStateColor() const { return Hooks().SensorStateColor; }
    void SetSensorStateColor(TOnSensorStateColor value) {
        OwnHooks().SensorStateColor = std::move(value);
    }
    // All three notifications at once, shared with other rows.
    void ShareHooks(std::shared_ptr<const TElementParamHooks> hooks) { FHooks = std::move(hooks); }

protected:
    TCatalogueText FName;
    std::string Fvalue;
    TColor Fcolor = 0;
    std::int32_t FID = 0;
    bool FSensorState = false;
    // Held only once a sensor-state value was set: most rows never have one, and a byte
    // string takes its full size.
    std::unique_ptr<TStringBytes> FSensorStateValue;
    std::vector<std::uint8_t> FRawAnswer;

private:
    const TElementParamHooks& Hooks() const;
    // The row's own set, copied from the shared one first.
    TElementParamHooks& OwnHooks();
    void AnswerReceived(std::int32_t AdapterId, std::int32_t ID, const TStringBytes& answer);

    std::shared_ptr<const TElementParamHooks> FHooks;
    TAnswerGuard FGuard;
};

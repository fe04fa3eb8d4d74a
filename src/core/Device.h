#pragma once
// TDevice: a device on a line (or hooked to a control panel). It holds its elements and,
// for a control panel (type code 0), the devices under it. For elements whose type is
// read from the device it runs the element-search state machine that the zone tree shows.

#include "core/AnswerGuard.h"
#include "core/CallBackInterfaces.h"
#include "core/DeviceElement.h"
#include "core/TreeInterface.h"
#include "support/CatalogueText.h"

#include <cstdint>
#include <memory>
#include <string>

enum EDeviceElementSeachState : std::uint8_t {
    dessStatick = 0,    // nothing to search
    dessMustSearch = 1, // element types must be read
    dessInSearch = 2,
    dessSearched = 3,
    dessParamUpd = 4
};

// Version details read from the device on request; -1 = unknown.
class TDeviceStaticInfo {
public:
    void Assign(const TDeviceStaticInfo& other);

    std::int32_t MonitorVersion() const { return FMonitorVersion; }
    void SetMonitorVersion(std::int32_t value) { FMonitorVersion = value; }
    std::int32_t ConfigVersion() const { return FConfigVersion; }
    void SetConfigVersion(std::int32_t value) { FConfigVersion = value; }
    std::int32_t ConfigMinVersion() const { return FConfigMinVersion; }
    void SetConfigMinVersion(std::int32_t value) { FConfigMinVersion = value; }
    std::int32_t SubVersion() const { return FSubVersion; }
    void SetSubVersion(std::int32_t value) { FSubVersion = value; }

private:
    std::int32_t FMonitorVersion = -1;
    std::int32_t FConfigVersion = -1;
    std::int32_t FConfigMinVersion = -1;
    std::int32_t FSubVersion = -1;
};

class TDevice : public ITreeInterface {
public:
    // A device starts lost; its data source clears the flag once the device is found.
    TDevice(std::uint32_t treeID, ITreeInterface* parent, std::int32_t DeviceID,
            std::int32_t AdapterID, std::int32_t DeviceType, TCatalogueText name,
            std::string version);
    ~TDevice() override;

    // Name and version: "name (1.10)", in loader mode "name (1.10 - <loader text>!)".
    std::string name() const override;
    ETreeElementLevel level() const override { return TEL_Device; }
    // Elements follow the device; hooked devices stay lost when they were lost before.
    void SetisLost(bool value) override;

    // The name in the active language.
    std::string NameOnly() const { return FName.Text(); }
    // Only a control panel (type code 0) takes devices; otherwise the caller keeps it.
    bool AddChildDevice(std::unique_ptr<TDevice>& child);
    // Attaches an element built for this device; a missing element is an assertion
    // failure. Elements of unknown dynamic type join the element search; others of an
    // unknown type are updated at once.
    TDeviceElement* AddElement(std::unique_ptr<TDeviceElement> element);
    // The device's elements in tree order (devices hooked to a console are not among them).
    std::vector<TDeviceElement*> Elements() const;
    // Reads the types of the dynamic elements again (doForce) or those not known yet.
    void RefreshElements(bool doForce);
    // Asks the device for its monitor, configuration and sub-versions.
    void UpdateStaticInfo();

    std::int32_t AdapterID() const { return FAdapterID; }
    std::int32_t DeviceID() const { return FDeviceID; }
    std::int32_t DeviceType() const { return FDeviceType; }
    const std::string& DeviceVersion() const { return FDeviceVersion; }
    bool LoaderMode() const { return FLoaderMode; }
    void SetLoaderMode(bool value) { FLoaderMode = value; }
    TDeviceStaticInfo& StaticInfo() { return FStaticInfo; }
    const TDeviceStaticInfo& StaticInfo() const { return FStaticInfo; }
    EDeviceElementSeachState ElementSearchStasus() const { return FElemetSearchState; }
    std::uint32_t CurrentElementSearch() const { return FCurrElementSearch; }
    std::uint32_t SearchElementCount() const { return FSearchElementCount; }
    std::uint32_t UpdParamCount() const { return FUpdParamCount; }

    // The element-search state machine: handler of the dynamic elements' reports.
    void ElementCallback(EDeviceElementUpdateState state);

protected:
    void StaticInfoAnswer(std::int32_t AdapterId, std::int32_t ID, const TStringBytes& answer);

    std::int32_t FAdapterID;
    std::int32_t FDeviceID;
    std::int32_t FDeviceType;
    std::string FDeviceVersion;
    bool FLoaderMode = false;
    TCatalogueText FName;
    TDeviceStaticInfo FStaticInfo;
    EDeviceElementSeachState FElemetSearchState = dessStatick;
    std::uint32_t FSearchElementCount = 0;
    std::uint32_t FCurrElementSearch = 0;
    std::uint32_t FUpdParamCount = 0;

private:
    TAnswerGuard FGuard;
};

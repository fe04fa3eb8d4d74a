/*
 * Maps the objects of the zone selection window's tree to plain look values: icon names by kind,
 * and the status of column 1. StatusInputOf copies what matters from a node and its model object
 * into a TZoneStatusInput. ZoneStatus then derives the text, icon, animation frame and click
 * action from those values alone, so that step needs no model objects. NodeIconName chooses the
 * icon helper by dynamic type, trying data source, line, device and element in that order.
 */
#include "ui/zones/ZoneNodeLook.h"

#include "core/BaseLine.h"
#include "core/DeviceElement.h"
#include "core/TreeDevice.h"
#include "ui/zones/ZoneTree.h"

std::string DataSourceIconName(EAdapterType type) {
    // Every adapter type other than AT_HUB gets the system icon.
    return type == AT_HUB ? "ICON_HUB" : "ICON_SYSTEM";
}

std::string LineIconName(ELineType type) {
    return type == LT_Ethernet ? "ICON_ETHERNET" : "ICON_COM";
}

std::string DeviceIconName(std::int32_t deviceType) {
    // Types outside 0..90 share the last icon: -1 and 120 both give "DEVICE_ICON_90".
    constexpr std::int32_t LastTypeIcon = 90;
    const std::int32_t shown =
        deviceType >= 0 && deviceType <= LastTypeIcon ? deviceType : LastTypeIcon;
    return "DEVICE_ICON_" + std::to_string(shown);
}

std::string ElementIconName(std::uint16_t elementType) {
    switch (elementType) {
    case 3:
        return "ICON_ZONARI";
    case 9:
        return "ICON_RELAY";
    case 8:
        return "ICON_READER";
    case 30:
        return "ICON_LINK";
    // Any other element type has no icon and gets an empty name.
    default:
        return {};
    }
}

TZoneStatus ZoneStatus(const TZoneStatusInput& in) {
    TZoneStatus status;
    switch (in.Level) {
    case TEL_Adapter:
        // Only a lost hub offers a reconnect; a data source that is not a hub, or a hub that is
        // not lost, shows nothing.
        if (in.Hub && in.Lost) {
            status.Icon = ZSI_Reconnect;
            status.Action = ZSA_Connect;
        }
        break;
    case TEL_Line:
        // A lost line shows no status at all, whatever its search state.
        if (in.Lost) {
            break;
        }
        // During a fast search Progress is both the address shown and the frame: address 10 gives
        // frame 10 % 8 = 2.
        if (in.LineSearch == LSS_FASTSEARCH) {
            status.Text = ZST_AddressCount;
            status.TextArg = in.Progress;
            status.Icon = ZSI_Animation;
            status.Frame = in.Progress % AnimationFrames;
            // The stop action is offered only when the line supports fast search; without that
            // support the animation is only shown.
            status.Action = in.FastSearchSupport ? ZSA_StopFastSearch : ZSA_None;
        } else if (in.LineSearch == LSS_BASESEARCH) {
            status.Icon = ZSI_Search;
            status.Action = in.FastSearchSupport ? ZSA_StartFastSearch : ZSA_None;
        }
        break;
    case TEL_Device:
        if (in.Lost) {
            break;
        }
        switch (in.DeviceSearch) {
        // Both searchable states show the search icon; the click refreshes elements, forced only
        // after they have been searched once.
        case dessMustSearch:
            status.Icon = ZSI_Search;
            status.Action = ZSA_RefreshElements;
            break;
        case dessSearched:
            status.Icon = ZSI_Search;
            status.Action = ZSA_ForceRefresh;
            break;
        case dessInSearch:
            // While elements are read, Progress is the number shown and Animation picks the frame;
            // ZoneTree::ElementRead sets both on the device node.
            status.Text = ZST_LoopType;
            status.TextArg = in.Progress;
            status.Icon = ZSI_Animation;
            status.Frame = in.Animation % AnimationFrames;
            break;
        case dessParamUpd:
            status.Text = ZST_LoopState;
            status.Icon = ZSI_Animation;
            status.Frame = in.Animation % AnimationFrames;
            break;
        // A static device shows nothing, and neither does a parameter.
        case dessStatick:
            break;
        }
        break;
    case TEL_Param:
        break;
    }
    return status;
}

TZoneStatusInput StatusInputOf(const TZoneNode& node) {
    TZoneStatusInput in;
    ITreeInterface& object = *node.Object;
    in.Level = object.level();
    in.Lost = object.isLost();
    in.Progress = node.Progress;
    in.Animation = node.Animation;
    // The first cast that succeeds decides. An object that matches none keeps only its level, lost
    // flag, progress and animation.
    if (auto* source = dynamic_cast<ITreeDevice*>(&object)) {
        in.Hub = source->adpterType() == AT_HUB;
    } else if (auto* line = dynamic_cast<TBaseLine*>(&object)) {
        in.LineSearch = line->getSearchState();
        in.FastSearchSupport = line->FastSearchSupport();
    } else if (auto* device = dynamic_cast<TDevice*>(&object)) {
        in.DeviceSearch = device->ElementSearchStasus();
    }
    return in;
}

std::string NodeIconName(ITreeInterface& object) {
    if (auto* source = dynamic_cast<ITreeDevice*>(&object)) {
        return DataSourceIconName(source->adpterType());
    }
    if (auto* line = dynamic_cast<TBaseLine*>(&object)) {
        return LineIconName(line->lineType());
    }
    if (auto* device = dynamic_cast<TDevice*>(&object)) {
        return DeviceIconName(device->DeviceType());
    }
    if (auto* element = dynamic_cast<TDeviceElement*>(&object)) {
        return ElementIconName(element->ElementType());
    }
    // An object of none of the four kinds has no icon.
    return {};
}

std::string NodeCaption(const ITreeInterface& object) {
    // Path "1/4" and name "Hub" give "[1/4] Hub".
    return "[" + object.GetPath() + "] " + object.name();
}

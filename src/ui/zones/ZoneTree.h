#pragma once
// TZoneTree: the content of the zone selection window without a widget. One node per data
// source of the controller's display list, with its lines, devices and elements below in
// the model's order; every node has a tri-state check, a progress and an animation byte
// and an expanded flag. The notifications of the controller arrive here as paths; a view
// follows the changes through IZoneTreeView.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ITreeInterface;
class TDeviceController;
class TDeviceElement;

enum EZoneCheck : std::uint8_t { ZC_Unchecked = 0, ZC_Mixed = 1, ZC_Checked = 2 };

struct TZoneNode {
    ITreeInterface* Object = nullptr; // nullptr only for the invisible root
    // The object's tree id, kept so that a path can be followed while the controller tells
    // of an object it has already released.
    std::uint32_t Id = 0;
    TZoneNode* Parent = nullptr;
    std::vector<std::unique_ptr<TZoneNode>> Children;
    EZoneCheck Check = ZC_Unchecked;
    std::uint8_t Progress = 0;
    std::uint8_t Animation = 0;
    bool Expanded = false;

    std::size_t Row() const; // place among the parent's children
};

class IZoneTreeView {
public:
    virtual ~IZoneTreeView() = default;
    virtual void AboutToReset() {}
    virtual void Reset() {}
    virtual void AboutToInsert(TZoneNode& /*parent*/, std::size_t /*row*/) {}
    virtual void Inserted() {}
    virtual void AboutToRemove(TZoneNode& /*parent*/, std::size_t /*row*/) {}
    virtual void Removed() {}
    // The node is to be repainted (check, progress, text or icon).
    virtual void Changed(TZoneNode& /*node*/) {}
    virtual void ExpandedChanged(TZoneNode& /*node*/) {}
};

class TZoneTree {
public:
    TZoneTree() = default;
    TZoneTree(const TZoneTree&) = delete;
    TZoneTree& operator=(const TZoneTree&) = delete;

    void SetView(IZoneTreeView* view) { FView = view; }

    // Clears and builds from the display list: data sources and lines expanded, devices and
    // elements collapsed; the elements of the selected list with their checked flag set
    // come back checked.
    void Build(TDeviceController& controller);
    void Clear();

    TZoneNode& Root() { return FRoot; }
    const TZoneNode& Root() const { return FRoot; }
    // The node of a model path ("/0/3/12"). Nearest form: the deepest node reached (the
    // root when not even the first id is there). Exact form: nullptr unless every id is.
    TZoneNode* FindNearest(const std::string& path);
    TZoneNode* FindExact(const std::string& path);
    TZoneNode* NodeOf(const ITreeInterface* object);

    // The node and its subtree take the state; its ancestors follow their children.
    void SetCheck(TZoneNode& node, bool checked);
    // OK: the elements whose node is checked or mixed, depth-first in tree order, each with
    // its checked flag set to whether its node is checked.
    std::vector<ITreeInterface*> CheckedElements();

    void SetExpanded(TZoneNode& node, bool expanded);
    void SetAllExpanded(bool expanded);

    // A line or device appeared at `path` (its own id last): added with its whole subtree
    // and its parent expanded, or, when it is there already, it and the siblings after it
    // repainted.
    void ObjectAdded(const std::string& path, std::uint32_t id);
    // A device lost or found again: it and the siblings after it repainted.
    void ObjectChanged(const std::string& path);
    // A line or data source removed: its node (nearest form) and its subtree deleted.
    void ObjectRemoved(const std::string& path);
    // Fast search of the line at `path` probes `address`.
    void SearchProgress(const std::string& path, std::uint8_t address);
    // An element's reading ended: collapsed, and its device shows its progress.
    void ElementRead(TDeviceElement& element);

private:
    void AddSubtree(TZoneNode& parent, ITreeInterface& object);
    void ChangedFrom(TZoneNode& node);
    void UpdateAncestors(TZoneNode& node);
    void SetSubtree(TZoneNode& node, EZoneCheck state);
    void RemoveNode(TZoneNode& node);
    TZoneNode* Find(const std::string& path, bool nearest);

    TZoneNode FRoot;
    IZoneTreeView* FView = nullptr;
};

// The check state a parent shows for its children's states.
EZoneCheck ParentCheck(const std::vector<EZoneCheck>& children);

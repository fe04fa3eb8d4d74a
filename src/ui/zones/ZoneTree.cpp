/*
 * Keeps a tree of TZoneNode that mirrors the controller's data sources, lines, devices and
 * parameters. Each node holds a three-state check, an expansion flag and search progress. An
 * optional IZoneTreeView is told of changes in Qt model order: an AboutTo... call, the change,
 * then Reset, Inserted or Removed. Build fills the tree and restores the checks of selected
 * parameters, and the Object... and search methods update it from '/'-separated id paths. Checking
 * a node sets its whole subtree and recomputes its ancestors, and CheckedElements writes the
 * result back to the parameter objects.
 */
#include "ui/zones/ZoneTree.h"

#include "core/Device.h"
#include "core/DeviceController.h"
#include "core/DeviceElement.h"
#include "core/ItemNotFound.h"
#include "core/TreeInterface.h"

#include <algorithm>

namespace {

// Empty parts are skipped, so "/1//2/" gives {1, 2}. stoul stops at the first non-digit, so "3x"
// gives 3, while a part like "x" ends the list with the ids read so far.
std::vector<std::uint32_t> SplitPath(const std::string& path) {
    std::vector<std::uint32_t> ids;
    std::size_t pos = 0;
    while (pos < path.size()) {
        const std::size_t next = path.find('/', pos);
        const std::string part =
            path.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
        if (!part.empty()) {
            try {
                ids.push_back(static_cast<std::uint32_t>(std::stoul(part)));
            } catch (const std::exception&) {
                break; // the rest of a damaged path cannot be followed
            }
        }
        if (next == std::string::npos) {
            break;
        }
        pos = next + 1;
    }
    return ids;
}

TZoneNode* ChildWithId(TZoneNode& node, std::uint32_t id) {
    for (auto& child : node.Children) {
        if (child->Id == id) {
            return child.get();
        }
    }
    return nullptr;
}

} // namespace

// A linear search among the parent's children; the root is row 0.
std::size_t TZoneNode::Row() const {
    if (Parent == nullptr) {
        return 0;
    }
    const auto& siblings = Parent->Children;
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == this) {
            return i;
        }
    }
    return 0;
}

// A mixed child, or any mix of checked and unchecked children, gives ZC_Mixed: {Checked,
// Unchecked} and {Mixed} both give it. A node with no children counts as unchecked.
EZoneCheck ParentCheck(const std::vector<EZoneCheck>& children) {
    if (children.empty()) {
        return ZC_Unchecked;
    }
    const auto checked = std::count(children.begin(), children.end(), ZC_Checked);
    if (checked == static_cast<std::ptrdiff_t>(children.size())) {
        return ZC_Checked;
    }
    const auto unchecked = std::count(children.begin(), children.end(), ZC_Unchecked);
    return unchecked == static_cast<std::ptrdiff_t>(children.size()) ? ZC_Unchecked : ZC_Mixed;
}

void TZoneTree::Clear() {
    if (FView != nullptr) {
        FView->AboutToReset();
    }
    FRoot.Children.clear();
    if (FView != nullptr) {
        FView->Reset();
    }
}

// The view sees one reset around the whole rebuild, so it never reads nodes that are being freed.
void TZoneTree::Build(TDeviceController& controller) {
    if (FView != nullptr) {
        FView->AboutToReset();
    }
    FRoot.Children.clear();
    IZoneTreeView* view = FView;
    FView = nullptr; // one reset covers the whole build
    // A data source the controller no longer finds by its id gets no node.
    for (const auto& entry : controller.AdapterList()) {
        ITreeInterface* source = nullptr;
        try {
            source = controller.AdapterByID(entry->FID);
        } catch (const EItemNotFound&) {
            continue;
        }
        AddSubtree(FRoot, *source);
    }
    const auto& selected = controller.SelectedList();
    for (const ITreeInterface* object : selected) {
        // Only checked parameters are restored; SetCheck then carries the check up to their
        // ancestors.
        if (object->level() != TEL_Param || !object->Checked()) {
            continue;
        }
        if (TZoneNode* node = NodeOf(object)) {
            SetCheck(*node, true);
        }
    }
    // The view is put back before Reset, so later changes reach it again.
    FView = view;
    if (FView != nullptr) {
        FView->Reset();
    }
}

// Adds a node for the object and, recursively, for all of its Childs(); data sources and lines
// start expanded. The view hears of it as one insert at the end of the parent's rows, because the
// nested calls run with the view unset.
void TZoneTree::AddSubtree(TZoneNode& parent, ITreeInterface& object) {
    auto node = std::make_unique<TZoneNode>();
    node->Object = &object;
    node->Id = object.TreeID();
    node->Parent = &parent;
    node->Expanded = object.level() == TEL_Adapter || object.level() == TEL_Line;
    // The reference stays valid after the move: the unique_ptr moves, the node does not.
    TZoneNode& added = *node;
    if (FView != nullptr) {
        FView->AboutToInsert(parent, parent.Children.size());
    }
    parent.Children.push_back(std::move(node));
    IZoneTreeView* view = FView;
    FView = nullptr; // the subtree arrives with its node
    for (const auto& child : object.Childs()) {
        AddSubtree(added, *child);
    }
    FView = view;
    if (FView != nullptr) {
        FView->Inserted();
    }
}

// Walks the ids down from the root. At the first missing id it returns the deepest node found when
// nearest is set, and nullptr otherwise. An empty or unreadable path returns the root.
TZoneNode* TZoneTree::Find(const std::string& path, bool nearest) {
    TZoneNode* node = &FRoot;
    for (std::uint32_t id : SplitPath(path)) {
        TZoneNode* child = ChildWithId(*node, id);
        if (child == nullptr) {
            return nearest ? node : nullptr;
        }
        node = child;
    }
    return node;
}

TZoneNode* TZoneTree::FindNearest(const std::string& path) {
    return Find(path, true);
}

TZoneNode* TZoneTree::FindExact(const std::string& path) {
    return Find(path, false);
}

// Matches nodes by object pointer, not by id. It builds the chain from the object up through
// Parent(), then descends from the root, taking the child whose Object is each link in turn; any
// link without a node gives nullptr.
TZoneNode* TZoneTree::NodeOf(const ITreeInterface* object) {
    if (object == nullptr) {
        return nullptr;
    }
    std::vector<const ITreeInterface*> chain;
    for (const ITreeInterface* o = object; o != nullptr; o = o->Parent()) {
        chain.push_back(o);
    }
    TZoneNode* node = &FRoot;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        TZoneNode* next = nullptr;
        for (auto& child : node->Children) {
            if (child->Object == *it) {
                next = child.get();
                break;
            }
        }
        if (next == nullptr) {
            return nullptr;
        }
        node = next;
    }
    return node;
}

void TZoneTree::SetSubtree(TZoneNode& node, EZoneCheck state) {
    // A node is reported only when its state changes, but the walk always goes on into the
    // children, whose states may still differ.
    if (node.Check != state) {
        node.Check = state;
        if (FView != nullptr) {
            FView->Changed(node);
        }
    }
    for (auto& child : node.Children) {
        SetSubtree(*child, state);
    }
}

void TZoneTree::UpdateAncestors(TZoneNode& node) {
    // Stops below the root, and at the first ancestor whose state stays the same, because the
    // states above it depend on it alone.
    for (TZoneNode* parent = node.Parent; parent != nullptr && parent != &FRoot;
         parent = parent->Parent) {
        std::vector<EZoneCheck> states;
        for (const auto& child : parent->Children) {
            states.push_back(child->Check);
        }
        const EZoneCheck state = ParentCheck(states);
        if (state == parent->Check) {
            break;
        }
        parent->Check = state;
        if (FView != nullptr) {
            FView->Changed(*parent);
        }
    }
}

void TZoneTree::SetCheck(TZoneNode& node, bool checked) {
    // The root carries no check and is never changed.
    if (&node == &FRoot) {
        return;
    }
    SetSubtree(node, checked ? ZC_Checked : ZC_Unchecked);
    UpdateAncestors(node);
}

// Collects parameter nodes that are not unchecked, depth first in row order (children are pushed
// in reverse). Each collected object's checked flag is set from its node, so a mixed node is
// returned but marked unchecked.
std::vector<ITreeInterface*> TZoneTree::CheckedElements() {
    std::vector<ITreeInterface*> result;
    std::vector<TZoneNode*> stack{&FRoot};
    while (!stack.empty()) {
        TZoneNode* node = stack.back();
        stack.pop_back();
        if (node->Object != nullptr && node->Object->level() == TEL_Param &&
            node->Check != ZC_Unchecked) {
            node->Object->SetChecked(node->Check == ZC_Checked);
            result.push_back(node->Object);
        }
        for (auto it = node->Children.rbegin(); it != node->Children.rend(); ++it) {
            stack.push_back(it->get());
        }
    }
    return result;
}

void TZoneTree::SetExpanded(TZoneNode& node, bool expanded) {
    // The root has no row and no expansion state.
    if (&node == &FRoot) {
        return;
    }
    if (node.Expanded != expanded) {
        node.Expanded = expanded;
        if (FView != nullptr) {
            FView->ExpandedChanged(node);
        }
    }
    // A device whose element types were never read reads them when it is opened.
    if (expanded && node.Object->level() == TEL_Device && !node.Object->isLost()) {
        // Only a device that is not lost and still awaits its first element read starts an
        // unforced refresh; collapsing never does.
        auto* device = dynamic_cast<TDevice*>(node.Object);
        if (device != nullptr && device->ElementSearchStasus() == dessMustSearch) {
            device->RefreshElements(false);
        }
    }
}

// Only nodes with children are opened or closed; leaves keep their flag.
void TZoneTree::SetAllExpanded(bool expanded) {
    std::vector<TZoneNode*> stack;
    for (auto& child : FRoot.Children) {
        stack.push_back(child.get());
    }
    while (!stack.empty()) {
        TZoneNode* node = stack.back();
        stack.pop_back();
        if (!node->Children.empty()) {
            SetExpanded(*node, expanded);
        }
        for (auto& child : node->Children) {
            stack.push_back(child.get());
        }
    }
}

// Reports the node and every later sibling, e.g. row 2 of 5 reports rows 2, 3 and 4; does nothing
// without a view or for the root.
void TZoneTree::ChangedFrom(TZoneNode& node) {
    if (FView == nullptr || node.Parent == nullptr) {
        return;
    }
    auto& siblings = node.Parent->Children;
    for (std::size_t i = node.Row(); i < siblings.size(); ++i) {
        FView->Changed(*siblings[i]);
    }
}

void TZoneTree::ObjectAdded(const std::string& path, std::uint32_t id) {
    // An object already in the tree only refreshes its row and the rows after it.
    if (TZoneNode* existing = FindExact(path)) {
        ChangedFrom(*existing);
        return;
    }
    TZoneNode* parent = FindNearest(path);
    // The new object is looked up by id in the model object of the deepest node that exists; under
    // the root, or when that id is not found, nothing is added.
    ITreeInterface* object =
        parent == &FRoot || parent->Object == nullptr ? nullptr : parent->Object->FindElement(id);
    if (object == nullptr) {
        return;
    }
    AddSubtree(*parent, *object);
    // The parent's check follows its new child.
    UpdateAncestors(*parent->Children.back());
    // Opening the parent shows the new child; for a device it may also start the element read (see
    // SetExpanded).
    SetExpanded(*parent, true);
    if (FView != nullptr) {
        FView->Changed(*parent);
    }
}

void TZoneTree::ObjectChanged(const std::string& path) {
    // A path that ends at a missing node refreshes its deepest existing ancestor; the root is
    // never reported.
    TZoneNode* node = FindNearest(path);
    if (node != &FRoot) {
        ChangedFrom(*node);
    }
}

void TZoneTree::RemoveNode(TZoneNode& node) {
    // The row is taken before the erase, which destroys the node and its whole subtree, so the
    // node must not be used afterwards.
    TZoneNode& parent = *node.Parent;
    const std::size_t row = node.Row();
    if (FView != nullptr) {
        FView->AboutToRemove(parent, row);
    }
    parent.Children.erase(parent.Children.begin() + static_cast<std::ptrdiff_t>(row));
    if (FView != nullptr) {
        FView->Removed();
    }
    // The remaining children are recounted through the first of them; a parent left without
    // children keeps its old check.
    if (&parent != &FRoot && !parent.Children.empty()) {
        UpdateAncestors(*parent.Children.front());
    }
}

void TZoneTree::ObjectRemoved(const std::string& path) {
    // A path that finds nothing below the root removes nothing.
    TZoneNode* node = FindNearest(path);
    if (node != &FRoot) {
        RemoveNode(*node);
    }
}

void TZoneTree::SearchProgress(const std::string& path, std::uint8_t address) {
    // The address becomes the node's Progress, which StatusInputOf passes on to column 1.
    TZoneNode* node = FindNearest(path);
    if (node == &FRoot) {
        return;
    }
    node->Progress = address;
    if (FView != nullptr) {
        FView->Changed(*node);
    }
}

// Refreshes the element's row and collapses it. The element's id and the device's current element
// search are recorded on the device node as Progress and Animation, the values column 1 shows
// while elements are read. An element without a node changes nothing.
void TZoneTree::ElementRead(TDeviceElement& element) {
    TZoneNode* node = NodeOf(&element);
    if (node == nullptr) {
        return;
    }
    if (FView != nullptr) {
        FView->Changed(*node);
    }
    SetExpanded(*node, false);
    TZoneNode* deviceNode = node->Parent;
    if (deviceNode == nullptr || deviceNode == &FRoot) {
        return;
    }
    // Only the low 8 bits are kept: a TreeID of 0x105 gives Progress 5.
    deviceNode->Progress = static_cast<std::uint8_t>(element.TreeID() & 0xFF);
    if (auto* device = dynamic_cast<TDevice*>(deviceNode->Object)) {
        deviceNode->Animation = static_cast<std::uint8_t>(device->CurrentElementSearch() & 0xFF);
    }
    if (FView != nullptr) {
        FView->Changed(*deviceNode);
    }
}

#pragma once
// ITreeInterface: every node of the device tree (data source, line, device, element).
// A node owns its children; its path is "/" + tree id for each node from the data source
// down (/0/3/12/5), the key by which windows and listeners find nodes.

#include "core/TreeChildIndex.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum ETreeElementLevel : std::uint8_t {
    TEL_Adapter = 0,
    TEL_Line = 1,
    TEL_Device = 2,
    TEL_Param = 3
};

class ITreeInterface {
public:
    using TChildList = std::vector<std::unique_ptr<ITreeInterface>>;

    // The parent is only recorded; AddChild is what attaches a node to its parent.
    explicit ITreeInterface(std::uint32_t treeID = 0, ITreeInterface* parent = nullptr);
    virtual ~ITreeInterface();

    ITreeInterface(const ITreeInterface&) = delete;
    ITreeInterface& operator=(const ITreeInterface&) = delete;

    std::uint32_t TreeID() const { return FTreeID; }
    // A node already in its parent's list stays found by its new id.
    void SetTreeID(std::uint32_t treeID);

    const TChildList& Childs() const { return FList; }
    std::size_t ChildCount() const { return FList.size(); }
    ITreeInterface* Child(std::size_t index) const { return FList.at(index).get(); }

    bool Checked() const { return FChecked; }
    void SetChecked(bool value) { FChecked = value; }

    ITreeInterface* Parent() const { return FParent; }
    void SetParent(ITreeInterface* parent) { FParent = parent; }

    bool isLost() const { return FisLost; }
    // Marks the node and, through the children's own setters, its whole subtree.
    virtual void SetisLost(bool value);

    // Releases all children.
    virtual void clear();
    virtual std::string name() const = 0;
    virtual ETreeElementLevel level() const = 0;

    // Takes the child, sets its parent and appends it; returns the child.
    ITreeInterface* AddChild(std::unique_ptr<ITreeInterface> child);
    // Removes and releases the first child with that id; nothing when there is none.
    void RemoveChild(std::uint32_t treeID);
    // Removes the first child with that id and hands it over (its parent stays recorded);
    // nullptr when there is none.
    std::unique_ptr<ITreeInterface> TakeChild(std::uint32_t treeID);
    // The first direct child with that id, or nullptr; without a walk of a long list.
    ITreeInterface* FindElement(std::uint32_t treeID) const;
    std::string GetPath() const;

protected:
    std::uint32_t FTreeID = 0;
    // Changed only through AddChild, RemoveChild and clear, which keep FIndex.
    TChildList FList;
    TTreeChildIndex FIndex;
    bool FChecked = false;
    ITreeInterface* FParent = nullptr;
    bool FisLost = false;
};

#pragma once
// The elements below a node of the model, depth-first in tree order: what "every element"
// means when the program selects everything it has found.

#include <vector>

class ITreeInterface;

// Appends the node itself when it is an element, else the elements of its subtree.
void CollectElements(ITreeInterface& node, std::vector<ITreeInterface*>& list);

#pragma once
// The zone selection window's tree as text, one node a line: indented by two blanks a
// level, the kind of the node ("source", "line", "device", "element"), the caption the
// window shows and, after a tab, its status text when it has one. The demo prints it
// beside the window's picture, for checks that read text rather than pixels.

#include <QString>

class TZoneTree;
class TZoneTreeModel;

QString ZoneTreeText(const TZoneTree& tree, const TZoneTreeModel& model);

#include "ZoneTreeText.h"

#include "core/TreeInterface.h"
#include "ui/zones/ZoneTree.h"
#include "ui/zones/ZoneTreeModel.h"

namespace {

const char* KindName(const ITreeInterface& object) {
    switch (object.level()) {
    case TEL_Adapter:
        return "source";
    case TEL_Line:
        return "line";
    case TEL_Device:
        return "device";
    case TEL_Param:
        return "element";
    }
    return "node";
}

void AppendNodes(const TZoneNode& parent, const TZoneTreeModel& model, int depth, QString& text) {
    for (const auto& child : parent.Children) {
        const TZoneNode& node = *child;
        text += QString(depth * 2, QLatin1Char(' '));
        text += QLatin1String(node.Object != nullptr ? KindName(*node.Object) : "node");
        text += QLatin1Char(' ') + model.IndexOf(node, 0).data(Qt::DisplayRole).toString();
        const QString status = model.IndexOf(node, 1).data(Qt::DisplayRole).toString();
        if (!status.isEmpty()) {
            text += QLatin1Char('\t') + status;
        }
        text += QLatin1Char('\n');
        AppendNodes(node, model, depth + 1, text);
    }
}

} // namespace

QString ZoneTreeText(const TZoneTree& tree, const TZoneTreeModel& model) {
    QString text;
    AppendNodes(tree.Root(), model, 0, text);
    return text;
}

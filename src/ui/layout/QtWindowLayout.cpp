/*
 * Converts between a live Qt window and plain TWindowLayout values: CaptureLayout reads the normal
 * bounds, show state, named splitter panes and named horizontal table headers, and ApplyLayout
 * writes them back by matching the same names. SettleLayout forces a pending layout pass, so both
 * functions see the sizes the window will be shown with. CurrentScreens gathers the screen and
 * window rectangles that the placement rules centre over.
 */
#include "ui/layout/QtWindowLayout.h"

#include "ui/layout/FormState.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QSplitter>
#include <QWidget>

namespace {

TLayoutRect ToLayout(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

QRect ToQt(const TLayoutRect& r) {
    return {r.Left, r.Top, r.Width, r.Height};
}

std::string NameOf(const QObject& object) {
    return object.objectName().toStdString();
}

// The name a table's columns are kept under: its view's, or its own for a header alone.
std::string TableName(const QHeaderView& header) {
    if (const auto* view = qobject_cast<const QAbstractItemView*>(header.parentWidget())) {
        if (!view->objectName().isEmpty()) {
            return NameOf(*view);
        }
    }
    return NameOf(header);
}

// findChildren searches all descendants, so tables in nested widgets are included; vertical
// headers and unnamed tables are skipped.
std::vector<QHeaderView*> Tables(const QWidget& window) {
    std::vector<QHeaderView*> tables;
    for (QHeaderView* header : window.findChildren<QHeaderView*>()) {
        if (header->orientation() == Qt::Horizontal && !TableName(*header).empty()) {
            tables.push_back(header);
        }
    }
    return tables;
}

// With the last section stretched, the column shown last is returned by its logical index;
// otherwise the first column in Stretch or ResizeToContents mode. A table with none of these has
// every width restored.
std::optional<int> AutoSizedColumn(const QHeaderView& header) {
    if (header.count() == 0) {
        return std::nullopt;
    }
    if (header.stretchLastSection()) {
        return header.logicalIndex(header.count() - 1);
    }
    for (int i = 0; i < header.count(); ++i) {
        const QHeaderView::ResizeMode mode = header.sectionResizeMode(i);
        if (mode == QHeaderView::Stretch || mode == QHeaderView::ResizeToContents) {
            return i;
        }
    }
    return std::nullopt;
}

int ShowStateOf(const QWidget& window) {
    if (window.isMaximized()) {
        return WSS_Maximized;
    }
    return window.isMinimized() ? WSS_Minimized : WSS_Normal;
}

} // namespace

void SettleLayout(QWidget& window) {
    window.ensurePolished();
    if (QLayout* layout = window.layout()) {
        layout->activate();
    }
    // A splitter lays out its panes only when it is resized or shown.
    for (QSplitter* splitter : window.findChildren<QSplitter*>()) {
        splitter->refresh();
    }
}

TWindowLayout CaptureLayout(const QWidget& window) {
    TWindowLayout layout;
    // A maximised window is kept with the bounds it returns to.
    const QRect bounds =
        window.isMaximized() || window.isMinimized() ? window.normalGeometry() : window.geometry();
    layout.Bounds = ToLayout(bounds);
    layout.ShowState = ShowStateOf(window);
    // A window whose minimum and maximum sizes are equal cannot be resized and is later only
    // moved.
    layout.Sizeable = window.minimumSize() != window.maximumSize();

    for (const QSplitter* splitter : window.findChildren<QSplitter*>()) {
        const bool stacked = splitter->orientation() == Qt::Vertical;
        const QList<int> sizes = splitter->sizes();
        // Positions run along the splitter including each handle: sizes 200 and 300 with a 5-pixel
        // handle give panes at 0 and 205. Unnamed panes are not kept but still advance the
        // position.
        int pos = 0;
        for (int i = 0; i < splitter->count() && i < sizes.size(); ++i) {
            const QWidget* pane = splitter->widget(i);
            if (!pane->objectName().isEmpty()) {
                layout.Panes.push_back({NameOf(*pane), stacked, pos, sizes[i]});
            }
            pos += sizes[i] + splitter->handleWidth();
        }
    }
    for (const QHeaderView* header : Tables(window)) {
        TTableLayout table;
        table.Name = TableName(*header);
        for (int i = 0; i < header->count(); ++i) {
            table.Widths.push_back(header->sectionSize(i));
        }
        table.AutoSizedColumn = AutoSizedColumn(*header);
        layout.Tables.push_back(std::move(table));
    }
    return layout;
}

void ApplyLayout(QWidget& window, const TWindowLayout& layout, bool placeWindow) {
    if (placeWindow) {
        // The state is cleared first so the geometry set next is the normal one; maximising again
        // afterwards keeps those bounds to restore to.
        if (window.isMaximized() || window.isMinimized()) {
            window.setWindowState(window.windowState() &
                                  ~(Qt::WindowMaximized | Qt::WindowMinimized));
        }
        const QRect bounds = ToQt(layout.Bounds);
        if (layout.Sizeable) {
            window.setGeometry(bounds);
        } else {
            window.move(bounds.topLeft());
        }
        // A window closed while minimised opens normal: a program that starts as an icon
        // looks as if it had not started.
        if (layout.ShowState == WSS_Maximized) {
            window.setWindowState(window.windowState() | Qt::WindowMaximized);
        }
    }
    // Done after placing, so the pane sizes below are set against the new window size.
    SettleLayout(window);

    for (QSplitter* splitter : window.findChildren<QSplitter*>()) {
        QList<int> sizes = splitter->sizes();
        bool changed = false;
        for (int i = 0; i < splitter->count() && i < sizes.size(); ++i) {
            const std::string name = NameOf(*splitter->widget(i));
            for (const TPaneLayout& pane : layout.Panes) {
                // Each stored pane with the widget's name is taken in turn, so with duplicate
                // names the last one wins; unmatched panes keep their sizes.
                if (!name.empty() && pane.Name == name) {
                    sizes[i] = pane.Size;
                    changed = true;
                }
            }
        }
        if (changed) {
            splitter->setSizes(sizes);
        }
    }
    for (QHeaderView* header : Tables(window)) {
        const std::string name = TableName(*header);
        const std::optional<int> autoSized = AutoSizedColumn(*header);
        // Every table with this name gets the widths; stored widths beyond the header's count are
        // ignored, and the auto-sized column keeps its own width.
        for (const TTableLayout& table : layout.Tables) {
            if (table.Name != name) {
                continue;
            }
            for (int i = 0; i < header->count() && i < static_cast<int>(table.Widths.size()); ++i) {
                if (autoSized != i) {
                    header->resizeSection(i, table.Widths[static_cast<std::size_t>(i)]);
                }
            }
        }
    }
}

TScreenInfo CurrentScreens(const QWidget& window) {
    TScreenInfo screens;
    // Without a primary screen these values stay zero, and centring on the screen then uses an
    // empty area at the origin.
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        screens.ScreenWidth = primary->geometry().width();
        screens.ScreenHeight = primary->geometry().height();
        screens.WorkArea = ToLayout(primary->availableGeometry());
        screens.Desktop = ToLayout(primary->virtualGeometry());
    }
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens.WorkAreas.push_back(ToLayout(screen->availableGeometry()));
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // The first top-level main window other than this one, so the main window itself gets
        // none.
        if (top != &window && qobject_cast<QMainWindow*>(top) != nullptr) {
            screens.MainWindow = ToLayout(top->geometry());
            break;
        }
    }
    if (const QWidget* parent = window.parentWidget()) {
        const QWidget* owner = parent->window();
        // The owner counts only when it has a form state of its own; otherwise Owner stays empty
        // and the owner-centre rule leaves the bounds unchanged.
        if (TFormState::Of(*owner) != nullptr) {
            screens.Owner = ToLayout(owner->geometry());
        }
    }
    return screens;
}

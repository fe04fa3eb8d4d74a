#pragma once
// Widget tests that drive a modal dialog: the dialog runs its own event loop, so the test
// acts on it from a timer that fires once the dialog is up.

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

// Runs `act` on the modal dialog of type T that `action` opens, then closes the dialog if
// `act` left it open.
template <class T> void WithDialog(QAction* action, std::function<void(T&)> act) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        act(*dialog);
        if (dialog->isVisible()) {
            dialog->reject();
        }
    });
    action->trigger();
    EXPECT_TRUE(seen);
}

#pragma once
// Shared by the dialog tests of the window: widget lookup, reading and
// writing one settings group, and a fixture without a settings file.

#include <gtest/gtest.h>

#include "ini_groups.h"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

template <class T>
T* child(QWidget& parent, const char* name)
{
    T* widget = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Runs `act` on the modal dialog that the next event loop shows.
inline void onNextModal(std::function<void(QWidget*)> act)
{
    QTimer::singleShot(0, [act = std::move(act)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            ADD_FAILURE() << "no modal dialog";
            return;
        }
        act(modal);
    });
}

// Dialogs store their group in the working directory's settings file when
// destroyed; each test starts without one.
class FreshSettings : public ::testing::Test {
protected:
    void SetUp() override { QFile::remove(QStringLiteral("veltor.ini")); }
};

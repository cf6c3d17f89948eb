#pragma once
// Shared by the dialog tests of the window: widget lookup, reading and
// writing one settings group, the answers to modal dialogs, and a fixture
// without a settings file.

#include <gtest/gtest.h>

#include "ini_groups.h"
#include "modal_dialogs.h"

#include <QFile>
#include <QWidget>

template <class T>
T* child(QWidget& parent, const char* name)
{
    T* widget = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Dialogs store their group in the working directory's settings file when
// destroyed; each test starts without one.
class FreshSettings : public ::testing::Test {
protected:
    void SetUp() override { QFile::remove(QStringLiteral("veltor.ini")); }
};

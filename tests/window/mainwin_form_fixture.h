// A main window built from its form alone, and helpers that read the built
// widget tree back as plain values the tests compare with their tables.
#pragma once

#include <gtest/gtest.h>

#include <QBoxLayout>
#include <QKeySequence>
#include <QGridLayout>
#include <QLayout>
#include <QMainWindow>
#include <QSpacerItem>
#include <QString>
#include <QStringList>
#include <QTextDocument>

#include "ui_mainwin.h"

#include <ostream>

// Readable failure messages for the toolkit's texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& texts, std::ostream* os)
{
    *os << '[' << texts.join(QStringLiteral(", ")).toStdString() << ']';
}

inline void PrintTo(const QKeySequence& keys, std::ostream* os)
{
    *os << '"' << keys.toString().toStdString() << '"';
}

// Registers the program's compiled-in images (the window icon and the logo
// panel); the resources live in a static library.
inline void initProgramResources()
{
    Q_INIT_RESOURCE(veltor);
}

class MainWinFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initProgramResources(); }

    void SetUp() override { ui.setupUi(&window); }

    template <class T>
    T* find(const char* name) const
    {
        return window.findChild<T*>(QString::fromLatin1(name));
    }

    QMainWindow window;
    Ui_MainWinClass ui;
};

// The text a user sees in a label or tool tip, whether it is stored as plain
// or rich text; paragraphs and lines are joined by line feeds.
inline QString visibleText(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// A layout as text: "row[...]", "col[...]" or "grid[...]" around its items
// in order, each a widget's object name, a nested layout, "hstretch" or
// "vstretch" for an expanding spacer, or "gapWxH" for a fixed one.
inline QString describeLayout(const QLayout* layout)
{
    if (!layout)
        return QStringLiteral("none");
    QStringList parts;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* widget = item->widget()) {
            parts << widget->objectName();
        } else if (QLayout* inner = item->layout()) {
            parts << describeLayout(inner);
        } else if (QSpacerItem* spacer = item->spacerItem()) {
            const QSizePolicy policy = spacer->sizePolicy();
            if (policy.horizontalPolicy() & QSizePolicy::ExpandFlag)
                parts << QStringLiteral("hstretch");
            else if (policy.verticalPolicy() & QSizePolicy::ExpandFlag)
                parts << QStringLiteral("vstretch");
            else
                parts << QStringLiteral("gap%1x%2").arg(spacer->sizeHint().width()).arg(spacer->sizeHint().height());
        }
    }
    QString kind = QStringLiteral("grid");
    if (auto* box = qobject_cast<const QBoxLayout*>(layout)) {
        const bool horizontal = box->direction() == QBoxLayout::LeftToRight
            || box->direction() == QBoxLayout::RightToLeft;
        kind = horizontal ? QStringLiteral("row") : QStringLiteral("col");
    }
    return kind + QLatin1Char('[') + parts.join(QLatin1Char(' ')) + QLatin1Char(']');
}

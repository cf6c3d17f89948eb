// The export dialog's height over several sessions of the program. Each
// session builds the dialog, which reads "ExportOptions" from veltor.ini,
// opens it modally for each export and destroys it at the end, which writes
// the group back. Within a session the options panel comes and goes by its
// button, and "Load Default Settings" reads the defaults file's group, which
// holds no geometry. The dialog starts each opening and each session with the
// height it last had, shows the panel at one height and hides it at another
// every time, and never gets taller than the screen leaves room for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QScreen>

#include "dialog_settings_support.h"
#include "exportfiledialog.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using ExportDialogSessionsTest = FreshSettings;

// The dialog at one moment of a script.
struct Seen {
    char step;
    int session;
    int height;
    bool panel;
    QRect frame;
    QRect available;
    int panelHint; // the options panel's own height
};

std::ostream& operator<<(std::ostream& os, const Seen& s)
{
    return os << s.step << " (session " << s.session << "): height " << s.height << (s.panel ? " with" : " without")
              << " options, frame " << s.frame.y() << "+" << s.frame.height();
}

void fillScreenHeight(QWidget& dialog)
{
    const QRect available = dialog.screen()->availableGeometry();
    const int titleBar = dialog.frameGeometry().height() - dialog.height();
    dialog.move(dialog.x(), available.top());
    dialog.resize(dialog.width(), available.height() - titleBar);
}

// Runs a script of user steps and notes the dialog after each:
//   o ... c  an export: the dialog opens modally, the steps between run
//            while it is open, then it is cancelled
//     t      a click on "Show Options"/"Hide Options"
//     m      the user drags the dialog down to its least height
//     M      the user drags it up to the full height of the screen
//   d        "Load Default Settings" while the dialog is closed
//   r        the program ends and starts again
std::vector<Seen> runSessions(const std::string& script)
{
    auto dialog = std::make_unique<ExportFileDialog>(nullptr);
    std::vector<Seen> seen;
    int session = 1;
    const auto note = [&](char step) {
        seen.push_back({step, session, dialog->height(), dialog->findChild<QGroupBox*>("optionsBox")->isVisibleTo(dialog.get()),
                        dialog->frameGeometry(), dialog->screen()->availableGeometry(),
                        dialog->findChild<QGroupBox*>("optionsBox")->sizeHint().height()});
    };
    for (size_t at = 0; at < script.size(); ++at) {
        switch (script[at]) {
        case 'r':
            dialog.reset();
            ++session;
            dialog = std::make_unique<ExportFileDialog>(nullptr);
            note('r');
            break;
        case 'd':
            QFile::remove(QStringLiteral("veltor.ini"));
            EXPECT_TRUE(QFile::copy(QStringLiteral(VELTOR_SOURCE_DIR "/share/veltor.defconf"), "veltor.ini"));
            dialog->readSettings(QString());
            note('d');
            break;
        case 'o': {
            const size_t close = script.find('c', at);
            const std::string inside = script.substr(at + 1, close - at - 1);
            DialogScript whileOpen;
            whileOpen.then([&](QWidget*) {
                note('o');
                for (const char step : inside) {
                    if (step == 't')
                        dialog->findChild<QPushButton*>("detailsButton")->click();
                    else if (step == 'm')
                        dialog->resize(dialog->width(), dialog->minimumSizeHint().height());
                    else if (step == 'M')
                        fillScreenHeight(*dialog);
                    QApplication::processEvents();
                    note(step);
                }
                dialog->reject();
            });
            dialog->exec();
            note('c');
            at = close;
            break;
        }
        default:
            ADD_FAILURE() << "unknown step " << script[at];
        }
    }
    return seen;
}

// Never taller than the screen's available height, title bar included, and,
// where the panel changed the height, not reaching below the screen. (Where
// a restart restores the place, Qt may put it a title bar's height lower.)
void expectOnScreen(const std::vector<Seen>& seen)
{
    for (const Seen& s : seen) {
        EXPECT_LE(s.frame.height(), s.available.height()) << s;
        if (s.step == 't') {
            EXPECT_LE(s.frame.bottom(), s.available.bottom()) << s;
        }
    }
}

// Opening the dialog and starting the program again keep the size and panel
// of the step before.
void expectKept(const std::vector<Seen>& seen)
{
    for (size_t i = 1; i < seen.size(); ++i) {
        if (seen[i].step != 'o' && seen[i].step != 'r')
            continue;
        EXPECT_EQ(seen[i].height, seen[i - 1].height) << seen[i];
        EXPECT_EQ(seen[i].panel, seen[i - 1].panel) << seen[i];
    }
}

// From note `from` on, one height with the options and one without.
void expectStable(const std::vector<Seen>& seen, size_t from)
{
    std::set<int> with, without;
    for (size_t i = from; i < seen.size(); ++i)
        (seen[i].panel ? with : without).insert(seen[i].height);
    EXPECT_EQ(with.size(), 1u);
    EXPECT_EQ(without.size(), 1u);
    if (!with.empty() && !without.empty()) {
        EXPECT_GT(*with.begin(), *without.begin());
    }
}

size_t firstOf(const std::vector<Seen>& seen, char step, int session = 1)
{
    for (size_t i = 0; i < seen.size(); ++i)
        if (seen[i].step == step && seen[i].session >= session)
            return i;
    return seen.size();
}

} // namespace

TEST_F(ExportDialogSessionsTest, RoomForTheOptionsGivesTheSameTwoHeightsInEverySession)
{
    // The user first makes the dialog as low as it goes, so the options fit
    // on the screen on top of it.
    const struct {
        const char* what;
        const char* script;
    } cases[] = {
        {"options left shown over restarts", "omtcrocrotcrocrotcrotc"},
        {"defaults loaded while the options are shown", "omtcdocrotcdrotcrotc"},
        {"options shown and hidden in one opening", "omttcrottcrotcrottc"},
        {"defaults at every session", "omtcdrotcdrotcdrotc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(QStringLiteral("veltor.ini"));
        const std::vector<Seen> seen = runSessions(c.script);
        expectOnScreen(seen);
        expectKept(seen);
        expectStable(seen, firstOf(seen, 'm'));
    }
}

TEST_F(ExportDialogSessionsTest, WithoutRoomTheOptionsEndAtTheScreenAndTheHeightsSettle)
{
    // A dialog as tall as the screen: the options show within it, and hiding
    // them in the same opening gives the height back. Across a restart only
    // the panel's own height is known, so the height without them settles
    // one session later.
    const std::vector<Seen> seen = runSessions("oMttcrotcrotcrotcrotcrottc");
    ASSERT_EQ(seen.at(1).step, 'M');
    ASSERT_LT(seen.at(2).height - seen.at(1).height, seen.at(2).panelHint) << "the options fit: nothing tested";
    expectOnScreen(seen);
    expectKept(seen);
    EXPECT_EQ(seen.at(3).height, seen.at(1).height) << "shown and hidden again in one opening";
    expectStable(seen, firstOf(seen, 'r', 3));
}

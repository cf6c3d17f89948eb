// A long session of the real main window against the simulated unit at
// instant pacing:
//   veltor_soak [--acquisitions N] [--stall-seconds S] [--seed K] [--trace]
// Run it by scripts/soak, which gives it a working directory holding the
// bitstreams and an X server. Prints its figures; exits 0 when the session
// passed, 1 when it found a fault, 3 on a stall of the window itself.
#include "soakdriver.h"
#include "usbmodule_control.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool parse(int argc, char** argv, SoakOptions& opt)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--trace") == 0) {
            opt.trace = true;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const std::string value = argv[++i];
        try {
            if (std::strcmp(arg, "--acquisitions") == 0)
                opt.acquisitions = std::stoull(value);
            else if (std::strcmp(arg, "--stall-seconds") == 0)
                opt.stallSeconds = std::stoi(value);
            else if (std::strcmp(arg, "--seed") == 0)
                opt.seed = quint32(std::stoul(value));
            else
                return false;
        } catch (const std::exception&) {
            return false;
        }
    }
    return opt.acquisitions >= 1 && opt.stallSeconds >= 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(veltor);
    SoakOptions opt;
    if (!parse(argc, argv, opt)) {
        std::fprintf(stderr, "usage: %s [--acquisitions N] [--stall-seconds S] [--seed K] [--trace]\n", argv[0]);
        return 2;
    }
    // Shorter runs take their memory reading after the first half.
    if (opt.acquisitions < 2 * opt.warmUp)
        opt.warmUp = opt.acquisitions / 2;
    opt.autoSaveDir = QDir::currentPath() + QStringLiteral("/autosave");

    usbsim::setInstantPacing(true);
    int result = 1;
    {
        SoakWin window;
        window.resize(1280, 900);
        window.show();
        SoakDriver driver(window, opt);
        QTimer::singleShot(200, &driver, [&] {
            driver.start([&](int code) {
                result = code;
                QTimer::singleShot(0, &app, &QApplication::quit);
            });
        });
        app.exec();
    }
    return result;
}

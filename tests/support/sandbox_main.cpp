// Test entry point: every test program runs in a fresh temporary working
// directory with its configuration home and time zone pinned, so nothing a
// test writes (log files, settings, data files) lands outside its sandbox.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>

#ifdef VELTOR_TEST_WITH_QAPP
#include <QApplication>

#include "xserver.h"
#endif

namespace {

std::filesystem::path makeSandbox()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "veltor-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return {};
    return pattern;
}

} // namespace

#ifdef VELTOR_TEST_WITH_QAPP
// Qt 5's platform plugins never free their screen and the objects hanging
// off it; only those allocations are exempt from leak checking.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n"
           "leak:QPlatformScreen::QPlatformScreen\n"
           "leak:QScreen::QScreen\n"
           "leak:QWindowSystemInterface::handleScreenAdded\n"
           "leak:QtSharedPointer::ExternalRefCountData::getAndRef\n"
           // On a real X server the platform plugin opens a D-Bus session
           // connection whose buffer lives until exit.
           "leak:libdbus-1.so\n"
#ifdef VELTOR_TEST_PLATFORM_THEME
           // The desktop-portal theme keeps its unanswered D-Bus query to the
           // portal alive until exit.
           "leak:libqxdgdesktopportal.so\n"
#endif
        ;
}
#endif

#ifdef VELTOR_TEST_PLATFORM_THEME
// Full allocation stacks, so the theme's suppression finds the theme's code
// under the Qt calls that allocate.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
#endif

#ifdef VELTOR_TEST_WITH_QAPP
// CTest's code for a skipped program (SKIP_RETURN_CODE in tests/CMakeLists.txt).
constexpr int kSkipped = 77;
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
#ifdef VELTOR_TEST_WITH_QAPP
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // A program meant for a real X server skips, in one line, where there is
    // none instead of letting the platform plugin abort it.
    if (std::string(getenv("QT_QPA_PLATFORM")).rfind("xcb", 0) == 0) {
        const std::string missing = missingXServer();
        if (!missing.empty()) {
            std::printf("%s: skipped, %s\n", std::filesystem::path(argv[0]).filename().c_str(), missing.c_str());
            return kSkipped;
        }
        // Nothing here draws with OpenGL, and Mesa's GLX driver, loaded for
        // every window otherwise, keeps an allocation past exit.
        setenv("QT_XCB_GL_INTEGRATION", "none", 0);
    }
#endif
    const std::filesystem::path sandbox = makeSandbox();
    if (sandbox.empty() || chdir(sandbox.c_str()) != 0)
        return 2;
    setenv("XDG_CONFIG_HOME", sandbox.c_str(), 1);
    setenv("HOME", sandbox.c_str(), 1);
    setenv("TZ", "UTC", 1);
    tzset();
#ifdef VELTOR_TEST_WITH_QAPP
#ifdef VELTOR_TEST_PLATFORM_THEME
    // A desktop theme that offers native dialogs; read once, by the
    // application object.
    setenv("QT_QPA_PLATFORMTHEME", VELTOR_TEST_PLATFORM_THEME, 1);
#endif
    QApplication app(argc, argv);
#endif
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
    std::filesystem::remove_all(sandbox, ignored);
    return result;
}

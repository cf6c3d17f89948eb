#pragma once
// A full disk while the guard lives: no file of this process may grow past
// `limit` bytes, and a write beyond it fails (EFBIG) instead of ending the
// process. Only the soft limit is lowered, so the guard can raise it back
// without privileges; root is held to it like any user.

#include <csignal>
#include <sys/resource.h>

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (getrlimit(RLIMIT_FSIZE, &saved) != 0)
            return;
        rlimit bound = saved;
        bound.rlim_cur = limit;
        held = setrlimit(RLIMIT_FSIZE, &bound) == 0;
    }

    ~FileSizeLimit()
    {
        if (held)
            setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
    }

    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // False when the limit could not be set; a test that needs it stops there.
    bool holds() const { return held; }

private:
    rlimit saved{};
    void (*oldHandler)(int) = SIG_DFL;
    bool held = false;
};

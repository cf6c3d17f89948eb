#pragma once
// Prefixes that stay in the autosave directory and ones that leave it: the
// rule and the preferences field that applies it are checked on one table.

struct AutoSavePrefixCase {
    const char* prefix;
    bool allowed;
};

inline constexpr AutoSavePrefixCase kAutoSavePrefixCases[] = {
    {"", true},        {"run", true},      {"run_01-", true},  {".", true},        {"...", true},
    {"..run", true},   {"run..", true},    {"..", false},      {"/", false},       {"a/b", false},
    {"../x", false},   {"/tmp/x", false},  {"run/", false},    {"\\", false},      {"a\\b", false},
    {"..\\x", false},
};

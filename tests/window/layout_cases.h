#pragma once
// What each combination of layout, maximised graph and controls shows: one
// table for the rule and for the window that follows it. The order walks
// the window through every state from another.

struct LayoutCase {
    bool standard, maximized, proficient;
    bool standardControls;
    const char* title;
    bool bottomWidget, bottomFrame, bottomFrame2, rightFrame;
};

inline constexpr const char* kRangeTitle = "RANGE SETTINGS";
inline constexpr const char* kProcessTitle = "PROCESS PARAMETERS";

inline constexpr LayoutCase kLayoutCases[] = {
    {true, false, false, true, kRangeTitle, false, false, false, true},     // automatic
    {true, false, true, true, kRangeTitle, false, false, false, true},      // automatic, proficient
    {false, false, false, false, kProcessTitle, true, false, true, true},   // manual, plain controls
    {false, false, true, false, kProcessTitle, true, true, false, true},    // manual, proficient controls
    {true, true, false, true, kRangeTitle, false, false, false, false},     // maximised graph
    {true, true, true, true, kRangeTitle, false, false, false, false},
    {false, true, false, false, kProcessTitle, false, false, false, false},
    {false, true, true, false, kProcessTitle, false, false, false, false},
};

#pragma once

// The export dialog's height as its options panel comes and goes. The panel
// is added below the file controls, so the dialog grows by the panel's height
// when it is shown and shrinks by what that added when it is hidden; it never
// grows past the height the screen leaves for it, or its lower part (the
// format choice) would be off-screen.
namespace optionspanelheight {

// The height once the panel is shown over a dialog `height` high: `panel`
// more, at most `tallest`.
int shown(int height, int panel, int tallest);

// The height once the panel is hidden again: less what showing it added, or
// less the whole panel when that is not known (`added` < 0: the size came
// from the settings file or the panel was shown by a settings read).
int hidden(int height, int panel, int added);

// A height that fits on the screen.
int fitted(int height, int tallest);

} // namespace optionspanelheight

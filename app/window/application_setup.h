// What the program sets on its QApplication before the first window: its names (the preferences'
// organisation and application), its desktop entry, its icon, and icons on desktops without a
// theme of their own.
#pragma once

namespace quorbel::window {

void SetUpApplication();

}  // namespace quorbel::window

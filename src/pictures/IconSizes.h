// The sizes the program's icon file holds its smooth drawing at, for every side that reads it.
#pragma once

namespace pictures {

// The sides of the smooth drawing's 32-bit pictures in the program's icon file, in file order:
// the task bar's and the title bar's sizes, and 96 and 128 for the desktops' window switchers.
inline constexpr int kIconBgraSizes[] = {16, 24, 32, 48, 64, 96, 128};

} // namespace pictures

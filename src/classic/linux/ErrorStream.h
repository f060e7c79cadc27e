// The error stream kept in memory while the program connects to the display, so that what
// libraries write there themselves can be passed on tidied, or not at all. Internal to the
// classic layer's Linux sides.
#pragma once

namespace classic {

// Sends the error stream to memory until ReleaseErrorStream; without a memory file it is left
// alone.
void KeepErrorStream();

// Points the error stream back where it was and writes there what was kept, without its blank
// lines when `dropBlankLines`.
void ReleaseErrorStream(bool dropBlankLines);

} // namespace classic

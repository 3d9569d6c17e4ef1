#pragma once

#include <string>
#include <string_view>

namespace platform {

// The application's name: the executable's file name without its extension.
std::string ApplicationName();
// Full path of the program's executable.
std::string ModuleFileName();
// The folder part of a path, without the trailing separator.
std::string FolderOf(std::string_view path);
// Whether the path names a folder that exists.
bool FolderExists(std::string_view path);
// The user's own folder for pictures (the desktop's Pictures folder where it
// exists, else the home folder); empty when neither is known.
std::string UserPicturesFolder();
// A typed path as the shell would take it: "~" alone or "~/" at its start
// means the user's home folder; any other path, and any path while the home
// folder is unknown, is returned as it is.
std::string ExpandHomeFolder(const std::string& path);

// Blocks the user-interface thread (through the Ui, so tests need not wait).
void Sleep(int milliseconds);

// Metrics the window code needs.
inline constexpr int kSmCxIcon = 11;
inline constexpr int kSmCyIcon = 12;
inline constexpr int kSmCxSmIcon = 49;
inline constexpr int kSmCySmIcon = 50;
int GetSystemMetric(int index);

}  // namespace platform

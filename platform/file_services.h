#pragma once

#include <string>

// File services on narrow (UTF-8) paths, as the ANSI file calls take them.
namespace movira::platform {

// Stands for DeleteFileA: removes the directory entry (unlink) of a regular file or of a symbolic
// link itself; a folder, FIFO, socket or device node is left alone. A file's own read-only mode
// does not stop it (on Linux only the folder's permissions count), so nothing like clearing the
// read-only attribute comes first. True on success.
bool deleteFile(const std::string& path);

// Stands for OpenFile with OF_EXIST: whether a file (anything but a folder) exists. A bare file
// name (no "/") is searched in the folder of the running executable, the current folder, then
// the folders of PATH; a path is taken as it is.
bool fileExists(const std::string& path);

// Whether the path names a regular file, through symbolic links: what the preview may open (a
// FIFO or device would block or never end).
bool isRegularFile(const std::string& path);

// Stands for PathFileExistsW: whether the path names anything, folders included; no search.
bool pathExists(const std::string& path);

// The running executable's path (from /proc/self/exe); empty when unknown.
std::string executablePath();

// The folder of the running executable; empty when unknown.
std::string executableFolder();

}  // namespace movira::platform

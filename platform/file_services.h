#pragma once

#include <string>

// File services on narrow (UTF-8) paths, as the ANSI file calls take them.
namespace movira::platform {

// Stands for SetFileAttributesA(path, 0), which clears the read-only attribute: adds the owner's
// write permission to a regular file. A symbolic link is left alone, so nothing outside the
// named file changes. True on success.
bool clearFileAttributes(const std::string& path);

// Stands for DeleteFileA: removes the directory entry (unlink). True on success.
bool deleteFile(const std::string& path);

// Stands for OpenFile with OF_EXIST: whether a file (anything but a folder) exists. A bare file
// name (no "/") is searched in the folder of the running executable, the current folder, then
// the folders of PATH; a path is taken as it is.
bool fileExists(const std::string& path);

// Stands for PathFileExistsW: whether the path names anything, folders included; no search.
bool pathExists(const std::string& path);

// The running executable's path (from /proc/self/exe); empty when unknown.
std::string executablePath();

// The folder of the running executable; empty when unknown.
std::string executableFolder();

}  // namespace movira::platform

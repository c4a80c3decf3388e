#pragma once

#include <string>
#include <string_view>

// What the preview does to clean up after itself: end every process of the player's image name
// that runs under this user and remove the previewed file, with the narrow (UTF-8) form of paths
// that the file calls and the engine take. All of them fail silently.
namespace movira {

// Ends the first other process of this user whose image name equals `name` (letter case
// ignored; a path never matches), leaves the rest to taskKillByName, and then, when the calling
// process bears the name, ends it with exit code 0. Processes of other users are never touched,
// and the caller is never signalled. True when a process of that name was found, the caller
// included. A null name gives false.
bool endProcessesByName(const char16_t* name);

// The task-kill step: ends every other process of this user with that image name, but only when
// a file of that name exists where fileExistsAnsi searches. Each is ended through a handle that
// pins it after its name was checked again, so an id that passed to another process is safe.
void taskKillByName(const char16_t* name);

// Deletes the file if the path names a regular file or a symbolic link (the link itself, never
// its target); a folder, FIFO, socket or device is left alone. Nothing is retried: whatever
// refuses the deletion here (permissions of the folder, a read-only file system) refuses any
// later attempt too. Nothing for an empty path, or for one that has no exact UTF-8 form.
void deleteFileForcibly(std::u16string_view path);

// Whether the file exists; a bare file name is searched in the executable's folder, the current
// folder and PATH.
bool fileExistsAnsi(const std::string& path);

// The text in the narrow encoding (UTF-8); the empty text gives the empty text.
std::string toAnsi(std::u16string_view text);

}  // namespace movira

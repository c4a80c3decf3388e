#pragma once

#include <string>
#include <string_view>

// What the preview does to clean up after itself: end every process of the player's image name
// and remove the previewed file, with the narrow (UTF-8) form of paths that the file calls and
// the engine take. All of them fail silently and never wait for a process they start.
namespace movira {

// Ends the first process whose image name equals `name` (letter case ignored; a path never
// matches) that it may end, the calling process included, then leaves the rest to taskKillByName. True when a
// process of that name was found. A null name gives false.
bool endProcessesByName(const char16_t* name);

// Starts the task-kill tool (pkill, exact name, any letter case, SIGKILL) for every process of
// that image name, but only when a file of that name exists where fileExistsAnsi searches. When
// the tool cannot be started, falls back to endProcessesByName (bounded, see the source).
void taskKillByName(const char16_t* name);

// Removes the file: clears its read-only state and deletes it; when that fails and the file is
// still there, starts two deletion processes (the second at idle priority) that remove exactly
// this one file. Nothing for an empty path, or for one that has no exact UTF-8 form.
void deleteFileForcibly(std::u16string_view path);

// Starts one deletion process for the file at the lowest priority, if the file exists.
void startIdleDelete(const std::string& path);

// Whether the file exists; a bare file name is searched in the executable's folder, the current
// folder and PATH.
bool fileExistsAnsi(const std::string& path);

// The text in the narrow encoding (UTF-8); the empty text gives the empty text.
std::string toAnsi(std::u16string_view text);

}  // namespace movira

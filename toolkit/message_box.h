#pragma once

#include <string>

namespace movira::toolkit {

// Stands for MessageBox with MB_ICONERROR and no owner: a small window of the toolkit's own,
// built in code (it must work when the skin package does not), with the caption, an error
// sign, the text and an OK button. Returns when the user dismisses it.
void showErrorBox(const std::string& text, const std::string& caption);

}  // namespace movira::toolkit

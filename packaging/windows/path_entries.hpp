#pragma once
// The installer's edits of a PATH value: folders separated by ';'. Both edits
// leave every other character where it was (empty entries, %VAR% references,
// a trailing ';'), so that adding a folder and removing it again gives back
// the value it started from.
#include <optional>
#include <string>
#include <string_view>

namespace pathedit {

// Whether a PATH entry names FOLDER: Windows compares paths without regard to
// case, and "C:\x\" is the folder "C:\x". Only ASCII letters are folded.
bool namesFolder(std::wstring_view entry, std::wstring_view folder);

// Why FOLDER cannot be a PATH entry, or nothing when it can.
std::optional<std::string> folderProblem(std::wstring_view folder);

// PATH with FOLDER as its last entry; PATH itself when it names FOLDER already.
std::wstring withFolder(std::wstring_view path, std::wstring_view folder);

// PATH without any entry that names FOLDER.
std::wstring withoutFolder(std::wstring_view path, std::wstring_view folder);

}  // namespace pathedit

#pragma once
// The installer's edits of a PATH value: folders separated by ';'. Both edits
// leave every other character where it was (empty entries, %VAR% references,
// a trailing ';'), so that adding a folder and removing it again gives back
// the value it started from.
#include <optional>
#include <string>
#include <string_view>

namespace pathedit {

// Whether two names are the same name to the file system. Windows compares
// them without regard to case, for every letter (pathedit.exe asks Windows);
// this one folds only ASCII letters.
using SameName = bool (*)(std::wstring_view, std::wstring_view);
bool sameAsciiName(std::wstring_view a, std::wstring_view b);

// Whether a PATH entry names FOLDER: "C:\x\" is the folder "C:\x".
bool namesFolder(std::wstring_view entry, std::wstring_view folder, SameName same = sameAsciiName);

// Why FOLDER cannot be a PATH entry and korro's folder, or nothing when it
// can: a full path on a drive (not its root), each name one that Windows keeps
// as written.
std::optional<std::string> folderProblem(std::wstring_view folder);

// PATH with FOLDER as its last entry; PATH itself when it names FOLDER already.
std::wstring withFolder(std::wstring_view path, std::wstring_view folder,
                        SameName same = sameAsciiName);

// PATH without any entry that names FOLDER.
std::wstring withoutFolder(std::wstring_view path, std::wstring_view folder,
                           SameName same = sameAsciiName);

}  // namespace pathedit

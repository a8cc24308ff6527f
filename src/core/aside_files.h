// Output that appears only whole. Every file of the table being exported is written aside,
// in the directory of its final name, under a name that marks it as unfinished:
// ".tavro-part-" PID "-" final name; the LOB files of the table go into one aside folder
// ".tavro-part-" PID "-lobs" inside the LOB directory. When the table is done, the files are
// renamed into place together (LOB files first, the command scripts last); when it fails,
// they are removed. "The current table" is the calling thread's: a run exporting tables side
// by side keeps each table's files apart, and the LOB folder of each thread after the first
// is numbered (".tavro-part-" PID "-lobs-2", ...). A run that was killed leaves only aside names behind, which the next run
// into the folder removes.
#pragma once

#include <string>
#include <string_view>

namespace tavro {

// The start of every aside name.
inline constexpr char kAsidePrefix[] = ".tavro-part-";

// Registers finalPath (as the system writes it) as a file of the current table and returns
// the mapped path to write instead. The file counts as whole only after MarkAsideWhole. A
// device or FIFO at finalPath is written in place and never renamed or removed. When given,
// finalIsDirectory tells whether a directory stands at finalPath.
std::string BeginAsideFile(std::string_view finalPath, bool* finalIsDirectory = nullptr);

// The file written at asidePath was closed whole.
void MarkAsideWhole(const std::string& asidePath);

// The mapped path at which the LOB file `name` of the current table is written: inside the
// table's aside folder in lobDir, made (with lobDir) on first use. "" with errno set when a
// folder cannot be made.
std::string AsideLobPath(std::string_view lobDir, std::string_view name);

// Renames every whole file of the current table into place, replacing files of the same
// name, and forgets them. Returns 0; -1 with errno set when a file was not whole or a rename
// failed (failedPath names it, mapped): then nothing of the table stays, as after
// DiscardTableFiles.
[[nodiscard]] int CommitTableFiles(std::string& failedPath);

// Removes what the current table wrote: its aside files and folder, and the files of the
// same final names (an earlier run's files of the table would otherwise stand beside
// nothing or load without it).
void DiscardTableFiles();

// True while files of a table are registered.
bool TableFilesPending();

// Removes the aside files and folders in dir (as the system writes it) that a run left
// behind: those of this process and of processes that no longer run.
void RemoveLeftovers(std::string_view dir);

// For a run that stops at a signal: removes what every running table wrote, then keeps every
// other thread from registering or renaming anything until the process ends.
void DiscardForStop();

}  // namespace tavro

// Replacing a file's contents so that a failure part way never leaves half of
// them: the new contents go into a file beside it, which is flushed to the disk
// and then renamed over the old one.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

// Writes the new contents into the stream it is given; false when a write failed.
using ContentsWriter = std::function<bool(std::FILE* out)>;

// Replaces the file at `path` by what `write` writes, or creates it.
// - A symbolic link stays a link: the file it names is replaced.
// - The replaced file keeps its mode (and, where allowed, its owner); a new file
//   gets the usual mode for the user's umask.
// - A file that may not be written stays as it is, even when its folder would
//   allow the rename.
// - The file beside is made new under a name no one can guess, so a link or a
//   file planted in the folder is never written through; a signal that would
//   stop the program meanwhile waits until it has been renamed or removed.
// - When the folder cannot be written but the file can, the file is written in
//   place and cut to the new length; a device such as /dev/full is always
//   written in place.
// Returns an empty text on success, otherwise what failed; on failure the old
// contents are still there, except after a failed write in place.
std::string ReplaceFileWhole(const std::string& path, const ContentsWriter& write);
std::string ReplaceFileWhole(const std::string& path, std::string_view contents);

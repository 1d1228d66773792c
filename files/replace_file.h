// Replacing a file's contents so that a failure part way never leaves half of
// them: the new contents go into a file beside it, which is flushed to the disk
// and then renamed over the old one.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

// Writes the new contents into the stream it is given; false when a write failed.
// The stream is a file in memory: what ends in the file is every byte written,
// wherever the stream is left (a writer may rewind it when done).
using ContentsWriter = std::function<bool(std::FILE* out)>;

// Replaces the file at `path` by what `write` writes, or creates it.
// - The writer runs first, into memory: when it fails, nothing is written.
// - A symbolic link stays a link: the file it names is replaced. A link in a
//   sticky folder that anyone may write into (such as /tmp) is followed only
//   when it is the user's own or the folder owner's, as the kernel's protected
//   links allow; another user's is refused.
// - The replaced file keeps its mode (and, where allowed, its owner); a new file
//   gets the usual mode for the user's umask.
// - A file that may not be written stays as it is, even when its folder would
//   allow the rename.
// - The file beside is made new under a name no one can guess, so a link or a
//   file planted in the folder is never written through; a signal that would
//   stop the program meanwhile waits until it has been renamed or removed.
// - When the folder cannot be written but the file can, the file is written in
//   place from its start and cut to the new length; its old bytes are read
//   first and put back when the write fails part way. A device such as
//   /dev/full is always written in place.
// Returns an empty text on success, otherwise what failed; on failure the old
// contents are still there.
std::string ReplaceFileWhole(const std::string& path, const ContentsWriter& write);
std::string ReplaceFileWhole(const std::string& path, std::string_view contents);

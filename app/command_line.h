// What `mivra` does with its command line before anything else: the program
// itself takes no arguments; --help and --version answer and end it.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string_view>

// Answers --help or --version on `out`, or names a word it does not know on
// `err`, and gives the exit status; with no words at all, nothing: the program
// runs. Nothing here touches a file or the display.
std::optional<int> AnswerCommandLine(std::span<const std::string_view> words, std::FILE* out,
                                     std::FILE* err);

// A text file read a line at a time, within bounds that the text of a timer
// file never comes near (128 events of a line each, about 10 KB), so that a
// file that is no such text (/dev/zero, a binary, a log) is refused at once
// instead of filling the memory.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

inline constexpr std::size_t TextLineRoom = 4096;         // characters a line, its newline apart
inline constexpr std::size_t TextFileRoom = 1024 * 1024;  // bytes in all

class TextLines {
  public:
    explicit TextLines(std::FILE* in) : in_(in) {}
    // The same lines and bounds over a text already in memory (a message).
    explicit TextLines(std::string_view text) : text_(text) {}

    // The next line without its newline (a last line may have none). False at
    // the end of the text, or when it went past a bound or could not be read:
    // Error() then says which.
    bool Next(std::string& line);
    const std::string& Error() const { return error_; }
    // The number of the line Next gave last, from 1.
    int LineNumber() const { return number_; }

  private:
    int Get();

    std::FILE* in_ = nullptr;
    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t total_ = 0;
    int number_ = 0;
    std::string error_;
};

// The whole of a text file, read within the same bounds. Empty string, or why
// it could not be read.
std::string ReadTextFile(const std::string& path, std::string& text);

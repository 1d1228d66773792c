/*
 * Hands out text line by line from a stream or from memory, and reads a whole file through that
 * same loop, so both sources meet the same bounds. An error, once set, stays and ends every later
 * call.
 */
#include "files/text_lines.h"

#include <cerrno>
#include <cstring>
#include <utility>

int TextLines::Get() {
    if (in_ != nullptr) return std::getc(in_);
    if (at_ == text_.size()) return EOF;
    // The cast keeps a 0xFF byte at 255; as a signed char it would equal EOF and end the text
    // early.
    return static_cast<unsigned char>(text_[at_++]);
}

bool TextLines::Next(std::string& line) {
    if (!error_.empty()) return false;
    line.clear();
    errno = 0;
    int c = 0;
    while ((c = Get()) != EOF && c != '\n') {
        if (line.size() == TextLineRoom) {
            error_ = "line " + std::to_string(number_ + 1) + " is longer than " +
                     std::to_string(TextLineRoom) + " characters";
            return false;
        }
        line += static_cast<char>(c);
    }
    if (in_ != nullptr && std::ferror(in_) != 0) {
        error_ = std::string("cannot be read: ") + std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    total_ += line.size() + (c == '\n' ? 1 : 0);
    if (total_ > TextFileRoom) {
        error_ = "longer than " + std::to_string(TextFileRoom) +
                 " bytes, far more than the text of a timer file";
        return false;
    }
    // After "a\n" the second call meets EOF with nothing gathered and ends; an empty line that
    // stopped at its newline still counts.
    if (c == EOF && line.empty()) return false;
    ++number_;
    return true;
}

std::string ReadTextFile(const std::string& path, std::string& text) {
    std::FILE* in = std::fopen(path.c_str(), "r");
    if (in == nullptr) return "cannot read " + path + ": " + std::strerror(errno);
    TextLines lines(in);
    std::string all;
    for (std::string line; lines.Next(line);) all += line + '\n';
    std::fclose(in);
    if (!lines.Error().empty()) return path + ": " + lines.Error();
    // Reached only without an error, so a refused file leaves the caller's text untouched.
    text = std::move(all);
    return {};
}

/*
 * Formats printf arguments in two passes, first to measure the text and then to write it; an empty
 * or failed result gives an empty string.
 */
#include "log/format_text.h"

#include <cstdarg>
#include <cstdio>

std::string FormatText(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list measure;
    // Measuring uses up its argument list, so it gets a copy.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text;
    if (length > 0) {
        // The extra byte is for the terminating zero, cut off again below.
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<std::size_t>(length));
    }
    va_end(args);
    return text;
}

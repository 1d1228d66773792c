// Words put into messages: control characters and bytes that are no UTF-8 text
// are shown escaped, everything else as written.
#include "log/printable_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PrintableText, ShowsControlCharactersAndStrayBytesEscapedAndTheRestAsWritten) {
    using namespace std::string_literals;
    struct Case {
        std::string written;
        std::string shown;
    };
    const Case cases[] = {
        {"week.tmr", "week.tmr"},
        {"", ""},
        {"Munday 07:30 \\ # ~", "Munday 07:30 \\ # ~"},
        {"a\0b"s, "a\\x00b"},
        {"\x1B[2J\x1B]0;title\x07", "\\x1B[2J\\x1B]0;title\\x07"},
        {"tab\there\nnew\rline\x7F", "tab\\x09here\\x0Anew\\x0Dline\\x7F"},
        // UTF-8 letters stay; the C1 controls, stray and overlong bytes do not.
        {"Käse 東京 \xF0\x9F\x92\xA1", "Käse 東京 \xF0\x9F\x92\xA1"},
        {"\xC2\x9B"
         "31m",
         "\\xC2\\x9B31m"},
        {"\x9B"
         "31m",
         "\\x9B31m"},
        {"\xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80",
         "\\xC0\\xAF \\xED\\xA0\\x80 \\xF4\\x90\\x80\\x80"},
        {"cut \xE6\x9D", "cut \\xE6\\x9D"},
    };
    for (const Case& c : cases) EXPECT_EQ(PrintableText(c.written), c.shown) << c.shown;
}

}  // namespace

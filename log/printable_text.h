// What a person wrote (a word on the command line, a file name, a word read from
// a file), made safe to put into a message: a control character could end the
// message early (a NUL) or drive the terminal (an escape sequence), so each is
// shown as \xHH, as is every byte that is not part of UTF-8 text. The rest,
// letters of any script included, stays as written.
#pragma once

#include <string>
#include <string_view>

std::string PrintableText(std::string_view text);

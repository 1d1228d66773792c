// The broker password, from a file of its own (never the command line, where
// the process list shows it). The file is only ever a regular file: a pipe or
// a device named there would hold the start up, or feed it anything.
#pragma once

#include <string>

struct PasswordFile {
    std::string password;  // the first line, without its line end
    std::string error;     // why the file cannot be used; the password is then empty
    std::string warning;   // usable, but worth saying (other users may read it)
};

PasswordFile ReadPasswordFile(const std::string& path);

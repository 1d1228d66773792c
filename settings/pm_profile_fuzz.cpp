// Fuzz target: a settings profile of any content. Reading never goes past the
// room asked for, and storing one value keeps it readable and leaves the other
// value as it was, however odd the rest of the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_require.h"
#include "settings/pm_profile.h"

namespace {

// A file of this process's own in the current folder, removed at exit.
struct ProfileFile {
    std::string path = "profile-fuzz-" + std::to_string(getpid()) + ".ini";
    ~ProfileFile() { std::remove(path.c_str()); }
};

const std::string& ProfilePath() {
    static const ProfileFile file;
    return file.path;
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    Require(file != nullptr);
    Require(std::fwrite(data, 1, size, file) == size);
    Require(std::fclose(file) == 0);
}

// The value as the program reads it, with room for a path.
std::string Read(HINI ini, const char* key) {
    std::string text;
    PrfQueryProfileString(ini, "mivra", key, "(none)", text, 4096);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = ProfilePath();
    WriteFile(path, data, size);

    HINI ini = PrfOpenProfile(nullptr, path);
    Require(ini != nullptr);
    for (const char* key : {"BaseHouse", "BaseComm"}) {
        ULONG stored = 0;
        const bool found = PrfQueryProfileSize(ini, "mivra", key, &stored);
        const std::string value = Read(ini, key);
        Require(found ? stored == value.size() + 1 : (stored == 0 && value == "(none)"));
        // The base house setting's room is one letter.
        std::string letter;
        const ULONG copied = PrfQueryProfileString(ini, "mivra", key, "A", letter, 2);
        Require(copied == letter.size() && letter.size() <= 1);
    }
    const std::string houseBefore = Read(ini, "BaseHouse");
    Require(PrfWriteProfileString(ini, "mivra", "BaseComm", "/dev/ttyUSB0"));
    Require(Read(ini, "BaseComm") == "/dev/ttyUSB0");
    Require(PrfCloseProfile(ini));

    ini = PrfOpenProfile(nullptr, path);
    Require(ini != nullptr);
    Require(Read(ini, "BaseComm") == "/dev/ttyUSB0");
    Require(Read(ini, "BaseHouse") == houseBefore);
    PrfCloseProfile(ini);
    return 0;
}

// Fuzz target: a settings profile of any content. Reading never goes past the
// room asked for, and storing one value keeps it readable and leaves the other
// value as it was, however odd the rest of the file. The profile is held in
// memory, read and written by the same calls and the same text as a file, so
// that each input costs no disk write and the fuzzer gets to explore.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_require.h"
#include "settings/pm_profile.h"

namespace {

// The value as the program reads it, with room for a path.
std::string Read(HINI ini, const char* key) {
    std::string text;
    PrfQueryProfileString(ini, "mivra", key, "(none)", text, 4096);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    HINI ini = OpenProfileText(std::string_view(reinterpret_cast<const char*>(data), size));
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
    // What the file would now hold, read again as the next start reads it.
    const std::string written = ProfileText(ini);
    Require(PrfCloseProfile(ini));

    ini = OpenProfileText(written);
    Require(ini != nullptr);
    Require(Read(ini, "BaseComm") == "/dev/ttyUSB0");
    Require(Read(ini, "BaseHouse") == houseBefore);
    Require(ProfileText(ini) == written);
    PrfCloseProfile(ini);
    return 0;
}

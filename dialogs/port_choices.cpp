#include "dialogs/port_choices.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "dialogs/spin_texts.h"

namespace fs = std::filesystem;

namespace {

// The names in `folder` that start with `prefix`, as full paths, in name order.
std::vector<std::string> NamesStartingWith(const fs::path& folder, std::string_view prefix) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().filename().string().starts_with(prefix))
            names.push_back(entry.path().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Opening without waiting for a carrier and without becoming our terminal; a
// ttyS name with no port behind it fails here (EIO) or is no terminal.
bool OpensAsTerminal(const std::string& device) {
    const int fd = ::open(device.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool terminal = ::isatty(fd) == 1;
    ::close(fd);
    return terminal;
}

}  // namespace

std::vector<std::string> SerialDevicesIn(const fs::path& devices) {
    std::vector<std::string> found = NamesStartingWith(devices / "serial" / "by-id", "");
    for (const std::string_view prefix : {"ttyUSB", "ttyACM"}) {
        const std::vector<std::string> names = NamesStartingWith(devices, prefix);
        found.insert(found.end(), names.begin(), names.end());
    }
    for (const std::string& name : NamesStartingWith(devices, "ttyS")) {
        if (OpensAsTerminal(name)) found.push_back(name);
    }
    return found;
}

std::vector<std::string> PortChoices(std::string_view current, const fs::path& devices) {
    std::vector<std::string> choices(PortNames.begin(), PortNames.end());
    for (const std::string& device : SerialDevicesIn(devices)) {
        if (std::find(choices.begin(), choices.end(), device) == choices.end())
            choices.push_back(device);
    }
    if (std::find(choices.begin(), choices.end(), current) == choices.end())
        choices.push_back(std::string(current));
    return choices;
}

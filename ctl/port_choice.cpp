/*
 * Settles the port's name, falling from --port to the profile to the default, and words the
 * message for a port that would not open.
 */
#include "ctl/port_choice.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "log/printable_text.h"
#include "settings/pm_profile.h"
#include "settings/settings.h"

std::string ChoosePortName(const std::optional<std::string>& given,
                           const std::string& profilePath) {
    if (given) return *given;
    std::string name(DefaultBaseComm);
    // Opening a profile that is not there would create it; mivractl writes no file of the
    // program's.
    std::error_code error;
    if (!std::filesystem::is_regular_file(profilePath, error)) return name;
    HINI profile = PrfOpenProfile(nullptr, profilePath);
    if (profile == nullptr) return name;
    std::string stored;
    // A missing key yields the default here; a key stored with no value is caught by the empty
    // check below.
    PrfQueryProfileString(profile, ProfileApplication, KeyBaseComm, DefaultBaseComm, stored,
                          static_cast<ULONG>(BaseCommRoom + 1));
    PrfCloseProfile(profile);
    return stored.empty() ? name : stored;
}

std::string PortOpenFailureText(const std::string& portName, const std::string& device,
                                const std::string& reason) {
    std::string text = "cannot open port " + PrintableText(portName);
    // The device is added only where it differs from the name, as in COM1 (/dev/ttyS0).
    if (device != portName) text += " (" + PrintableText(device) + ")";
    text += ": " + reason + "\n";
    // The reason is compared as text, so callers must pass strerror's wording unchanged or the
    // hint is left out.
    if (reason == std::strerror(EACCES) || reason == std::strerror(EPERM))
        text +=
            "Serial ports belong to the dialout group: add yourself with "
            "\"sudo adduser $USER dialout\", then log in again.\n";
    return text;
}

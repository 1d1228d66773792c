/*
 * Settles the port name before an open and words the failure after one. The choice goes from the
 * given name to the profile's setting to the built-in default. The failure text begins with the
 * line from CannotOpenText, and the error code then decides what follows it. Unless the port is
 * missing, the device's group is looked up with stat and compared with the groups of this process.
 */
#include "link/port_choice.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "link/port_open_text.h"
#include "log/printable_text.h"
#include "settings/pm_profile.h"
#include "settings/settings.h"

namespace {

// The groups this process runs with: its own and the supplementary ones.
std::vector<unsigned> ProcessGroups() {
    std::vector<unsigned> groups{static_cast<unsigned>(::getegid())};
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return groups;
    std::vector<gid_t> more(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, more.data());
    // A failed second call gives -1, so the loop adds nothing and the effective group stands
    // alone. That group may also appear twice, which does no harm in a list that is only searched.
    for (int k = 0; k < got; ++k) groups.push_back(static_cast<unsigned>(more[k]));
    return groups;
}

std::string GroupName(unsigned gid) {
    // A gid with no entry in the group database is shown as its number.
    if (const group* entry = ::getgrgid(static_cast<gid_t>(gid)); entry != nullptr)
        return entry->gr_name;
    return std::to_string(gid);
}

}  // namespace

std::string ChoosePortName(const std::optional<std::string>& given,
                           const std::string& profilePath) {
    if (given) return *given;
    std::string name(DefaultBaseComm);
    // Opening a profile that is not there would create it; mivractl writes no file of the
    // program's.
    std::error_code error;
    // With the error_code overload, a path that cannot be examined counts as no profile instead of
    // throwing.
    if (!std::filesystem::is_regular_file(profilePath, error)) return name;
    HINI profile = PrfOpenProfile(nullptr, profilePath);
    if (profile == nullptr) return name;
    std::string stored(DefaultBaseComm);
    ReadBaseComm(profile, stored);
    PrfCloseProfile(profile);
    return stored.empty() ? name : stored;
}

bool GroupWouldLetIn(const PortOpenError& error, std::optional<unsigned> deviceGroup,
                     std::span<const unsigned> userGroups) {
    const bool denied = error.Is(EACCES) || error.Is(EPERM);
    // The optional is tested before it is dereferenced: an unknown group gives false.
    return denied && deviceGroup &&
           std::find(userGroups.begin(), userGroups.end(), *deviceGroup) == userGroups.end();
}

std::string PortOpenFailureText(const std::string& portName, const std::string& device,
                                const PortOpenError& error) {
    std::string text = CannotOpenText(portName, device, error);
    if (error.Is(ENOENT) || error.Is(ENXIO) || error.Is(ENODEV)) return text + PortMissingHint;
    struct stat status {};
    std::optional<unsigned> deviceGroup;
    // A failed stat leaves the group empty, which suppresses the hint. Past the check below,
    // deviceGroup therefore has a value.
    if (::stat(device.c_str(), &status) == 0) deviceGroup = static_cast<unsigned>(status.st_gid);
    if (GroupWouldLetIn(error, deviceGroup, ProcessGroups())) {
        const std::string group = GroupName(*deviceGroup);
        text += PrintableText(device) + " belongs to the group " + group +
                ", which you are not in: add yourself with \"sudo adduser $USER " + group +
                "\", then log in again.\n";
    }
    return text;
}

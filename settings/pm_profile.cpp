// Settings profiles kept as INI text: "[application]" lines open a section and
// "key=value" lines hold the values. Lines the program does not know (comments,
// other sections) are kept as they are when the file is written back.
#include "settings/pm_profile.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "files/replace_file.h"

struct ProfileObject {
    std::string path;
    std::vector<std::string> lines;
};

namespace {

std::string Trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return std::string(s.substr(first, last - first + 1));
}

// The section name of a "[name]" line, or nothing.
bool SectionName(const std::string& line, std::string& name) {
    const std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
    name = Trim(std::string_view(t).substr(1, t.size() - 2));
    return true;
}

bool KeyValue(const std::string& line, std::string& key, std::string& value) {
    const std::string t = Trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '#') return false;
    const auto eq = t.find('=');
    if (eq == std::string::npos) return false;
    key = Trim(std::string_view(t).substr(0, eq));
    value = Trim(std::string_view(t).substr(eq + 1));
    return true;
}

// Index of the key's line inside the application's section; sectionEnd gets the
// index after the section's last line, or npos when there is no such section.
size_t FindKey(const ProfileObject& ini, std::string_view app, std::string_view key,
               size_t& sectionEnd) {
    sectionEnd = std::string::npos;
    bool inSection = false;
    size_t found = std::string::npos;
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        std::string name, k, v;
        if (SectionName(ini.lines[i], name)) {
            if (inSection) return found;
            inSection = (name == app);
            if (inSection) sectionEnd = i + 1;
            continue;
        }
        if (!inSection) continue;
        if (KeyValue(ini.lines[i], k, v) && k == key && found == std::string::npos) found = i;
        if (!Trim(ini.lines[i]).empty()) sectionEnd = i + 1;
    }
    return found;
}

bool Lookup(const ProfileObject* ini, std::string_view app, std::string_view key,
            std::string& value) {
    if (ini == nullptr) return false;
    size_t sectionEnd = 0;
    const size_t at = FindKey(*ini, app, key, sectionEnd);
    if (at == std::string::npos) return false;
    std::string k;
    return KeyValue(ini->lines[at], k, value);
}

// The file is replaced whole, so a failure never costs the settings it held.
bool WriteFile(const ProfileObject& ini) {
    std::string text;
    for (const auto& line : ini.lines) text += line + '\n';
    return ReplaceFileWhole(ini.path, text).empty();
}

}  // namespace

HINI PrfOpenProfile(HAB, std::string_view fileName) {
    auto ini = std::make_unique<ProfileObject>();
    ini->path = std::string(fileName);
    std::error_code error;
    if (std::filesystem::is_directory(ini->path, error)) {
        errno = EISDIR;
        return nullptr;
    }
    std::ifstream in(ini->path);
    if (in) {
        std::string line;
        while (std::getline(in, line)) ini->lines.push_back(line);
        if (in.bad()) return nullptr;
    } else {
        // A missing profile is created empty, as a first run expects.
        std::ofstream create(ini->path, std::ios::app);
        if (!create) return nullptr;
    }
    return ini.release();
}

bool PrfQueryProfileSize(HINI ini, std::string_view app, std::string_view key, ULONG* size) {
    std::string value;
    const bool found = Lookup(ini, app, key, value);
    if (size != nullptr) *size = found ? static_cast<ULONG>(value.size() + 1) : 0;
    return found;
}

ULONG PrfQueryProfileString(HINI ini, std::string_view app, std::string_view key,
                            std::string_view defaultText, std::string& text, ULONG maxChars) {
    std::string value;
    if (!Lookup(ini, app, key, value)) value = std::string(defaultText);
    const size_t room = maxChars == 0 ? 0 : maxChars - 1;
    text = value.substr(0, std::min(room, value.size()));
    return static_cast<ULONG>(text.size());
}

bool PrfWriteProfileString(HINI ini, std::string_view app, std::string_view key,
                           std::string_view value) {
    if (ini == nullptr) return false;
    // A value is one line of the file: line breaks would split it into others.
    std::string clean(value);
    std::replace(clean.begin(), clean.end(), '\n', ' ');
    std::replace(clean.begin(), clean.end(), '\r', ' ');
    const std::string line = std::string(key) + "=" + clean;
    size_t sectionEnd = 0;
    const size_t at = FindKey(*ini, app, key, sectionEnd);
    if (at != std::string::npos) {
        ini->lines[at] = line;
    } else if (sectionEnd != std::string::npos) {
        ini->lines.insert(ini->lines.begin() + static_cast<std::ptrdiff_t>(sectionEnd), line);
    } else {
        if (!ini->lines.empty() && !Trim(ini->lines.back()).empty()) ini->lines.emplace_back();
        std::string header = "[";
        header += app;
        header += ']';
        ini->lines.push_back(header);
        ini->lines.push_back(line);
    }
    return WriteFile(*ini);
}

bool PrfCloseProfile(HINI ini) {
    if (ini == nullptr) return false;
    delete ini;
    return true;
}

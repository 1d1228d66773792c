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
    std::string path;  // empty for a profile held in memory only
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

// Lines as a file read line by line gives them: a last line may lack its newline.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + '\n';
    return text;
}

// The file is replaced whole, so a failure never costs the settings it held.
bool WriteFile(const ProfileObject& ini) {
    if (ini.path.empty()) return true;
    return ReplaceFileWhole(ini.path, JoinLines(ini.lines)).empty();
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
    std::ifstream in(ini->path, std::ios::binary);
    if (in) {
        std::ostringstream text;
        text << in.rdbuf();
        if (in.bad()) return nullptr;
        ini->lines = SplitLines(text.str());
    } else {
        // A missing profile is created empty, as a first run expects; through
        // the one writer of files, like every other file the program writes.
        std::error_code exists;
        if (std::filesystem::exists(ini->path, exists) || exists) return nullptr;
        if (!ReplaceFileWhole(ini->path, std::string_view()).empty()) return nullptr;
    }
    return ini.release();
}

HINI OpenProfileText(std::string_view text) {
    auto ini = std::make_unique<ProfileObject>();
    ini->lines = SplitLines(text);
    return ini.release();
}

std::string ProfileText(HINI ini) {
    return ini == nullptr ? std::string() : JoinLines(ini->lines);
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

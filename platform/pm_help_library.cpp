// Finding, reading and splitting the help library into its pages.
#include "platform/pm_help_library.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/pm_constants.h"
#include "platform/pm_help_errors.h"
#include "platform/pm_help_testing.h"

#if !defined(MIVRA_HELP_DATADIR) || !defined(MIVRA_HELP_DATADIR_FROM_BINDIR)
#error \
    "the build names the installed data folder of the help library, absolute and from the program's folder"
#endif

namespace {

// Turns a library name into a list of help pages. findHelpLibrary picks a path from the search
// folders, readHelpLibrary checks the kind and size of the file and loads it whole, and
// parseHelpLibrary cuts the text at its page lines. Failures to read or parse come back as HMERR
// codes and leave the page list empty. Page names and window ids are kept unique while parsing, so
// a lookup has at most one answer.
constexpr std::string_view PageMarker = ":::";
constexpr std::string_view MainWindowKey = "main";
// A help library is a few hundred kilobytes at most; anything far larger is not one.
constexpr std::uintmax_t MaxLibraryBytes = 16u << 20;

// A list that is not empty replaces the usual search folders; an empty one brings them back.
std::vector<std::string>& testFolders() {
    static std::vector<std::string> folders;
    return folders;
}

// The words are views into the line, so its text must outlive them.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        // Blanks at the end of the line leave start at its end; without this test they would add
        // an empty word.
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

bool validPageName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_';
    });
}

// Sets id only when it returns true.
bool windowKey(std::string_view word, ULONG& id) {
    if (word == MainWindowKey) {
        id = FID_CLIENT;
        return true;
    }
    ULONG value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // from_chars stops at the first character that is no digit, so the end test is what refuses
    // "12x". Zero and values past 65535 are refused too.
    if (error != std::errc{} || end != word.data() + word.size() || value == 0 || value > 0xFFFF)
        return false;
    id = value;
    return true;
}

// Reads one page line into a new page; false when the line is malformed.
bool startPage(std::string_view line, pm::HelpLibrary& library) {
    // No blank is needed after the marker: ":::a" and "::: a" both start page a.
    const std::vector<std::string_view> parts = words(line.substr(PageMarker.size()));
    if (parts.empty() || !validPageName(parts[0])) return false;
    pm::HelpPage page;
    page.name = std::string(parts[0]);
    if (library.page(page.name) != nullptr) return false;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        ULONG id = 0;
        if (!windowKey(parts[i], id) || library.pageForWindow(id) != nullptr) return false;
        // The library does not hold this page yet, so an id repeated on one line, as in "::: a 700
        // 700", has to be looked for here.
        if (std::find(page.windows.begin(), page.windows.end(), id) != page.windows.end())
            return false;
        page.windows.push_back(id);
    }
    // Added only once the whole line has passed, so a refused line leaves no half-made page.
    library.pages.push_back(std::move(page));
    return true;
}

}  // namespace

void PmSetHelpSearchFolders(std::vector<std::string> folders) {
    testFolders() = std::move(folders);
}

std::vector<std::string> PmHelpSearchFolders() {
    std::vector<std::string> out;
    for (const auto& folder : pm::helpSearchFolders()) out.push_back(folder.string());
    return out;
}

namespace pm {

// The pointer leads into the page vector and is good only until pages are added or cleared.
const HelpPage* HelpLibrary::page(std::string_view name) const {
    auto it = std::find_if(pages.begin(), pages.end(),
                           [name](const HelpPage& p) { return p.name == name; });
    return it != pages.end() ? &*it : nullptr;
}

const HelpPage* HelpLibrary::pageForWindow(ULONG windowId) const {
    auto it = std::find_if(pages.begin(), pages.end(), [windowId](const HelpPage& p) {
        return std::find(p.windows.begin(), p.windows.end(), windowId) != p.windows.end();
    });
    return it != pages.end() ? &*it : nullptr;
}

ULONG parseHelpLibrary(std::string_view text, HelpLibrary& library) {
    library.pages.clear();
    // A file with NUL bytes is a binary file, whatever its name says.
    if (text.find('\0') != std::string_view::npos) return HMERR_INVALID_LIB_FILE;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // A last line without a newline still counts; pos then lands past the end and stops the
        // loop.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // Drops the CR of a CRLF ending, so both kinds of line ending give the same pages.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos = end + 1;
        if (line.starts_with(PageMarker)) {
            if (!startPage(line, library)) {
                library.pages.clear();
                return HMERR_INVALID_LIB_FILE;
            }
        } else if (!library.pages.empty()) {
            // Lines before the first page have no page to join and are dropped. Each kept line
            // gets a plain newline, even the last.
            library.pages.back().markdown.append(line).append("\n");
        }
    }
    return library.pages.empty() ? HMERR_INVALID_LIB_FILE : 0;
}

ULONG readHelpLibrary(const std::filesystem::path& file, HelpLibrary& library) {
    library.path = file;
    library.pages.clear();
    std::error_code ec;
    // Only a plain file is read: a folder or a pipe in the library's place is not one.
    if (!std::filesystem::is_regular_file(file, ec)) return HMERR_READ_LIB_FILE;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) return HMERR_READ_LIB_FILE;
    // Checked before the content is loaded, so an oversized file is never read into memory.
    if (size > MaxLibraryBytes) return HMERR_INVALID_LIB_FILE;
    std::ifstream in(file, std::ios::binary);
    if (!in) return HMERR_READ_LIB_FILE;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return HMERR_READ_LIB_FILE;
    return parseHelpLibrary(text.str(), library);
}

std::vector<std::filesystem::path> helpSearchFolders() {
    std::vector<std::filesystem::path> folders;
    if (!testFolders().empty()) {
        folders.assign(testFolders().begin(), testFolders().end());
        return folders;
    }
    std::error_code ec;
    // On Linux this link names the running program. If it cannot be read, the two folders derived
    // from it are left out and the search goes on.
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && executable.has_parent_path()) {
        folders.push_back(executable.parent_path());
        // An install moved to another prefix keeps its data folder beside its program folder.
        folders.push_back(
            (executable.parent_path() / MIVRA_HELP_DATADIR_FROM_BINDIR).lexically_normal());
    }
    folders.emplace_back(MIVRA_HELP_DATADIR);
    folders.emplace_back(".");
    return folders;
}

std::filesystem::path findHelpLibrary(std::string_view name) {
    if (name.empty()) return {};
    const std::filesystem::path asGiven(name);
    std::error_code ec;
    // Any folder part switches the search off: "./lib.hlp" is looked for only at that path,
    // "lib.hlp" in each search folder.
    if (asGiven.has_parent_path())
        return std::filesystem::exists(asGiven, ec) ? asGiven : std::filesystem::path();
    for (const auto& folder : helpSearchFolders()) {
        std::filesystem::path candidate = folder / asGiven;
        // symlink_status: a link to nowhere still stands in the library's place.
        if (std::filesystem::exists(std::filesystem::symlink_status(candidate, ec)))
            return candidate;
    }
    return {};
}

}  // namespace pm

#include "platform/com/Registry.h"

#include "platform/files/BoundedRead.h"
#include "platform/files/NewFile.h"
#include "platform/files/RegularFd.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kvo::com {

namespace {

constexpr char kDefaultValueName[] = "@";
constexpr char kHeader[] = "; Per-user COM class registration store. Rewritten whole on every change.\n";
// A class takes three keys of a line or two each; a store of thousands fits many times over. A larger
// file is no store of ours and is not read into memory.
constexpr std::int64_t kMaxStoreSize = 1024 * 1024;
// The store is the user's alone.
constexpr mode_t kStoreMode = 0600;

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (LowerAscii(text[i]) != LowerAscii(prefix[i]))
            return false;
    }
    return true;
}

bool HasLineBreak(const std::string& s) {
    return s.find_first_of("\r\n") != std::string::npos;
}

// A key is written as "[key]" on a line of its own, and read back as everything between the line's
// first and last character, so only a line break could change it.
bool IsStorableKey(const std::string& key) {
    return !key.empty() && !HasLineBreak(key);
}

// A value is written as "name=value". The name ends at the first "=", a line that begins with ";" is
// a comment and one that begins with "[" names a key, and "@" stands for the default value's empty name.
bool IsStorableName(const std::string& name) {
    if (HasLineBreak(name) || name.find('=') != std::string::npos || name == kDefaultValueName)
        return false;
    return name.empty() || (name.front() != ';' && name.front() != '[');
}

// Whether a save may put the store under the name: nothing stands there, the store itself, or a link
// (replaced as a link, so nothing is written where it points). A pipe, a device or a folder stays.
bool MayReplace(int folderFd, const char* name) {
    struct stat entry {};
    if (::fstatat(folderFd, name, &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    return S_ISREG(entry.st_mode) || S_ISLNK(entry.st_mode);
}

} // namespace

bool Registry::NoCaseLess::operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return LowerAscii(x) < LowerAscii(y); });
}

std::filesystem::path Registry::DefaultPath() {
    std::filesystem::path base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home)
            return {};
        base = std::filesystem::path(home) / ".config";
    }
    return base / "kvo-com" / "registry.ini";
}

Registry::Registry(std::filesystem::path file) : file_(std::move(file)) {}

HRESULT Registry::Load() {
    keys_.clear();
    // Whatever stands under the name is decided on what was opened: a folder or a pipe in its place is
    // no store (opening a pipe for good would wait for a writer), and nothing can be swapped in between
    // a look and the open.
    const int fd = files::OpenRegularFd(AT_FDCWD, file_.c_str(), files::FollowLinks::Yes);
    if (fd < 0)
        return errno == ENOENT ? S_OK : REGDB_E_READREGDB;
    const std::optional<std::string> text = files::ReadUpTo<std::string>(fd, kMaxStoreSize);
    ::close(fd);
    if (!text || static_cast<std::int64_t>(text->size()) > kMaxStoreSize)
        return REGDB_E_READREGDB;
    std::istringstream in(*text);
    std::string line;
    // A damaged line is passed over, so that the rest of the store stays usable. The values below a
    // damaged key line are passed over with it: they would otherwise land in the key before it.
    bool skipped = false;
    Values* current = nullptr;
    while (std::getline(in, line)) {
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            const bool whole = line.size() >= 3 && line.back() == ']';
            current = whole ? &keys_[line.substr(1, line.size() - 2)] : nullptr;
            skipped = skipped || !whole;
            continue;
        }
        const std::size_t eq = line.find('=');
        if (!current || eq == std::string::npos || eq == 0) {
            skipped = true;
            continue;
        }
        std::string name = line.substr(0, eq);
        if (name == kDefaultValueName)
            name.clear();
        (*current)[name] = line.substr(eq + 1);
    }
    return skipped ? S_FALSE : S_OK;
}

HRESULT Registry::Save() const {
    std::ostringstream text;
    text << kHeader;
    for (const auto& [key, values] : keys_) {
        text << '[' << key << "]\n";
        for (const auto& [name, value] : values)
            text << (name.empty() ? kDefaultValueName : name) << '=' << value << '\n';
    }

    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    if (ec)
        return REGDB_E_WRITEREGDB;
    // The folder is held for the look and the write, so both happen in the same folder.
    const int folderFd = ::open(file_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return REGDB_E_WRITEREGDB;
    const std::string name = file_.filename().string();
    const std::string bytes = text.str();
    const bool saved = MayReplace(folderFd, name.c_str()) &&
                       files::WriteWholeFile(folderFd, name, bytes.data(), bytes.size(), kStoreMode);
    ::close(folderFd);
    return saved ? S_OK : REGDB_E_WRITEREGDB;
}

HRESULT Registry::SetValue(const std::string& key, const std::string& name, const std::string& value) {
    if (!IsStorableKey(key) || !IsStorableName(name) || HasLineBreak(value))
        return E_INVALIDARG;
    keys_[key][name] = value;
    return S_OK;
}

std::optional<std::string> Registry::Value(const std::string& key, const std::string& name) const {
    const auto k = keys_.find(key);
    if (k == keys_.end())
        return std::nullopt;
    const auto v = k->second.find(name);
    if (v == k->second.end())
        return std::nullopt;
    return v->second;
}

bool Registry::HasKey(const std::string& key) const {
    return keys_.count(key) != 0;
}

void Registry::DeleteTree(const std::string& key) {
    const std::string below = key + '\\';
    for (auto it = keys_.begin(); it != keys_.end();) {
        const bool same = !NoCaseLess{}(it->first, key) && !NoCaseLess{}(key, it->first);
        if (same || StartsWithNoCase(it->first, below))
            it = keys_.erase(it);
        else
            ++it;
    }
}

HRESULT UpdateRegistry(const std::function<HRESULT(Registry&)>& change) {
    try {
        const std::filesystem::path path = Registry::DefaultPath();
        if (path.empty())
            return REGDB_E_WRITEREGDB;
        Registry registry(path);
        HRESULT hr = registry.Load();
        if (FAILED(hr))
            return hr;
        hr = change(registry);
        if (FAILED(hr))
            return hr;
        return registry.Save();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

std::optional<std::string> InprocServerPath(const CLSID& clsid, HRESULT* status) {
    HRESULT hr = REGDB_E_CLASSNOTREG;
    std::optional<std::string> path;
    try {
        const std::filesystem::path file = Registry::DefaultPath();
        if (!file.empty()) {
            Registry registry(file);
            const HRESULT loaded = registry.Load();
            if (FAILED(loaded)) {
                hr = loaded;
            } else {
                path = registry.Value("CLSID\\" + GuidToString(clsid) + "\\InprocServer32");
                if (path && path->empty())
                    path.reset();
                if (path)
                    hr = S_OK;
            }
        }
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
        path.reset();
    }
    if (status)
        *status = hr;
    return path;
}

} // namespace kvo::com

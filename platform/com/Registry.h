#pragma once
// The per-user class registration store: a tree of keys, each with named string values (the name ""
// is the key's default value), laid out like the classes part of the system registry:
//
//   CLSID\{clsid}\InprocServer32      "" = library path, ThreadingModel = Apartment
//   Interface\{iid}\TypeLib           "" = {libid}, Version = 3.0
//   TypeLib\{libid}\3.0\0\linux64     "" = library path
//
// It lives in one text file, $XDG_CONFIG_HOME/kvo-com/registry.ini ($HOME/.config when XDG_CONFIG_HOME
// is unset or not absolute), read whole (up to a bound far above any store) and written whole by the
// one write operation (files::WriteWholeFile): the new store, its owner's alone, is synced and renamed
// over the old one in the held folder, and the folder synced, so a reader sees either the old or the
// new store, also after a crash.
// Key paths compare without ASCII case, as registry keys do; value names likewise.

#include "platform/com/ComTypes.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace kvo::com {

class Registry {
public:
    // The store file of this user; empty when neither XDG_CONFIG_HOME nor HOME gives a folder.
    static std::filesystem::path DefaultPath();

    explicit Registry(std::filesystem::path file);

    // Reads the file; a missing file is an empty store (S_OK). A damaged line is passed over, together
    // with the values below a damaged key line, and the rest is loaded (S_FALSE). REGDB_E_READREGDB if
    // the file cannot be read: no regular file (a pipe, a device, a folder), a read error, or a file
    // larger than any store.
    HRESULT Load();
    // Writes atomically, creating the folder; a link under the file's name is replaced as a link.
    // REGDB_E_WRITEREGDB on any failure, and when a pipe, a device or a folder stands under the name,
    // which stays.
    HRESULT Save() const;

    // What is stored comes back exactly, or is refused with E_INVALIDARG and nothing changes: keys may
    // hold anything but line breaks; names also no "=", no ";" or "[" as their first character, and
    // "@" is reserved for the default value (the name ""); values anything but line breaks.
    HRESULT SetValue(const std::string& key, const std::string& name, const std::string& value);
    std::optional<std::string> Value(const std::string& key, const std::string& name = {}) const;
    bool HasKey(const std::string& key) const;
    // Removes the key and every key below it.
    void DeleteTree(const std::string& key);

    const std::filesystem::path& File() const { return file_; }

private:
    struct NoCaseLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    using Values = std::map<std::string, std::string, NoCaseLess>;

    std::filesystem::path file_;
    std::map<std::string, Values, NoCaseLess> keys_;
};

// Loads the user's store, applies `change` and saves it: how a server's DllRegisterServer records
// itself. Any failure (including an exception in `change`) comes back as an HRESULT.
HRESULT UpdateRegistry(const std::function<HRESULT(Registry&)>& change);

// The library recorded for a class, or nullopt (REGDB_E_CLASSNOTREG / REGDB_E_READREGDB in *status).
std::optional<std::string> InprocServerPath(const CLSID& clsid, HRESULT* status = nullptr);

} // namespace kvo::com

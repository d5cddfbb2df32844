// Checks a 32-bit Windows build of Data.dll on the build machine, where it cannot run: what the file
// itself must carry for Windows, COM and installers to find it. The expected values are written out
// here as the library's published identity, not taken from the headers the library was built from.
//
//   kvo-pecheck <Data.dll> <Cls.tlb>
//
// Checks: a 32-bit DLL; the export table's module name "Tressin.dll" and exactly the four server
// exports with ordinals 1-4 in name order; imports from system DLLs only; exactly three resources:
// TYPELIB 1 (the given type library byte for byte, 32-bit, Cls 3.0 locale 0, _clsChg and clsChg),
// "_IID_CLSCHG" 1 (16 and the interface id) and the version block (language 0x0804, code page 1200).
// Prints one line per failed check; exit status 0 only when all hold.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Number of failed checks so far; main prints it and returns 0 only when it is still zero.
int g_failures = 0;

// Records a failure without stopping, so one run reports every failed check, each as its own
// "FAIL:" line.
void Check(bool ok, const std::string& what) {
    if (!ok) {
        ++g_failures;
        std::printf("FAIL: %s\n", what.c_str());
    }
}

// Reads the whole file as bytes; it returns nullopt only when the file cannot be opened, so an
// empty file gives an empty vector instead.
std::optional<Bytes> ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Little-endian reads that fail softly past the end of the data.
struct View {
    // A pointer to the caller's bytes, not a copy, so those bytes must outlive the View.
    const Bytes* data;
    // Sticky flag: any out-of-range U16 or U32 clears it and nothing sets it again, so callers can
    // make many reads and test once at the end.
    bool ok = true;

    uint32_t U32(std::size_t at) {
        // The second test catches size_t wraparound: with at = SIZE_MAX - 1, at + 4 wraps to 2 and
        // would pass the first test alone.
        if (at + 4 > data->size() || at + 4 < at) {
            ok = false;
            return 0;
        }
        const unsigned char* p = &(*data)[at];
        // p[3] is widened to uint32_t before the shift by 24, so a byte of 0x80 or more cannot
        // shift into the sign bit of an int.
        return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24);
    }
    uint16_t U16(std::size_t at) {
        if (at + 2 > data->size() || at + 2 < at) {
            ok = false;
            return 0;
        }
        return static_cast<uint16_t>((*data)[at] | ((*data)[at + 1] << 8));
    }
    // Reads a NUL-terminated byte string and stops at the end of the data or after 256 characters;
    // unlike U16 and U32 it never clears ok.
    std::string Ascii(std::size_t at) {
        std::string s;
        while (at < data->size() && (*data)[at] != 0 && s.size() < 256)
            s += static_cast<char>((*data)[at++]);
        return s;
    }
    // `count` UTF-16 units, kept to their low byte (the names checked here are ASCII).
    std::string Utf16(std::size_t at, std::size_t count) {
        std::string s;
        for (std::size_t i = 0; i < count; ++i)
            s += static_cast<char>(U16(at + 2 * i) & 0xFF);
        return s;
    }
    // Like Utf16, but it also stops at a zero unit or at the first out-of-range read; the
    // terminating zero is not included.
    std::string Utf16z(std::size_t at, std::size_t limit) {
        std::string s;
        for (std::size_t i = 0; i < limit; ++i) {
            const uint16_t u = U16(at + 2 * i);
            if (u == 0 || !ok)
                break;
            s += static_cast<char>(u & 0xFF);
        }
        return s;
    }
};

// The 16-byte GUID layout of "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}": Data1, Data2, Data3
// little-endian, then the last eight bytes as written.
Bytes GuidBytes(const std::string& text) {
    // Only hex digits are kept, so braces and dashes drop out and a well-formed id leaves 32
    // digits, which make 16 bytes.
    std::string hex;
    for (char c : text) {
        if (std::isxdigit(static_cast<unsigned char>(c)))
            hex += c;
    }
    Bytes raw;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        raw.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    // Any other count gives an empty vector, which never equals 16 bytes read from the file, so a
    // malformed constant makes its check fail.
    if (raw.size() != 16)
        return {};
    // Example with kLibId: Data1 35408820 becomes 20 88 40 35, Data2 EC66 becomes 66 EC, Data3
    // 49D8 becomes D8 49, and 87 00 57 ED 01 14 A4 35 stay as written.
    return {raw[3], raw[2], raw[1],  raw[0],  raw[5],  raw[4],  raw[7],  raw[6],
            raw[8], raw[9], raw[10], raw[11], raw[12], raw[13], raw[14], raw[15]};
}

// The expected type library, class and _clsChg interface ids; each is compared as raw bytes after
// GuidBytes.
const std::string kLibId = "{35408820-EC66-49D8-8700-57ED0114A435}";
const std::string kClsId = "{312C5D71-5AE8-4F0A-994C-1E550C98B620}";
const std::string kIid = "{84C39F1A-C0CE-4994-8B91-306CFAF56C75}";

struct Section {
    uint32_t rva;
    uint32_t size;
    uint32_t fileOffset;
};

struct Resource {
    std::string type; // a name, or "#n" for a number
    std::string name;
    uint32_t language;
    Bytes bytes;
};

// Parse reads the headers once, and Offset then maps RVAs to file offsets; the Check functions
// share the public v_ and its ok flag.
class PeFile {
public:
    // data_ is declared before v_, so it is bound first and v_ takes its address; the PeFile must
    // not outlive the caller's bytes.
    explicit PeFile(const Bytes& data) : data_(data), v_{&data_} {}

    bool Parse() {
        // Rejects data too short for the DOS header, or with the wrong first two bytes, before
        // reading the offset stored at 0x3C.
        if (data_.size() < 0x40 || v_.U16(0) != 0x5A4D)
            return false;
        // A bad offset here does not crash; the later reads fail softly and leave v_.ok false.
        const uint32_t pe = v_.U32(0x3C);
        if (v_.U32(pe) != 0x00004550)
            return false;
        machine_ = v_.U16(pe + 4);
        const uint16_t sections = v_.U16(pe + 6);
        const uint16_t optionalSize = v_.U16(pe + 20);
        characteristics_ = v_.U16(pe + 22);
        // The optional header follows the 4-byte signature and the 20-byte file header.
        const std::size_t optional = pe + 24;
        magic_ = v_.U16(optional);
        // PE32: the data directories start at 96 of the optional header.
        const std::size_t dirs = optional + (magic_ == 0x20B ? 112 : 96);
        for (int i = 0; i < 16; ++i)
            directories_[i] = {v_.U32(dirs + 8 * i), v_.U32(dirs + 8 * i + 4)};
        // The section table starts after the optional header at its declared size, not at a fixed
        // size.
        const std::size_t table = optional + optionalSize;
        for (int i = 0; i < sections; ++i) {
            const std::size_t s = table + 40 * i;
            // Each 40-byte header gives the RVA at 12, the virtual size at 8, the raw size at 16
            // and the raw file offset at 20; the larger of the two sizes is kept.
            sections_.push_back({v_.U32(s + 12), std::max(v_.U32(s + 8), v_.U32(s + 16)), v_.U32(s + 20)});
        }
        // True only if every header read stayed inside the data.
        return v_.ok;
    }

    // Returns the first section that holds the RVA; an RVA outside every section, such as 0 for an
    // absent directory, gives nullopt, which callers report as a missing table.
    std::optional<std::size_t> Offset(uint32_t rva) const {
        for (const Section& s : sections_) {
            if (rva >= s.rva && rva < s.rva + s.size)
                return std::size_t{s.fileOffset} + (rva - s.rva);
        }
        return std::nullopt;
    }

    uint16_t machine_ = 0;
    uint16_t characteristics_ = 0;
    uint16_t magic_ = 0;
    std::pair<uint32_t, uint32_t> directories_[16] = {};
    std::vector<Section> sections_;
    const Bytes& data_;
    View v_;
};

void CheckExports(PeFile& pe) {
    // Directory 0 is the export table; its RVA and size also bound the forwarder test below.
    const auto [rva, size] = pe.directories_[0];
    const auto at = pe.Offset(rva);
    if (!at) {
        Check(false, "no export table");
        return;
    }
    View& v = pe.v_;
    const auto nameAt = pe.Offset(v.U32(*at + 12));
    Check(nameAt && v.Ascii(*nameAt) == "Tressin.dll",
          "module name in the export table is \"" + (nameAt ? v.Ascii(*nameAt) : std::string()) + "\"");
    // Ordinal base; a reported ordinal is the base plus the address-table index, so base 1 and
    // index 2 give ordinal 3.
    const uint32_t base = v.U32(*at + 16);
    const uint32_t functions = v.U32(*at + 20);
    const uint32_t names = v.U32(*at + 24);
    Check(functions == 4 && names == 4,
          "export count " + std::to_string(functions) + "/" + std::to_string(names));
    const auto addresses = pe.Offset(v.U32(*at + 28));
    const auto namePointers = pe.Offset(v.U32(*at + 32));
    const auto ordinals = pe.Offset(v.U32(*at + 36));
    // The limit of 16 names bounds the loop when the count is corrupt.
    if (!addresses || !namePointers || !ordinals || names > 16) {
        Check(false, "export table is malformed");
        return;
    }
    std::map<std::string, uint32_t> found;
    for (uint32_t i = 0; i < names; ++i) {
        const auto n = pe.Offset(v.U32(*namePointers + 4 * i));
        const uint16_t index = v.U16(*ordinals + 2 * i);
        // An index past the function count gives target 0, which fails the check below.
        const uint32_t target = index < functions ? v.U32(*addresses + 4 * index) : 0;
        // An address inside the export table would be a forwarder to another DLL.
        Check(target != 0 && (target < rva || target >= rva + size), "export entry is empty or forwarded");
        // A name pointer that cannot be resolved is not recorded, so the map comparison below
        // fails.
        if (n)
            found[v.Ascii(*n)] = base + index;
    }
    const std::map<std::string, uint32_t> expected = {{"DllCanUnloadNow", 1},
                                                      {"DllGetClassObject", 2},
                                                      {"DllRegisterServer", 3},
                                                      {"DllUnregisterServer", 4}};
    // Printed before the comparison, so a failure shows the actual names and ordinals, in name
    // order because found is a std::map.
    for (const auto& [name, ordinal] : found)
        std::printf("export %u %s\n", ordinal, name.c_str());
    // Map equality requires exactly these four names with these ordinals and no others, which also
    // fixes ordinals 1-4 to name order.
    Check(found == expected, "exports and ordinals differ from DllCanUnloadNow 1, DllGetClassObject 2, "
                             "DllRegisterServer 3, DllUnregisterServer 4");
}

void CheckImports(PeFile& pe) {
    // Directory 1 is the import table, an array of 20-byte descriptors.
    const auto at = pe.Offset(pe.directories_[1].first);
    if (!at) {
        Check(false, "no import table");
        return;
    }
    // Only DLLs every Windows has: the compiler runtime is linked in.
    const std::vector<std::string> system = {"kernel32.dll", "msvcrt.dll",   "oleaut32.dll",
                                             "ole32.dll",    "advapi32.dll", "user32.dll"};
    View& v = pe.v_;
    // The walk ends at a descriptor whose name RVA is 0, or at the first read past the end, so a
    // table with no terminator still ends.
    for (std::size_t d = *at; v.ok; d += 20) {
        const uint32_t nameRva = v.U32(d + 12);
        if (nameRva == 0)
            break;
        const auto n = pe.Offset(nameRva);
        // Names are lowered because DLL names are matched case-insensitively; a name that cannot
        // be resolved becomes "" and fails the list check.
        std::string name = n ? v.Ascii(*n) : std::string();
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        std::printf("import %s\n", name.c_str());
        Check(std::find(system.begin(), system.end(), name) != system.end(),
              "imports a non-system DLL: " + name);
    }
}

std::vector<Resource> ReadResources(PeFile& pe) {
    std::vector<Resource> out;
    // Directory 2 is the resource tree: its directory and data-entry offsets are relative to the
    // root, while the data RVAs go through Offset.
    const uint32_t rootRva = pe.directories_[2].first;
    const auto root = pe.Offset(rootRva);
    if (!root)
        return out;
    View& v = pe.v_;
    const auto idOrName = [&](uint32_t field) {
        // With the high bit set, the field is an offset from the root to a length-prefixed UTF-16
        // name; otherwise it is a number, shown as "#16" for 16.
        if (field & 0x80000000u) {
            const std::size_t s = *root + (field & 0x7FFFFFFFu);
            return v.Utf16(s + 2, v.U16(s));
        }
        return "#" + std::to_string(field);
    };
    // Three levels: type, name, language; then the data entry.
    const auto entries = [&](std::size_t dir) {
        std::vector<std::pair<uint32_t, uint32_t>> list;
        // The named and numbered entries follow the 16-byte directory header as 8-byte pairs; at
        // most 64 are read per directory.
        const int count = v.U16(dir + 12) + v.U16(dir + 14);
        for (int i = 0; i < count && i < 64; ++i)
            list.emplace_back(v.U32(dir + 16 + 8 * i), v.U32(dir + 20 + 8 * i));
        return list;
    };
    for (const auto& [typeField, typeChild] : entries(*root)) {
        // The high bit marks a subdirectory; masking it off leaves the offset from the root.
        for (const auto& [nameField, nameChild] : entries(*root + (typeChild & 0x7FFFFFFFu))) {
            for (const auto& [lang, dataEntry] : entries(*root + (nameChild & 0x7FFFFFFFu))) {
                // At the language level the child is a data entry: an RVA, then a size.
                const std::size_t e = *root + dataEntry;
                const auto dataAt = pe.Offset(v.U32(e));
                const uint32_t size = v.U32(e + 4);
                Resource r{idOrName(typeField), idOrName(nameField), lang, {}};
                // A resource whose data cannot be read is still kept with empty bytes, so it is
                // counted and its content checks fail.
                if (dataAt && *dataAt + size <= pe.data_.size())
                    r.bytes.assign(pe.data_.begin() + *dataAt, pe.data_.begin() + *dataAt + size);
                out.push_back(std::move(r));
            }
        }
    }
    return out;
}

void CheckTypeLib(const Bytes& res, const Bytes& built) {
    // The byte comparison covers everything; the field checks below show which part differs.
    Check(res == built, "TYPELIB 1 is not the compiled type library byte for byte");
    View v{&res};
    Check(v.U32(0) == 0x5446534D, "TYPELIB 1 is not a compiled type library (MSFT)");
    Check((v.U32(0x14) & 0xF) == 1, "type library is not for 32-bit Windows");
    Check(v.U32(0x0C) == 0, "type library locale is not 0");
    Check(v.U32(0x18) == 0x00000003, "type library version is not 3.0");
    Check(v.U32(0x24) == 0xFFFFFFFFu && v.U32(0x3C) == 0xFFFFFFFFu,
          "type library has a help string or help file");
    const uint32_t typeInfos = v.U32(0x20);
    Check(typeInfos == 2, "type library does not hold exactly two type descriptions");
    // The segment directory follows the 0x54-byte header, one 4-byte offset per type description
    // and, when bit 0x100 is set, 4 more bytes; its entries are 16 bytes, and this code reads
    // entry 0 as the type-description table and entry 5 as the id table.
    const std::size_t directory = 0x54 + 4 * std::size_t{typeInfos} + ((v.U32(0x14) & 0x100) ? 4 : 0);
    const std::size_t infoTable = v.U32(directory);
    const std::size_t guidTable = v.U32(directory + 16 * 5);
    // Both ends are clamped to the file size, so a bad offset yields a short vector that fails the
    // comparison.
    const auto guidAt = [&](uint32_t pos) {
        return Bytes(res.begin() + std::min(res.size(), guidTable + pos),
                     res.begin() + std::min(res.size(), guidTable + pos + 16));
    };
    Check(guidAt(v.U32(0x08)) == GuidBytes(kLibId), "type library id");
    // The per-type checks assume two 0x64-byte records in order: _clsChg at infoTable, then
    // clsChg.
    if (typeInfos != 2 || !v.ok)
        return;
    // _clsChg: dispatch kind; hidden, dual, nonextensible, oleautomation, dispatchable.
    Check((v.U32(infoTable) & 0xF) == 4, "_clsChg is not a dispatch interface");
    Check(guidAt(v.U32(infoTable + 0x2C)) == GuidBytes(kIid), "_clsChg id");
    Check(v.U32(infoTable + 0x30) == 0x11D0, "_clsChg type flags are not hidden, dual, nonextensible, "
                                             "oleautomation, dispatchable");
    // clsChg: creatable class.
    const std::size_t cls = infoTable + 0x64;
    Check((v.U32(cls) & 0xF) == 5, "clsChg is not a class");
    Check(guidAt(v.U32(cls + 0x2C)) == GuidBytes(kClsId), "clsChg id");
    Check((v.U32(cls + 0x30) & 0x2) != 0, "clsChg is not creatable");
    // Checked last, so an out-of-range read in any check above is reported here once.
    Check(v.ok, "type library is cut short");
}

void CheckIidResource(const Bytes& res) {
    // The expected resource is a 32-bit little-endian 16 followed by the 16 id bytes, 20 bytes in
    // all.
    Bytes expected = {16, 0, 0, 0};
    const Bytes iid = GuidBytes(kIid);
    expected.insert(expected.end(), iid.begin(), iid.end());
    Check(res == expected, "\"_IID_CLSCHG\" 1 is not 16 followed by the id of _clsChg");
}

// VS_VERSIONINFO: a tree of blocks, each wLength, wValueLength, wType, key, padding, value, children.
struct Block {
    std::string key;
    std::size_t valueAt = 0;
    std::size_t valueLength = 0; // in units of the value's type (WORDs for text)
    std::vector<Block> children;
};

Block ReadBlock(View& v, std::size_t at, std::size_t end) {
    Block b;
    const std::size_t length = v.U16(at);
    // A length below 6 counts as 6, so blockEnd cannot fall inside the header; blockEnd also never
    // passes the parent's end.
    const std::size_t blockEnd = std::min(end, at + std::max<std::size_t>(length, 6));
    b.valueLength = v.U16(at + 2);
    const uint16_t type = v.U16(at + 4);
    b.key = v.Utf16z(at + 6, 64);
    // The key starts at 6 and takes 2 bytes per character plus a terminator, then rounds up to 4:
    // "VS_VERSION_INFO" has 15 characters, 6 + 32 = 38, rounded to 40.
    std::size_t p = (at + 6 + 2 * (b.key.size() + 1) + 3) & ~std::size_t{3};
    b.valueAt = p;
    // Type 1 is text with its length in WORDs, so it is doubled; otherwise the length is in bytes,
    // so 52 bytes from 40 end at 92.
    p += type == 1 ? 2 * b.valueLength : b.valueLength;
    p = (p + 3) & ~std::size_t{3};
    while (p + 6 <= blockEnd && v.ok) {
        const std::size_t childLength = v.U16(p);
        // A zero-length child would never move p forward, so the walk stops there.
        if (childLength == 0)
            break;
        b.children.push_back(ReadBlock(v, p, blockEnd));
        // The next sibling starts at the 4-byte boundary after this child's length.
        p = (p + childLength + 3) & ~std::size_t{3};
    }
    return b;
}

void CheckVersion(const Bytes& res) {
    View v{&res};
    const Block root = ReadBlock(v, 0, res.size());
    Check(root.key == "VS_VERSION_INFO" && root.valueLength == 52, "version block has no VS_VERSION_INFO");
    const std::size_t f = root.valueAt;
    // The fixed info fields sit at fixed offsets from valueAt: signature at 0, file version at 8
    // and 12, product version at 16 and 20, file type at 36.
    Check(v.U32(f) == 0xFEEF04BD, "version block has no fixed file info");
    // In each pair the high word is the major number and the low word the minor, so 0x00010000 and
    // 0 read as 1.0.0.0.
    Check(v.U32(f + 8) == 0x00010000 && v.U32(f + 12) == 0, "file version is not 1.0.0.0");
    Check(v.U32(f + 16) == 0x00010000 && v.U32(f + 20) == 0, "product version is not 1.0.0.0");
    Check(v.U32(f + 36) == 2, "file type is not DLL");

    std::map<std::string, std::string> strings;
    std::vector<std::string> tables;
    uint32_t translation = 0;
    for (const Block& child : root.children) {
        if (child.key == "StringFileInfo") {
            for (const Block& table : child.children) {
                tables.push_back(table.key);
                for (const Block& s : table.children)
                    strings[s.key] = s.valueLength ? v.Utf16z(s.valueAt, s.valueLength) : std::string();
            }
        } else if (child.key == "VarFileInfo") {
            for (const Block& var : child.children) {
                // The 4-byte value is the language word, then the code page word, read together as
                // one little-endian 32-bit value.
                if (var.key == "Translation" && var.valueLength == 4)
                    translation = v.U32(var.valueAt);
            }
        }
    }
    Check(tables == std::vector<std::string>{"080404b0"}, "string table is not the one of 0804 / 04b0");
    // The low word is the language and the high word the code page; 1200 is 0x04b0, which matches
    // the table key "080404b0".
    Check(translation == (0x0804u | (1200u << 16)), "translation is not 0x0804, 1200");
    const std::map<std::string, std::string> expected = {
        {"CompanyName", "Quorlen"}, {"ProductName", "Quorlen Functions"}, {"FileVersion", "1.00"},
        {"ProductVersion", "1.00"}, {"InternalName", "Tressin"},          {"OriginalFilename", "Tressin.dll"},
        {"OLESelfRegister", ""},
    };
    for (const auto& [key, value] : strings)
        std::printf("version %s = \"%s\"\n", key.c_str(), value.c_str());
    // Exact map equality, so an extra key or a missing key also fails.
    Check(strings == expected, "version strings differ");
    Check(v.ok, "version block is cut short");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <Data.dll> <Cls.tlb>\n", argv[0]);
        return 2;
    }
    const auto dll = ReadFile(argv[1]);
    const auto tlb = ReadFile(argv[2]);
    // Unreadable inputs and non-PE files end the run with status 1, and wrong usage with status 2,
    // before any other check runs.
    if (!dll || !tlb) {
        std::printf("FAIL: cannot read %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    PeFile pe(*dll);
    if (!pe.Parse()) {
        std::printf("FAIL: %s is not a PE file\n", argv[1]);
        return 1;
    }
    Check(pe.machine_ == 0x14C && pe.magic_ == 0x10B, "not a 32-bit x86 image");
    Check((pe.characteristics_ & 0x2000) != 0, "not a DLL");
    CheckExports(pe);
    CheckImports(pe);

    const std::vector<Resource> resources = ReadResources(pe);
    for (const Resource& r : resources)
        std::printf("resource %s %s language 0x%04x, %zu bytes\n", r.type.c_str(), r.name.c_str(), r.language,
                    r.bytes.size());
    // Counted apart from the three lookups, so an extra resource fails even when all three
    // expected ones are present.
    Check(resources.size() == 3, "the library does not hold exactly three resources");
    bool typeLib = false;
    bool iid = false;
    bool version = false;
    for (const Resource& r : resources) {
        if (r.type == "TYPELIB" && r.name == "#1") {
            typeLib = true;
            CheckTypeLib(r.bytes, *tlb);
        } else if (r.type == "_IID_CLSCHG" && r.name == "#1") {
            iid = true;
            CheckIidResource(r.bytes);
        } else if (r.type == "#16" && r.name == "#1") {
            version = true;
            Check(r.language == 0x0804, "version block language is not 0x0804");
            CheckVersion(r.bytes);
        }
    }
    Check(typeLib, "no resource TYPELIB 1");
    Check(iid, "no resource \"_IID_CLSCHG\" 1");
    Check(version, "no version block");
    // The shared sticky flag reports any read past the end during the export, import or resource
    // walk that no other check named.
    Check(pe.v_.ok, "the file is cut short");

    std::printf("%s: %d failed check(s)\n", g_failures ? "FAILED" : "PASSED", g_failures);
    return g_failures == 0 ? 0 : 1;
}

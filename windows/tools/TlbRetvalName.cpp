// Build step after widl: takes the name off each [out, retval] parameter of a compiled type library.
// widl names every unnamed parameter ("a", "b", ...), but in the library Cls only Src has a name and
// the return parameter of Changer has none, as clients that read parameter names expect.
//
//   kvo-tlb-retval-name <in.tlb> <out.tlb>
//
// The file is the standard compiled format ("MSFT"): a header, one offset per type description, a
// directory of 15 segments, then the segments. Each type description points at its block of function
// records; each record ends with one parameter entry (type, name offset, flags) per parameter.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr uint32_t kMagic = 0x5446534D; // "MSFT"
constexpr int32_t kParamFlagOut = 0x2;
constexpr int32_t kParamFlagRetval = 0x8;
constexpr std::size_t kHeaderSize = 0x54;
constexpr std::size_t kTypeInfoSize = 0x64;
constexpr uint32_t kHasHelpDll = 0x100;

struct Reader {
    std::vector<unsigned char>& bytes;
    bool ok = true;

    int32_t Int(std::size_t at) {
        if (at + 4 > bytes.size()) {
            ok = false;
            return 0;
        }
        int32_t v;
        std::memcpy(&v, &bytes[at], 4);
        return v;
    }
    uint16_t Word(std::size_t at) {
        if (at + 2 > bytes.size()) {
            ok = false;
            return 0;
        }
        return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
    }
    void SetInt(std::size_t at, int32_t v) { std::memcpy(&bytes[at], &v, 4); }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <in.tlb> <out.tlb>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Reader r{bytes};
    if (!in || r.Int(0) != static_cast<int32_t>(kMagic)) {
        std::fprintf(stderr, "%s: not a compiled type library\n", argv[1]);
        return 1;
    }
    const uint32_t varFlags = static_cast<uint32_t>(r.Int(0x14));
    const int32_t typeInfoCount = r.Int(0x20);
    const std::size_t directory =
        kHeaderSize + 4 * static_cast<std::size_t>(typeInfoCount) + ((varFlags & kHasHelpDll) ? 4 : 0);
    const std::size_t typeInfoTable = static_cast<std::size_t>(r.Int(directory));

    int unnamed = 0;
    for (int32_t t = 0; t < typeInfoCount && r.ok; ++t) {
        const std::size_t info = typeInfoTable + kTypeInfoSize * static_cast<std::size_t>(t);
        const int32_t block = r.Int(info + 4);
        const int32_t functions = r.Int(info + 0x18) & 0xFFFF; // cElement: functions in the low word
        if (block < 0 || functions == 0)
            continue;
        // The block: its length, then the function records one after another.
        std::size_t record = static_cast<std::size_t>(block) + 4;
        for (int32_t f = 0; f < functions && r.ok; ++f) {
            const std::size_t size = r.Int(record) & 0xFFFF;
            const uint16_t params = r.Word(record + 0x14);
            if (size < 0x18 + 12u * params) {
                r.ok = false;
                break;
            }
            for (std::size_t p = record + size - 12u * params; p < record + size; p += 12) {
                const int32_t flags = r.Int(p + 8);
                if ((flags & (kParamFlagOut | kParamFlagRetval)) == (kParamFlagOut | kParamFlagRetval) &&
                    r.Int(p + 4) != -1) {
                    r.SetInt(p + 4, -1);
                    ++unnamed;
                }
            }
            record += size;
        }
    }
    if (!r.ok) {
        std::fprintf(stderr, "%s: function records run past the end of the file\n", argv[1]);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    std::printf("%s: %d return parameter name(s) removed\n", argv[2], unnamed);
    return 0;
}

#pragma once

#include <QString>
#include <cstdint>

namespace kvo::codepage {

using LCID = std::uint32_t;
using DWORD = std::uint32_t;

inline constexpr LCID LocaleChinesePrc = 0x0804;
inline constexpr DWORD LCMAP_SIMPLIFIED_CHINESE = 0x02000000;
inline constexpr DWORD LCMAP_TRADITIONAL_CHINESE = 0x04000000;

// The string mapping call, for the two script mappings only: maps srcLength bytes of code page 936 text
// to the script that `flags` names (exactly one of the two flags) and writes the result into dst.
// The mapping is phrase-aware (OpenCC's s2t and t2s), so it follows word context, not single characters.
// Writes at most dstLength bytes and never splits a double-byte character. Returns the number of bytes
// of the mapped text when it fits (with dstLength 0: the size it needs, writing nothing), and 0 when it
// does not fit or the call fails: bad arguments, another flag, or a dictionary that cannot be loaded.
// A failed call writes nothing. The locale is accepted as given.
int LCMapStringA(LCID locale, DWORD flags, const char* src, int srcLength, char* dst, int dstLength);

// Tests point the mapping at another folder of OpenCC configurations (s2t.json, t2s.json and their
// dictionaries); an empty folder restores OpenCC's own data folder.
void SetDictionaryFolderForTesting(const QString& folder);

} // namespace kvo::codepage

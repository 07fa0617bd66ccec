/*
 * Opens the built program as a data file and reads back what it carries: the main icon group and
 * its images, the manifest, and the version record. The fixture maps the file in SetUp and frees
 * it in TearDown, and Resource hands out views into that mapping, which stay valid only until
 * TearDown. The icon test walks the group directory and loads each image by its id. The manifest
 * tests pull elements out with regular expressions, and the version test reads the fixed block and
 * then the string table named by the first translation.
 */
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

// What the built program carries, read back from Vesperon.exe itself.
namespace {

#pragma pack(push, 2)
// Packing to 2 bytes matches the group-icon layout stored in the file: each entry is 14 bytes
// (1+1+1+1+2+2+4+2). With default alignment the DWORD would pad each entry to 16 bytes, and
// indexing past the first entry would read the wrong bytes.
struct IconDirectoryEntry {
    BYTE width;
    BYTE height;
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    WORD id;
};
// A 6-byte header followed by count entries; the one-element array is indexed past its end to
// reach the entries that follow it.
struct IconDirectory {
    WORD reserved;
    WORD type;
    WORD count;
    IconDirectoryEntry entries[1];
};
#pragma pack(pop)

class ProgramResources : public ::testing::Test {
protected:
    void SetUp() override {
        // Loading as a data file and image resource maps the file without running any of its code,
        // and FindResourceW can still locate its resources.
        module_ = LoadLibraryExW(kProgram, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module_, nullptr) << "cannot open " << VESPERON_EXE_PATH;
    }
    void TearDown() override {
        if (module_ != nullptr) FreeLibrary(module_);
    }
    // Returns an empty view when the resource is missing; otherwise the view points into the
    // loaded module and must not outlive FreeLibrary.
    std::string_view Resource(LPCWSTR type, LPCWSTR name) {
        HRSRC found = FindResourceW(module_, name, type);
        if (found == nullptr) return {};
        HGLOBAL loaded = LoadResource(module_, found);
        return {static_cast<const char*>(LockResource(loaded)), SizeofResource(module_, found)};
    }
    // Putting L"" in front of the macro's string makes the two literals join into one wide
    // literal.
    static constexpr const wchar_t* kProgram = L"" VESPERON_EXE_PATH;
    HMODULE module_ = nullptr;
};

TEST_F(ProgramResources, TheMainIconHas32_48And64PixelImagesIn24BitColour) {
    const std::string_view group = Resource(RT_GROUP_ICON, MAKEINTRESOURCEW(1));
    ASSERT_GE(group.size(), sizeof(IconDirectory));
    const auto* directory = reinterpret_cast<const IconDirectory*>(group.data());
    std::vector<int> sizes;
    for (WORD i = 0; i < directory->count; ++i) {
        const IconDirectoryEntry& entry = directory->entries[i];
        SCOPED_TRACE(entry.width);
        sizes.push_back(entry.width);
        EXPECT_EQ(entry.width, entry.height);
        EXPECT_EQ(entry.bitCount, 24);
        const std::string_view image = Resource(RT_ICON, MAKEINTRESOURCEW(entry.id));
        // Only the width is compared, because an icon's BITMAPINFOHEADER stores twice the image
        // height, to cover the colour and mask bitmaps.
        ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER));
        const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(image.data());
        EXPECT_EQ(header->biWidth, entry.width);
        EXPECT_EQ(header->biBitCount, 24);
    }
    // The sizes are compared in the order the directory stores them.
    EXPECT_EQ(sizes, (std::vector<int>{32, 48, 64}));
    // It is the first icon of the file, which the shell shows for it.
    EXPECT_EQ(ExtractIconExW(kProgram, -1, nullptr, nullptr, 0), 1U);
}

// Collects name="value" pairs; names may include colons, as in xmlns:prefix. A repeated name keeps
// its last value, and single-quoted values are not matched.
std::map<std::string, std::string> Attributes(const std::string& element) {
    std::map<std::string, std::string> attributes;
    const std::regex attribute(R"re(([A-Za-z:]+)\s*=\s*"([^"]*)")re");
    for (auto it = std::sregex_iterator(element.begin(), element.end(), attribute); it != std::sregex_iterator(); ++it) {
        attributes[(*it)[1]] = (*it)[2];
    }
    return attributes;
}

TEST_F(ProgramResources, TheManifestAsksForCommonControls6AsInvokerAndDpiAware) {
    const std::string manifest(Resource(RT_MANIFEST, MAKEINTRESOURCEW(1)));
    ASSERT_FALSE(manifest.empty()) << "manifest resource 1";
    std::smatch dependency;
    // Captures the attribute text of the first self-closing assemblyIdentity that directly follows
    // a dependentAssembly tag.
    ASSERT_TRUE(std::regex_search(manifest, dependency,
                                  std::regex(R"(<dependentAssembly>\s*<assemblyIdentity([^>]*)/>)")));
    // at() throws when an attribute is missing, which gtest reports as a failure of this test.
    const auto identity = Attributes(dependency[1]);
    EXPECT_EQ(identity.at("name"), "Microsoft.Windows.Common-Controls");
    EXPECT_EQ(identity.at("version"), "6.0.0.0");
    EXPECT_EQ(identity.at("processorArchitecture"), "*");
    EXPECT_EQ(identity.at("language"), "*");
    EXPECT_EQ(identity.at("type"), "win32");
    std::smatch level;
    ASSERT_TRUE(std::regex_search(manifest, level, std::regex(R"(<requestedExecutionLevel([^>]*)/>)")));
    EXPECT_EQ(Attributes(level[1]).at("level"), "asInvoker");
    EXPECT_TRUE(std::regex_search(manifest, std::regex(R"(<dpiAware[^>]*>\s*true\s*</dpiAware>)")));
}

// Aware of each monitor's scale (version 2), with the system's scale
// where Windows 10 does not know version 2, and marked as a program for
// Windows 10 and 11 (one id for both).
TEST_F(ProgramResources, TheManifestIsAwareOfEachMonitorsScaleAndNamesWindows10And11) {
    const std::string manifest(Resource(RT_MANIFEST, MAKEINTRESOURCEW(1)));
    std::smatch awareness;
    ASSERT_TRUE(std::regex_search(
        manifest, awareness,
        std::regex(R"re(<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">([^<]*)</dpiAwareness>)re")));
    EXPECT_EQ(awareness[1].str(), "PerMonitorV2, System") << "version 2 first, the system's scale as the fallback";
    std::smatch compatibility;
    // [\s\S] is used because . in ECMAScript regex does not match newlines, and the lazy *? stops
    // at the first closing application tag.
    ASSERT_TRUE(std::regex_search(
        manifest, compatibility,
        std::regex(R"re(<compatibility xmlns="urn:schemas-microsoft-com:compatibility.v1">\s*<application>([\s\S]*?)</application>)re")));
    std::vector<std::string> systems;
    const std::regex supported(R"re(<supportedOS Id="([^"]*)"/>)re");
    const std::string listed = compatibility[1].str();
    for (auto it = std::sregex_iterator(listed.begin(), listed.end(), supported); it != std::sregex_iterator(); ++it) {
        systems.push_back((*it)[1]);
    }
    EXPECT_EQ(systems, std::vector<std::string>{"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"});
}

TEST_F(ProgramResources, TheVersionRecordCarriesEveryVersionString) {
    DWORD ignored = 0;
    // A size of 0 means the file has no version resource.
    const DWORD size = GetFileVersionInfoSizeW(kProgram, &ignored);
    ASSERT_GT(size, 0U);
    std::vector<BYTE> record(size);
    ASSERT_TRUE(GetFileVersionInfoW(kProgram, 0, size, record.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(record.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // MAKELONG(low, high) puts its second argument in the high word, so MAKELONG(1, 2) with
    // MAKELONG(2, 1) reads as version 2.1.1.2.
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(1, 2));
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(2, 1));
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(1, 2));
    EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(2, 1));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    struct Translation {
        WORD language;
        WORD codePage;
    };
    Translation* translations = nullptr;
    ASSERT_TRUE(VerQueryValueW(record.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations), &length));
    ASSERT_GE(length, sizeof(Translation));
    wchar_t block[64];
    // %04x prints each word as four lowercase hex digits, building the eight-digit block name
    // under which the string table for that translation is stored.
    swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\", translations[0].language, translations[0].codePage);
    const std::pair<const wchar_t*, const wchar_t*> strings[] = {
        {L"FileVersion", L"2.1.1.2"},
        {L"ProductVersion", L"2.1.1.1"},
        {L"FileDescription", L"Shutdown your system on a specific time."},
        {L"InternalName", L"Vesperon.exe"},
        {L"OriginalFilename", L"Vesperon.exe"},
    };
    for (const auto& [name, expected] : strings) {
        wchar_t* value = nullptr;
        EXPECT_TRUE(VerQueryValueW(record.data(), (std::wstring(block) + name).c_str(), reinterpret_cast<void**>(&value), &length)) << name;
        // A failed query leaves value null, so it is replaced with an empty string to produce a
        // failure instead of a crash.
        EXPECT_EQ(std::wstring(value != nullptr ? value : L""), expected) << name;
    }
}

} // namespace

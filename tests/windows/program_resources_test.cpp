// The built program's resources, read from its file: the icon group and its images, the version
// block and the manifest, all in US English; and its windowed subsystem.
#include "icon_layout.hpp"
#include "pe_resources.hpp"
#include "resources/file_bytes.hpp"
#include "resources/icon_file.hpp"
#include "windows_text.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <map>
#include <string>

namespace velmora {
namespace {

using testing::PeResource;
using testing::VersionNode;

// Checks the executable at VELMORA_PROGRAM_PATH in two ways. The fixture's tests share one image
// parsed from the file's bytes, pick single resources out of it with only(), and compare offsets,
// strings and whole byte runs with expected values or with the committed icon and manifest. The
// last test leaves that image aside and asks the Windows version and resource functions for the
// same data. The shared image is only read, so the fixture's tests do not depend on their order.
constexpr std::uint32_t rt_icon = 3, rt_group_icon = 14, rt_version = 16, rt_manifest = 24;
constexpr std::uint32_t english_us = 1033;

class ProgramResources : public ::testing::Test {
 protected:
  // One parse serves the whole suite, so no test may change the image.
  static void SetUpTestSuite() { image_ = new testing::PeImage(testing::read_pe_image(read_file_bytes(VELMORA_PROGRAM_PATH))); }
  static void TearDownTestSuite() { delete image_; }

  // The reference points into the shared image and lasts until the suite is torn down. A duplicate
  // is recorded as a failure but the first match is still returned; with no match there is nothing
  // to refer to, so it throws, which ends the calling test.
  static const PeResource& only(std::uint32_t type, std::uint32_t id) {
    const auto matches = [&](const PeResource& r) { return r.type == type && r.id == id; };
    EXPECT_EQ(std::ranges::count_if(image_->resources, matches), 1) << "type " << type << " id " << id;
    const auto found = std::ranges::find_if(image_->resources, matches);
    if (found == image_->resources.end()) throw std::runtime_error("resource missing");
    return *found;
  }

  // Static because GoogleTest makes a new fixture object for each test.
  static testing::PeImage* image_;
};
testing::PeImage* ProgramResources::image_ = nullptr;

// Turns each char into one code unit, which is right for ASCII only.
std::u16string u16(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

// A text value as stored: UTF-16 code units, the terminating NUL dropped if present.
std::u16string text_value(const VersionNode& node) {
  std::u16string text;
  // The low byte comes first: 0x30 0x00 gives u'0'. Testing i + 1 leaves out an odd last byte and
  // also copes with an empty value, where size() - 1 would wrap around.
  for (std::size_t i = 0; i + 1 < node.value.size(); i += 2) text.push_back(static_cast<char16_t>(node.value[i] | node.value[i + 1] << 8));
  if (!text.empty() && text.back() == u'\0') text.pop_back();
  return text;
}

TEST_F(ProgramResources, AreExactlyTheIconsTheGroupTheVersionAndTheManifestInUsEnglish) {
  std::map<std::uint32_t, int> count_by_type;
  for (const PeResource& resource : image_->resources) {
    ++count_by_type[resource.type];
    EXPECT_EQ(resource.language, english_us) << "type " << resource.type << " id " << resource.id;
  }
  // Comparing whole maps also fails on a type that is not listed, not just on a wrong count.
  EXPECT_EQ(count_by_type, (std::map<std::uint32_t, int>{{rt_icon, 17}, {rt_group_icon, 1}, {rt_version, 1}, {rt_manifest, 1}}));
}

TEST_F(ProgramResources, IsAWindowedProgram) {
  EXPECT_EQ(image_->subsystem, 2) << "IMAGE_SUBSYSTEM_WINDOWS_GUI";
}

// Walks the group's entries and follows each one's id to its icon resource, which must agree with
// the entry, with the expected image and with the same position in the icon file.
TEST_F(ProgramResources, IconGroupListsTheIconFilesImagesInItsOrder) {
  const std::vector<std::uint8_t>& group = only(rt_group_icon, 32512).bytes;
  // A 6-byte header and 17 entries of 14 bytes: 6 + 17 * 14 = 244. Fatal, as the reads below index
  // up to the last byte.
  ASSERT_EQ(group.size(), 244u);
  EXPECT_EQ(read_u16(group, 0), 0u);
  EXPECT_EQ(read_u16(group, 2), 1u);
  EXPECT_EQ(read_u16(group, 4), 17u);

  const auto icon_file = read_icon_file(read_file_bytes(VELMORA_SOURCE_DIR "/resources/icons/icon.ico"));
  ASSERT_EQ(icon_file.size(), 17u);
  for (std::size_t i = 0; i < 17; ++i) {
    SCOPED_TRACE("entry " + std::to_string(i + 1));
    const testing::ExpectedIconImage& expected = testing::expected_icon_images[i];
    // The last entry, i = 16, starts at 230, and its id fills bytes 242 and 243, the end of the
    // group.
    const std::size_t at = 6 + i * 14;
    // Width and height have one byte each, which cannot hold 256; the format stores 0 for it.
    EXPECT_EQ(group[at], expected.size == 256 ? 0 : expected.size);
    EXPECT_EQ(group[at + 1], expected.size == 256 ? 0 : expected.size);
    EXPECT_EQ(group[at + 2], 0) << "colour count";
    EXPECT_EQ(group[at + 3], 0) << "reserved";
    EXPECT_EQ(read_u16(group, at + 4), 1u) << "planes";
    EXPECT_EQ(read_u16(group, at + 6), expected.bits_per_pixel);
    const std::uint16_t id = read_u16(group, at + 12);
    // Ids count from 1 in the group's order, so entry 0 names icon 1.
    EXPECT_EQ(id, i + 1);

    const std::vector<std::uint8_t>& icon = only(rt_icon, id).bytes;
    EXPECT_EQ(read_u32(group, at + 8), icon.size());
    testing::expect_icon_image(icon, expected);
    EXPECT_EQ(icon, icon_file[i].bytes) << "the image as the icon file holds it";
  }
}

TEST_F(ProgramResources, VersionBlockReports001InItsFixedPartAndFourStrings) {
  const VersionNode root = testing::read_version_block(only(rt_version, 1).bytes);
  EXPECT_EQ(root.key, u"VS_VERSION_INFO");
  const std::vector<std::uint8_t>& fixed = root.value;
  // Thirteen fields of four bytes. Fatal, because the loop below reads up to byte 51.
  ASSERT_EQ(fixed.size(), 52u);
  // Each version takes two values, the more significant first, with two 16-bit numbers in each:
  // 0x00000000 is 0.0 and 0x00010000 is 1.0, together 0.0.1.0.
  const std::pair<std::size_t, std::uint32_t> fields[] = {
      {0, 0xFEEF04BD},  // signature
      {4, 0x00010000},  // structure version
      {8, 0x00000000},  {12, 0x00010000},  // file version 0.0.1.0
      {16, 0x00000000}, {20, 0x00010000},  // product version 0.0.1.0
      {24, 0x3F},       {28, 0},           // flags mask, flags
      {32, 0x00040004},                    // NT, 32-bit Windows
      {36, 1},          {40, 0},           // application, no subtype
      {44, 0},          {48, 0},           // no file date
  };
  for (const auto& [at, value] : fields) EXPECT_EQ(read_u32(fixed, at), value) << "fixed part at byte " << at;

  ASSERT_EQ(root.children.size(), 2u);
  const VersionNode& strings = root.children[0];
  EXPECT_EQ(strings.key, u"StringFileInfo");
  ASSERT_EQ(strings.children.size(), 1u);
  const VersionNode& table = strings.children[0];
  // Language and code page in hexadecimal: 0x0000 is neutral and 0x04B0 is 1200, UTF-16. The
  // Translation value below has to name the same pair, since readers build the table's key from
  // it.
  EXPECT_EQ(table.key, u"000004b0");
  const std::pair<const char*, const char*> expected[] = {
      {"FileVersion", "0.0.1"}, {"FileDescription", "Velmora Radio"}, {"ProductVersion", "0.0.1"}, {"ProductName", "Velmora Radio"}};
  ASSERT_EQ(table.children.size(), std::size(expected));
  // Compared by position, so the strings must also keep this order in the file.
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(table.children[i].key, u16(expected[i].first));
    EXPECT_EQ(table.children[i].type, 1) << "a text value";
    EXPECT_EQ(text_value(table.children[i]), u16(expected[i].second));
  }

  const VersionNode& variables = root.children[1];
  EXPECT_EQ(variables.key, u"VarFileInfo");
  ASSERT_EQ(variables.children.size(), 1u);
  EXPECT_EQ(variables.children[0].key, u"Translation");
  EXPECT_EQ(variables.children[0].value, (std::vector<std::uint8_t>{0x00, 0x00, 0xB0, 0x04})) << "0x0000, 0x04B0";
}

TEST_F(ProgramResources, ManifestAsksForCommonControls6AndNothingElse) {
  const std::vector<std::uint8_t>& bytes = only(rt_manifest, 1).bytes;
  EXPECT_TRUE(std::ranges::all_of(bytes, [](std::uint8_t b) { return b < 0x80; })) << "plain ASCII";
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text.find("<?xml"), std::string::npos) << "no XML declaration";
  // rfind from position 0 can match only at the very start, which makes it a prefix test.
  EXPECT_EQ(text.rfind("<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">", 0), 0u);
  const char* identity[] = {"type=\"win32\"", "name=\"Microsoft.Windows.Common-Controls\"", "version=\"6.0.0.0\"",
                            "processorArchitecture=\"*\"", "publicKeyToken=\"6595b64144ccf1df\"", "language=\"*\""};
  for (const char* attribute : identity) EXPECT_NE(text.find(attribute), std::string::npos) << attribute;

  // One dependency, and none of the other things a manifest may declare.
  const auto occurrences = [&](std::string_view word) {
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
    return count;
  };
  EXPECT_EQ(occurrences("<dependency>"), 1u);
  // The tag is left open because attributes follow it. A single one means that only the dependency
  // is identified, not the program's own assembly.
  EXPECT_EQ(occurrences("<assemblyIdentity"), 1u);
  for (const char* absent : {"trustInfo", "requestedExecutionLevel", "dpiAware", "compatibility", "supportedOS"}) {
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  }
  EXPECT_EQ(bytes, read_file_bytes(VELMORA_SOURCE_DIR "/resources/windows/velmora.manifest")) << "the committed file, byte for byte";
}

// The same resources through the system's own readers: the version API and the resource loader,
// which also decodes an icon from the group at the small and the large end.
TEST(ProgramResourcesForTheSystem, VersionApiAndIconLoaderReadThem) {
  const std::wstring path = testing::widen(VELMORA_PROGRAM_PATH);
  DWORD ignored = 0;
  // A failed size query returns 0 and leaves the block empty, which the next line reports.
  std::vector<std::byte> block(GetFileVersionInfoSizeW(path.c_str(), &ignored));
  ASSERT_FALSE(block.empty());
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(block.size()), block.data()));
  void* value = nullptr;
  UINT length = 0;
  // The backslash asks for the fixed part. The pointer returned leads into the block, which must
  // therefore outlive its use.
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", &value, &length));
  EXPECT_EQ(static_cast<const VS_FIXEDFILEINFO*>(value)->dwFileVersionLS, 0x00010000u);
  const std::pair<const wchar_t*, const char*> strings[] = {
      {L"\\StringFileInfo\\000004b0\\FileVersion", "0.0.1"}, {L"\\StringFileInfo\\000004b0\\ProductName", "Velmora Radio"}};
  for (const auto& [key, expected] : strings) {
    ASSERT_TRUE(VerQueryValueW(block.data(), key, &value, &length)) << testing::narrow(key);
    EXPECT_EQ(testing::narrow(static_cast<const wchar_t*>(value)), expected);
  }

  // Maps the file for its resources only, without running any of its code.
  HMODULE program = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(program, nullptr) << testing::system_message(GetLastError());
  // The type comes before the name here. The language is made from 9 and 1: 1 << 10 | 9 = 1033,
  // the value of english_us.
  HRSRC group = FindResourceExW(program, MAKEINTRESOURCEW(14), MAKEINTRESOURCEW(32512), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(SizeofResource(program, group), 244u);
  for (int size : {16, 256}) {
    // Loaded without LR_SHARED, so the icon belongs to the test, which has to destroy it.
    HANDLE icon = LoadImageW(program, MAKEINTRESOURCEW(32512), IMAGE_ICON, size, size, 0);
    EXPECT_NE(icon, nullptr) << size << " pixels: " << testing::system_message(GetLastError());
    if (icon != nullptr) DestroyIcon(static_cast<HICON>(icon));
  }
  FreeLibrary(program);
}

}  // namespace
}  // namespace velmora

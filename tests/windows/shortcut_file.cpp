// Reads a shortcut's application id from the file: the shell link format
// (https://learn.microsoft.com/en-us/openspecs/windows_protocols/ms-shllink/) and, in its property
// store data block, the serialized property storage
// (https://learn.microsoft.com/en-us/openspecs/windows_protocols/ms-propstore/).
#include "shortcut_file.hpp"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace velmora::testing {
namespace {

// PKEY_AppUserModel_ID (propkey.h).
constexpr GUID kAppUserModelFormat = {0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}};
constexpr std::uint32_t kAppUserModelIdProperty = 5;
constexpr std::uint32_t kPropertyStoreBlock = 0xA0000009;
constexpr std::uint32_t kStorageVersion = 0x53505331;
constexpr std::uint16_t kTypeLpwstr = 0x001F;

// Each of the first seven bits announces an optional part after the header; the last sets the
// width of the strings' characters.
enum LinkFlag : std::uint32_t {
  has_target_id_list = 0x1,
  has_link_info = 0x2,
  has_name = 0x4,
  has_relative_path = 0x8,
  has_working_dir = 0x10,
  has_arguments = 0x20,
  has_icon_location = 0x40,
  is_unicode = 0x80,
};

// Little-endian reads that fail past the end instead of reading beyond it.
class Reader {
 public:
  // The end is cut to the file's size but begin is not checked: it must not lie past the end, or
  // the remaining length would wrap around.
  Reader(const std::vector<unsigned char>& bytes, std::size_t begin, std::size_t end)
      : bytes_(bytes), at_(begin), end_(end < bytes.size() ? end : bytes.size()) {}

  bool skip(std::size_t count) {
    // Compared with what is left, as at_ + count could overflow for a huge count.
    if (count > end_ - at_) return false;
    at_ += count;
    return true;
  }
  template <typename Number>
  bool read(Number& value) {
    if (sizeof value > end_ - at_) return false;
    value = 0;
    for (std::size_t i = 0; i < sizeof value; ++i) value |= static_cast<Number>(Number{bytes_[at_ + i]} << (8 * i));
    at_ += sizeof value;
    return true;
  }
  // A plain copy works because Windows keeps a GUID's number fields little-endian in memory, as
  // the file does.
  bool read_guid(GUID& guid) {
    if (sizeof guid > end_ - at_) return false;
    std::memcpy(&guid, bytes_.data() + at_, sizeof guid);
    at_ += sizeof guid;
    return true;
  }
  [[nodiscard]] std::size_t at() const { return at_; }
  [[nodiscard]] std::size_t left() const { return end_ - at_; }

 private:
  // Held by reference, so the bytes must outlive the reader. A copied reader shares them but moves
  // on by itself.
  const std::vector<unsigned char>& bytes_;
  std::size_t at_;
  std::size_t end_;
};

// The id in one serialized property storage of integer-named values, if it holds it.
std::optional<std::wstring> id_in_storage(Reader values) {
  for (;;) {
    std::uint32_t size = 0;
    // The size counts its own four bytes, and 0 ends the list. For 1 to 3 the subtraction wraps to
    // over four billion, which the comparison with left() rejects.
    if (!values.read(size) || size == 0 || size - 4 > values.left()) return std::nullopt;
    // The copy reads this value while the original skips to the next one, so continue needs no
    // further step.
    Reader value = values;
    values.skip(size - 4);
    std::uint32_t id = 0;
    std::uint16_t type = 0;
    std::uint32_t length = 0;
    if (!value.read(id) || id != kAppUserModelIdProperty) continue;
    if (!value.skip(1) || !value.read(type) || type != kTypeLpwstr || !value.skip(2) || !value.read(length)) {
      return std::nullopt;
    }
    std::wstring text;
    for (std::uint32_t i = 0; i < length; ++i) {
      std::uint16_t unit = 0;
      // A length larger than the data ends here instead of reading on.
      if (!value.read(unit)) return std::nullopt;
      text.push_back(static_cast<wchar_t>(unit));
    }
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
  }
}

std::optional<std::wstring> id_in_property_store(Reader storages) {
  for (;;) {
    std::uint32_t size = 0;
    std::uint32_t version = 0;
    GUID format{};
    // 24 is the least a storage needs: size 4, version 4 and format 16. The closing size of 0
    // fails this test as well.
    if (!storages.read(size) || size < 24 || size - 4 > storages.left()) return std::nullopt;
    Reader storage = storages;
    storages.skip(size - 4);
    if (!storage.read(version) || version != kStorageVersion || !storage.read_guid(format)) return std::nullopt;
    if (IsEqualGUID(format, kAppUserModelFormat)) return id_in_storage(storage);
  }
}

}  // namespace

// Steps over the header and the optional parts its flags announce, then searches the extra blocks.
// Nothing is looked up by offset, so each part must be skipped exactly and in file order. A file
// that cannot be opened gives no bytes and fails the first read.
std::optional<std::wstring> shortcut_app_user_model_id(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  Reader link(bytes, 0, bytes.size());
  std::uint32_t header_size = 0;
  std::uint32_t flags = 0;
  // Size 4, class id 16 and flags 4 make 24 bytes; skipping the other 52 ends the 76-byte header.
  if (!link.read(header_size) || header_size != 0x4C || !link.skip(16) || !link.read(flags) || !link.skip(0x4C - 24)) {
    return std::nullopt;
  }
  if (flags & has_target_id_list) {
    std::uint16_t size = 0;
    // This size leaves out its own two bytes, whereas the link info's size below includes its
    // four.
    if (!link.read(size) || !link.skip(size)) return std::nullopt;
  }
  if (flags & has_link_info) {
    std::uint32_t size = 0;
    if (!link.read(size) || size < 4 || !link.skip(size - 4)) return std::nullopt;
  }
  for (const LinkFlag string : {has_name, has_relative_path, has_working_dir, has_arguments, has_icon_location}) {
    std::uint16_t characters = 0;
    // The count is in characters: 10 of them take 20 bytes in Unicode, 10 otherwise.
    if ((flags & string) && (!link.read(characters) || !link.skip(characters * ((flags & is_unicode) ? 2u : 1u)))) {
      return std::nullopt;
    }
  }
  // Extra data blocks, up to the terminal block (a size under 4).
  for (;;) {
    std::uint32_t size = 0;
    std::uint32_t signature = 0;
    if (!link.read(size) || size < 8 || size - 4 > link.left()) return std::nullopt;
    // Limited to this block, so that a bad size inside it cannot lead into the next one.
    Reader block(bytes, link.at(), link.at() + size - 4);
    link.skip(size - 4);
    // Reading the signature leaves the block at its first storage, where id_in_property_store
    // starts.
    if (block.read(signature) && signature == kPropertyStoreBlock) return id_in_property_store(block);
  }
}

}  // namespace velmora::testing

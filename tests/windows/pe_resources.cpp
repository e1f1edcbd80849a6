// Follows the PE/COFF layout: DOS header, PE header, section table, then the three-level
// resource directory (type, name, language) down to its data entries.
// https://learn.microsoft.com/en-us/windows/win32/debug/pe-format#the-rsrc-section
#include "pe_resources.hpp"

#include "resources/little_endian.hpp"

#include <algorithm>
#include <stdexcept>

namespace velmora::testing {
namespace {

// Set in an entry's second word when the remaining 31 bits lead to another directory, clear when
// they lead to a data entry. Either way the offset counts from the root of the resource tree, not
// from the start of the file.
constexpr std::uint32_t subdirectory_bit = 0x80000000u;

struct Section {
  std::uint32_t virtual_address;
  std::uint32_t virtual_size;
  std::uint32_t raw_size;
  std::uint32_t raw_offset;
};

class ResourceWalker {
 public:
  // The root's offset is looked up through the section list, so sections_ has to stay declared
  // before root_. The file is only viewed, so its bytes must outlive the walker.
  ResourceWalker(std::span<const std::uint8_t> file, std::vector<Section> sections, std::uint32_t root_rva)
      : file_(file), sections_(std::move(sections)), root_(offset_of(root_rva)) {}

  std::vector<PeResource> walk() {
    std::vector<PeResource> found;
    for (const auto& [type, types] : entries(root_)) {
      for (const auto& [id, ids] : entries(subdirectory(types))) {
        for (const auto& [language, data] : entries(subdirectory(ids))) {
          if (data & subdirectory_bit) throw std::runtime_error("resource tree deeper than three levels");
          const std::size_t entry = root_ + data;
          // Unlike the offsets inside the tree, a data entry holds an address in the loaded image,
          // so it goes through the section table.
          const std::size_t at = offset_of(read_u32(file_, entry));
          const std::size_t size = read_u32(file_, entry + 4);
          if (at + size > file_.size()) throw std::runtime_error("resource data outside the file");
          found.push_back({type, id, language, {file_.begin() + static_cast<std::ptrdiff_t>(at),
                                                file_.begin() + static_cast<std::ptrdiff_t>(at + size)}});
        }
      }
    }
    return found;
  }

 private:
  std::size_t subdirectory(std::uint32_t value) const {
    if (!(value & subdirectory_bit)) throw std::runtime_error("resource data where a directory belongs");
    return root_ + (value & ~subdirectory_bit);
  }

  // Named entries come first, then numbered ones; both as (name or id, offset) pairs.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> entries(std::size_t directory) const {
    // The 16-byte directory header ends with the two counts, and 8-byte entries follow: one named
    // and two numbered entries lie at directory + 16, + 24 and + 32.
    const std::size_t count = std::size_t{read_u16(file_, directory + 12)} + read_u16(file_, directory + 14);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> list;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t at = directory + 16 + i * 8;
      list.emplace_back(read_u32(file_, at), read_u32(file_, at + 4));
    }
    return list;
  }

  std::size_t offset_of(std::uint32_t rva) const {
    for (const Section& section : sections_) {
      const std::uint32_t extent = std::max(section.virtual_size, section.raw_size);
      // The first comparison keeps the unsigned subtraction from wrapping for an address below the
      // section. With a section at 0x3000 stored at 0x1200, address 0x3010 becomes file offset
      // 0x1210.
      if (rva >= section.virtual_address && rva - section.virtual_address < extent) {
        return std::size_t{section.raw_offset} + (rva - section.virtual_address);
      }
    }
    throw std::runtime_error("address outside every section");
  }

  std::span<const std::uint8_t> file_;
  std::vector<Section> sections_;
  std::size_t root_;
};

// Keys and text values are UTF-16; every field starts on a 32-bit boundary of the block.
std::size_t aligned(std::size_t at) { return (at + 3) & ~std::size_t{3}; }

VersionNode read_version_node(std::span<const std::uint8_t> block, std::size_t start, std::size_t& next) {
  const std::size_t length = read_u16(block, start);
  const std::size_t value_length = read_u16(block, start + 2);
  // The minimum of 6 covers the three header words and also makes every node advance: with a
  // length of 0 the loop over the children would read the same place again without end.
  if (length < 6 || start + length > block.size()) throw std::runtime_error("version node outside its block");
  VersionNode node;
  node.type = read_u16(block, start + 4);
  std::size_t at = start + 6;
  for (std::uint16_t unit; (unit = read_u16(block, at)) != 0; at += 2) node.key.push_back(static_cast<char16_t>(unit));
  // Steps over the key's terminating zero, then the padding: in a node at 0, an 11-unit key ends
  // at 28, its zero at 30, and the value starts at 32.
  at = aligned(at + 2);
  // Text nodes (type 1) count their value in UTF-16 units, others in bytes: a text length of 6
  // means 12 bytes.
  const std::size_t value_bytes = node.type == 1 ? value_length * 2 : value_length;
  if (at + value_bytes > start + length) throw std::runtime_error("version value outside its node");
  node.value.assign(block.begin() + static_cast<std::ptrdiff_t>(at), block.begin() + static_cast<std::ptrdiff_t>(at + value_bytes));
  // Children fill the rest of the node. Each call takes its start by value and writes the next
  // sibling's position back into the same variable.
  at = aligned(at + value_bytes);
  while (at < start + length) node.children.push_back(read_version_node(block, at, at));
  next = aligned(start + length);
  return node;
}

}  // namespace

PeImage read_pe_image(std::span<const std::uint8_t> file) {
  if (read_u16(file, 0) != 0x5A4D) throw std::runtime_error("no DOS header");
  const std::size_t pe = read_u32(file, 0x3C);
  if (read_u32(file, pe) != 0x00004550) throw std::runtime_error("no PE signature");
  const std::size_t section_count = read_u16(file, pe + 6);
  const std::size_t optional_size = read_u16(file, pe + 20);
  const std::size_t optional = pe + 24;
  const std::uint16_t magic = read_u16(file, optional);
  if (magic != 0x10B && magic != 0x20B) throw std::runtime_error("unknown optional header");
  // The 64-bit format (0x20B) has wider fields ahead of the data directories; in both formats the
  // directory count is the last 32-bit word before them.
  const std::size_t directories = optional + (magic == 0x20B ? 112 : 96);
  const std::size_t directory_count = read_u32(file, directories - 4);

  PeImage image;
  image.subsystem = read_u16(file, optional + 68);
  std::vector<Section> sections;
  for (std::size_t i = 0; i < section_count; ++i) {
    // The section table follows the optional header at its declared size, with 40 bytes per
    // section.
    const std::size_t at = optional + optional_size + i * 40;
    sections.push_back({read_u32(file, at + 12), read_u32(file, at + 8), read_u32(file, at + 16), read_u32(file, at + 20)});
  }
  // Directory 2 is the resource table. A file without one gives an image with no resources rather
  // than an error.
  const std::uint32_t resource_rva = directory_count > 2 ? read_u32(file, directories + 2 * 8) : 0;
  if (resource_rva != 0) image.resources = ResourceWalker(file, std::move(sections), resource_rva).walk();
  return image;
}

VersionNode read_version_block(std::span<const std::uint8_t> block) {
  std::size_t next = 0;
  return read_version_node(block, 0, next);
}

}  // namespace velmora::testing

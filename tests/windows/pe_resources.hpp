// A small reader of a Windows executable's resources and subsystem, straight from the file's bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velmora::testing {

struct PeResource {
  std::uint32_t type = 0;  // a name instead of a number keeps its directory value (high bit set)
  std::uint32_t id = 0;
  std::uint32_t language = 0;
  std::vector<std::uint8_t> bytes;
};

struct PeImage {
  std::uint16_t subsystem = 0;
  std::vector<PeResource> resources;  // in directory order: by type, then id, then language
};

// Throws std::runtime_error (or std::out_of_range for a truncated file) on anything malformed.
PeImage read_pe_image(std::span<const std::uint8_t> file);

// One node of a version block: key, value bytes as stored, and children, in file order.
struct VersionNode {
  std::u16string key;
  std::uint16_t type = 0;  // 1 for text, 0 for binary
  std::vector<std::uint8_t> value;
  std::vector<VersionNode> children;
};

VersionNode read_version_block(std::span<const std::uint8_t> block);

}  // namespace velmora::testing

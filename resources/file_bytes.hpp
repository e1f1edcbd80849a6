// Whole-file reads and writes for the build tools and the tests that check their output.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace velmora {

// Both throw std::runtime_error naming the file and the system's reason.
std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path);
void write_file_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace velmora

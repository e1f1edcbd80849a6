// A picture the host holds for a page under a resource id.
#pragma once

#include "modules/image/image_bounds.hpp"
#include "modules/resources/resource_table.hpp"

namespace velmora {

class HeldImage final : public Resource {
 public:
  explicit HeldImage(RgbaImage pixels) : pixels_(std::move(pixels)) {}

  [[nodiscard]] std::size_t size_in_bytes() const override { return pixels_.rgba.size(); }
  [[nodiscard]] const RgbaImage& pixels() const { return pixels_; }

 private:
  RgbaImage pixels_;
};

}  // namespace velmora

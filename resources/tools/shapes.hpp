// Signed-distance shapes for the artwork, in unit coordinates (see canvas.hpp).
#pragma once

#include "canvas.hpp"

#include <initializer_list>

namespace velmora {

struct Point {
  float x = 0, y = 0;
};

Shape rounded_square(Point centre, float half_side, float corner_radius);
Shape circle(Point centre, float radius);
// A stroke of `width` along the circle of `radius` around `centre`, `half_angle` radians either
// side of the direction `direction` (0 points right, y grows downwards), with round ends.
Shape arc(Point centre, float radius, float direction, float half_angle, float width);
// A stroke of `width` from `from` to `to`, with round ends.
Shape stroke(Point from, Point to, float width);
Shape unite(std::initializer_list<Shape> shapes);

}  // namespace velmora

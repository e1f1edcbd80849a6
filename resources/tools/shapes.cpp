// Exact distances for the few primitives the mark needs; a union is the smallest distance.
#include "shapes.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace velmora {
namespace {

// Each factory returns a closure holding its parameters by value, so a shape outlives the
// arguments it was built from and can be nested in unite. Strokes and arcs measure the distance to
// a centre line and subtract half the width.
float distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

Shape rounded_square(Point centre, float half_side, float corner_radius) {
  return [=](float x, float y) {
    // Symmetry folds the point into one quadrant, measured from the corner circle's centre. With
    // half_side 0.4 and corner_radius 0.1, a point 0.4 right of centre has qx 0.1 and qy -0.3, so
    // the result is 0: on the edge.
    const float qx = std::fabs(x - centre.x) - half_side + corner_radius;
    const float qy = std::fabs(y - centre.y) - half_side + corner_radius;
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - corner_radius;
  };
}

Shape circle(Point centre, float radius) {
  return [=](float x, float y) { return distance({x, y}, centre) - radius; };
}

Shape arc(Point centre, float radius, float direction, float half_angle, float width) {
  const Point end_a{centre.x + radius * std::cos(direction - half_angle), centre.y + radius * std::sin(direction - half_angle)};
  const Point end_b{centre.x + radius * std::cos(direction + half_angle), centre.y + radius * std::sin(direction + half_angle)};
  return [=](float x, float y) {
    float offset = std::atan2(y - centre.y, x - centre.x) - direction;
    // Wraps the difference to within half a turn: for direction pi, an angle of -3.0 gives -6.14,
    // which becomes 0.14. Without this, half of a left-facing arc would be lost.
    offset = std::remainder(offset, 2.0f * std::numbers::pi_v<float>);
    if (std::fabs(offset) <= half_angle) return std::fabs(distance({x, y}, centre) - radius) - width / 2;
    return std::min(distance({x, y}, end_a), distance({x, y}, end_b)) - width / 2;
  };
}

Shape stroke(Point from, Point to, float width) {
  return [=](float x, float y) {
    const float dx = to.x - from.x, dy = to.y - from.y;
    // The clamp holds t on the segment, which rounds the ends; from and to must differ, as their
    // squared distance is the divisor.
    const float t = std::clamp(((x - from.x) * dx + (y - from.y) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return distance({x, y}, {from.x + t * dx, from.y + t * dy}) - width / 2;
  };
}

Shape unite(std::initializer_list<Shape> shapes) {
  return [parts = std::vector<Shape>(shapes)](float x, float y) {
    // Needs at least one shape, since front() has no meaning on an empty list.
    float nearest = parts.front()(x, y);
    for (std::size_t i = 1; i < parts.size(); ++i) nearest = std::min(nearest, parts[i](x, y));
    return nearest;
  };
}

}  // namespace velmora

// A drop script's report is read only when it is one, whole and small.
#include "modules/event/drag_report.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velmora {
namespace {

TEST(DragReport, ReadsTheFourReportsAndNothingElse) {
  struct Case {
    std::string json;
    // No kind means the text must be refused; the position is then never compared.
    std::optional<DragReport::Kind> kind;
    PhysicalPosition position;
  };
  // 2147483647 is the largest signed 32-bit coordinate and must pass. 4294967296 is 2^32, which
  // would become 0 if cut to 32 bits, so it must be refused rather than wrapped. The padded leave
  // at the end is well-formed JSON, so its length alone is what gets it refused.
  const Case cases[] = {
      {R"({"velmoraDrag":"enter","position":{"x":10,"y":-20}})", DragReport::Kind::enter, {10, -20}},
      {R"({"velmoraDrag":"over","position":{"x":0,"y":2147483647}})", DragReport::Kind::over, {0, 2147483647}},
      {R"({"velmoraDrag":"drop","position":{"x":640,"y":480}})", DragReport::Kind::drop, {640, 480}},
      {R"({"velmoraDrag":"leave"})", DragReport::Kind::leave, {}},
      {R"({"velmoraDrag":"drop"})", std::nullopt, {}},
      {R"({"velmoraDrag":"drop","position":{"x":1.5,"y":2}})", std::nullopt, {}},
      {R"({"velmoraDrag":"drop","position":{"x":"1","y":2}})", std::nullopt, {}},
      {R"({"velmoraDrag":"drop","position":{"x":4294967296,"y":2}})", std::nullopt, {}},
      {R"({"velmoraDrag":"paste","position":{"x":1,"y":2}})", std::nullopt, {}},
      {R"({"velmoraDrag":["drop"]})", std::nullopt, {}},
      {R"({"cmd":"greet"})", std::nullopt, {}},
      {R"("{\"velmoraDrag\":\"leave\"}")", std::nullopt, {}},
      {R"({"velmoraDrag":"leave")", std::nullopt, {}},
      {R"({"velmoraDrag":"leave","pad":")" + std::string(300, 'a') + R"("})", std::nullopt, {}},
  };
  for (const Case& each : cases) {
    const std::optional<DragReport> report = read_drag_report(each.json);
    // This stops the test on a mismatch, so past it a report implies an expected kind and
    // *each.kind below is valid to read. The text is cut to 80 characters to keep the padded case
    // readable.
    ASSERT_EQ(report.has_value(), each.kind.has_value()) << each.json.substr(0, 80);
    if (!report) continue;
    EXPECT_EQ(report->kind, *each.kind) << each.json;
    EXPECT_EQ(report->position.x, each.position.x) << each.json;
    EXPECT_EQ(report->position.y, each.position.y) << each.json;
  }
}

}  // namespace
}  // namespace velmora

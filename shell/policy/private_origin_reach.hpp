// Who may show a page of the private origin: the program itself, and the origin's own pages.
// Another site's page may neither send the window or a frame there nor frame one, or it could
// dress its own words in the program's look (the offline page shows what its address says).
// A backend whose engine cannot enforce this by itself asks here at each navigation.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace velmora {

// Whether `address` is on the private origin itself: its scheme, host and port, compared as the
// URL parser leaves them (letter case and a default port make no difference). A look-alike host
// under the same label ("velmora.localhost.", "velmora.localhostx", "velmora.x.localhost") is not
// ours: the shells serve the private origin's pages to that one host alone and refuse the rest
// unserved, or any site could send the window there and show our pages with words of its own.
[[nodiscard]] bool is_private_origin_address(std::string_view address, std::string_view private_origin);

class PrivateOriginReach {
 public:
  explicit PrivateOriginReach(std::string private_origin);

  // The program is about to send the top document to `address` itself.
  void program_navigates(std::string_view address);

  // Whether the top document may go from the page `current` to `target`. A redirect is the
  // server's doing, so one into the private origin never is the program's.
  [[nodiscard]] bool top_may_go(std::string_view target, std::string_view current, bool redirected);

  // Whether a frame may go to `target` while the top document is `top`.
  [[nodiscard]] bool frame_may_go(std::string_view target, std::string_view top) const;

 private:
  std::string origin_;
  // The program's navigations into the private origin that the engine has not announced yet; a
  // few at most, as the engine announces each one soon after it is asked.
  std::deque<std::string> expected_;
  static constexpr std::size_t kMostExpected = 8;
};

}  // namespace velmora

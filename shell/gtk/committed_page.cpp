// The page a web view shows and keeps in its history.
#include "shell/gtk/committed_page.hpp"

namespace velmora {

std::string committed_page(WebKitWebView* view) {
  WebKitBackForwardListItem* item =
      webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(view));
  const char* address = item != nullptr ? webkit_back_forward_list_item_get_uri(item) : nullptr;
  return address != nullptr ? address : "";
}

}  // namespace velmora

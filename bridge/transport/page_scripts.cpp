// Assembling the document-start scripts from the embedded .js files.
#include "bridge/transport/page_scripts.hpp"

#include "bridge/page/bridge_js.hpp"
#include "bridge/page/global_api_js.hpp"
#include "bridge/page/module_scope_js.hpp"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace velmora {
namespace {

// Each template holds its placeholder exactly once; a missing one is a build mistake.
std::string substitute(std::string_view script, std::string_view placeholder,
                       std::string_view value) {
  // Only the first occurrence is located, and the inserted value is not searched again, so a value
  // that contains the placeholder text stays as it is.
  const std::size_t at = script.find(placeholder);
  if (at == std::string_view::npos) {
    throw std::logic_error("page script template lacks " + std::string(placeholder));
  }
  std::string result;
  // The subtraction cannot wrap, because the placeholder was just found inside the script.
  result.reserve(script.size() - placeholder.size() + value.size());
  result.append(script.substr(0, at)).append(value).append(script.substr(at + placeholder.size()));
  return result;
}

}  // namespace

std::string bridge_script(const BridgeSettings& settings) {
  const nlohmann::json config = {
      {"invokeKey", settings.invoke_key},
      {"windowLabel", settings.window_label},
      {"webviewLabel", settings.webview_label},
  };
  // The dump is compact and ASCII only; invalid UTF-8 in a setting becomes U+FFFD, where the
  // default handler would throw.
  return substitute(embedded::bridge_js, "__VELMORA_BRIDGE_CONFIG__",
                    config.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace));
}

std::string module_script(std::string_view script) {
  // The script goes in verbatim, as source and not as a string literal.
  return substitute(embedded::module_scope_js, "/*__VELMORA_MODULE_SCRIPT__*/", script);
}

std::vector<std::string> document_start_scripts(bool expose_global_api,
                                                std::span<const std::string_view> module_scripts) {
  std::vector<std::string> scripts;
  // The global API object is placed ahead of the loop so that it precedes the module scripts.
  if (expose_global_api) {
    scripts.emplace_back(embedded::global_api_js);
  }
  for (const std::string_view script : module_scripts) {
    // An empty script would otherwise still add a wrapper around nothing.
    if (!script.empty()) {
      scripts.push_back(module_script(script));
    }
  }
  return scripts;
}

}  // namespace velmora

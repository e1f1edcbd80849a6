// Putting the run's key into a page script of the shell, and reading the script's keyed reports.
#include "shell/win32/keyed_script.hpp"

#include "bridge/key/invoke_key.hpp"
#include "shell/win32/script_placeholder.hpp"
#include "shell/win32/wide_text.hpp"

#include <cwchar>
#include <memory>

namespace velmora {

std::string keyed_script(std::string_view script, std::string_view key) {
  return fill_placeholder(script, "/*__VELMORA_KEY__*/", key);
}

std::optional<std::string> keyed_report(ICoreWebView2WebMessageReceivedEventArgs* args, std::string_view opening,
                                        std::string_view key, std::size_t most_bytes) {
  LPWSTR raw_text = nullptr;
  // The call fails when the page posted something other than a string, which is an ordinary
  // message for another reader.
  if (FAILED(args->TryGetWebMessageAsString(&raw_text)) || raw_text == nullptr) return std::nullopt;
  // The engine's string is the receiver's to free; the owner does so on each return below and if a
  // conversion throws.
  const std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> owned(raw_text, &CoTaskMemFree);
  const std::size_t length = std::wcslen(raw_text);
  // Length is tested first, so an overlong message is refused without being copied.
  if (length > most_bytes || !opens_with_key(std::u16string(raw_text, raw_text + length), opening, key)) {
    return std::nullopt;
  }
  // The opening and the key stay at the front of the returned text.
  return utf8(std::wstring_view(raw_text, length));
}

}  // namespace velmora

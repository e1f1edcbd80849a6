// A read-mostly property bag that the loader queries while it starts the engine.
#include "shell/win32/environment_options.hpp"

#include "shell/win32/com_object.hpp"
#include "shell/win32/wide_text.hpp"

#include <utility>

namespace velmora {
namespace {

// Later option interfaces (exclusive profile access, custom schemes, ...) are not offered: the
// loader then keeps its defaults for them.
class EnvironmentOptions final : public ComObject<ICoreWebView2EnvironmentOptions> {
 public:
  // Both texts are taken by value and moved in, so the object keeps its own strings and does not
  // depend on the caller's.
  EnvironmentOptions(std::wstring browser_arguments, std::wstring language)
      : ComObject({&IID_ICoreWebView2EnvironmentOptions}),
        browser_arguments_(std::move(browser_arguments)),
        language_(std::move(language)) {}

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return hand_out(browser_arguments_, value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
    return store(value, browser_arguments_);
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return hand_out(language_, value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override { return store(value, language_); }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return hand_out(target_version_, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
    return store(value, target_version_);
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    // A null out-pointer is refused before the write, as hand_out does for the text getters.
    if (allow == nullptr) return E_POINTER;
    *allow = single_sign_on_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
    single_sign_on_ = allow;
    return S_OK;
  }

 private:
  // The text getters all end here. The caller gets a separate copy from engine_string_copy, not a
  // pointer into the member, so a later put cannot change or free what was handed out.
  static HRESULT hand_out(const std::wstring& text, LPWSTR* value) {
    if (value == nullptr) return E_POINTER;
    *value = engine_string_copy(text);
    // Only a null copy counts as failure; an option whose text is empty is still answered with
    // S_OK.
    return *value != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  static HRESULT store(LPCWSTR value, std::wstring& into) {
    // Null clears the option to empty text. The test has to come first, because assigning a null
    // pointer to a std::wstring is undefined.
    into = value != nullptr ? value : L"";
    return S_OK;
  }

  std::wstring browser_arguments_;
  std::wstring language_;
  // Set at build time and not by make_environment_options; it stands unless the put method
  // replaces it.
  std::wstring target_version_ = VELMORA_WEBVIEW2_TARGET_VERSION;
  BOOL single_sign_on_ = FALSE;
};

}  // namespace

Microsoft::WRL::ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(
    std::wstring browser_arguments, std::wstring language) {
  Microsoft::WRL::ComPtr<ICoreWebView2EnvironmentOptions> options;
  // Attach takes over the reference the new object starts with. Plain assignment would add a
  // second one that nobody releases, and the object would never be freed.
  options.Attach(new EnvironmentOptions(std::move(browser_arguments), std::move(language)));
  return options;
}

}  // namespace velmora

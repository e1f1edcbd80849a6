// One running program per user on Windows: a named mutex in the user's session, named after the
// application's identifier and the user's security identifier.
#include "shell/win32/instance_mutex.hpp"

#include "shell/win32/wide_text.hpp"

#include <aclapi.h>
#include <sddl.h>

#include <vector>

namespace velmora {
namespace {

// The account the process runs as, from its token.
class UserSid {
 public:
  UserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    token_user_.resize(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, token_user_.data(), size, &size)) token_user_.clear();
    CloseHandle(token);
    LPWSTR text = nullptr;
    if (sid() != nullptr && ConvertSidToStringSidW(sid(), &text)) {
      text_ = text;
      LocalFree(text);
    }
  }

  [[nodiscard]] PSID sid() const {
    return token_user_.empty() ? nullptr : reinterpret_cast<const TOKEN_USER*>(token_user_.data())->User.Sid;
  }
  [[nodiscard]] const std::wstring& text() const { return text_; }

 private:
  std::vector<BYTE> token_user_;
  std::wstring text_;
};

std::wstring mutex_name(std::string_view identifier, const UserSid& user) {
  return user.text().empty() ? std::wstring() : L"Local\\" + utf16(identifier) + L"." + user.text();
}

// Whether `object` is owned by `user`. An account can make an object of any name in a session's
// namespace before we do; one that is not ours must not stop the program from starting.
bool owned_by(HANDLE object, const UserSid& user) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const bool ours = owner != nullptr && EqualSid(owner, user.sid()) != FALSE;
  LocalFree(descriptor);
  return ours;
}

}  // namespace

std::wstring instance_mutex_name(std::string_view identifier) { return mutex_name(identifier, UserSid()); }

InstanceMutex::InstanceMutex(std::string_view identifier) {
  const UserSid user;
  const std::wstring name = mutex_name(identifier, user);
  if (name.empty()) return;
  // Owned by the user, whether the process is elevated or not (an elevated token would make the
  // Administrators group the owner), and open to the user alone.
  const std::wstring sddl = L"O:" + user.text() + L"D:P(A;;GA;;;" + user.text() + L")";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    return;
  }
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  mutex_ = CreateMutexExW(&attributes, name.c_str(), 0, SYNCHRONIZE | READ_CONTROL);
  const DWORD error = GetLastError();
  LocalFree(descriptor);
  // Refused access, the name belongs to an object of another account: not our program.
  if (mutex_ == nullptr) return;
  if (error != ERROR_ALREADY_EXISTS) {
    state_ = State::taken;
  } else if (owned_by(mutex_, user)) {
    state_ = State::held;
  }
}

InstanceMutex::~InstanceMutex() {
  if (mutex_ != nullptr) CloseHandle(mutex_);
}

}  // namespace velmora

// The secure random source on Windows: BCryptGenRandom with the system's preferred generator.
#include "bridge/key/secure_random.hpp"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace velmora {

bool fill_secure_random(std::span<std::byte> out, std::string& error) {
  // https://learn.microsoft.com/en-us/windows/win32/api/bcrypt/nf-bcrypt-bcryptgenrandom
  // takes a 32-bit length, so a larger span is filled in parts.
  std::size_t filled = 0;
  while (filled < out.size()) {
    const auto part = static_cast<ULONG>(std::min<std::size_t>(out.size() - filled, std::numeric_limits<ULONG>::max()));
    const NTSTATUS status = BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(out.data() + filled), part,
                                            BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (!BCRYPT_SUCCESS(status)) {
      char text[64];
      std::snprintf(text, sizeof text, "BCryptGenRandom failed with status 0x%08lX", static_cast<unsigned long>(status));
      error = text;
      return false;
    }
    filled += part;
  }
  return true;
}

}  // namespace velmora

// The secure random source on Linux: getrandom(2), from the kernel's pool.
#include "bridge/key/secure_random.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace velmora {

bool fill_secure_random(std::span<std::byte> out, std::string& error) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    // Blocks only until the pool is first initialised; a signal may cut a read short.
    const ssize_t got = getrandom(out.data() + filled, out.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      error = std::string("getrandom: ") + std::strerror(errno);
      return false;
    }
    filled += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace velmora

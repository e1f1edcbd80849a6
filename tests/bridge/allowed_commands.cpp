// Prints every command the program's permission table allows, one a line, for the check that the
// station developers' reference and the global script API cover each of them.
#include "bridge/acl/capability.hpp"
#include "bridge/acl/permission_table.hpp"
#include "bridge/acl/permission_vocabulary.hpp"

#include <cstdio>

int main() {
  // The station's host plays no part in which commands are allowed, only in from where.
  const velmora::PermissionTable table(velmora::make_program_vocabulary(),
                                       velmora::make_program_capability("station.invalid"));
  for (const auto& [name, entries] : table.allowed_commands()) std::printf("%s\n", name.c_str());
  return 0;
}

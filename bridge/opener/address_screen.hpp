// What the open scope's pattern does not look at: characters and mail parameters no handler should get.
#pragma once

#include <string_view>

namespace velmora {

// Whether an address that passed the open scope may go on to the system. The pattern checks only
// how an address begins, so this refuses what can hide behind a good beginning:
// - a C0 control character, DEL or a space anywhere (a line break or a space can make a handler
//   read a second address or a second argument; well-formed addresses encode them);
// - a "mailto:" address with an "attach" or "attachment" parameter, in any letter case and
//   percent-encoded or not, which asks some mail programs to attach a local file to the message.
[[nodiscard]] bool passes_address_screen(std::string_view address);

}  // namespace velmora

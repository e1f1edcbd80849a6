// What the open scope's pattern does not look at: characters and mail parameters no handler should
// get, and the one clean form of the address that the handler does get.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The address to hand the system for one that passed the open scope, or nothing to refuse it.
// The pattern checks only how an address begins, so this refuses what can hide behind a good
// beginning:
// - bytes that are not UTF-8, and C0 and C1 control characters and DEL (a line break can make a
//   handler read a second address), as written;
// - U+2028 and U+2029 and the bidirectional controls (U+061C, U+200E, U+200F, U+202A to U+202E,
//   U+2066 to U+2069), which make a shown address read other than it is: raw or in any
//   percent-decoded form, as browsers show addresses decoded;
// - in a "mailto:" or "tel:" address, a C0 or C1 control character or DEL, or bytes that are not
//   UTF-8, in any percent-decoded form: "%0D%0ABcc:", "%C2%85Bcc:" or an overlong "%C0%8A" could
//   add a header of the page's choosing, or a second number. A web address keeps its escaped
//   controls ("%0A"): they are data to the server that gets them;
// - an address the URL parser refuses (a web address with a space in its host, say);
// - a "mailto:" address with an "attach" or "attachment" parameter, in any letter case and
//   percent-encoded or not (the "?" too), which asks some mail programs to attach a local file.
// What passes is handed over in ASCII: the scheme lower-cased, a web address's host in its ASCII
// form as the URL parser serialises it, and every other byte outside printable ASCII, a space
// ("tel:0800 123 456") and the characters `"<>\^`{|}` percent-encoded; existing escapes stay.
[[nodiscard]] std::optional<std::string> screened_address(std::string_view address);

}  // namespace velmora

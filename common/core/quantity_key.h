// Which measured quantity a register row holds, told by the key in
// parentheses at the end of its name, as in "Частота (f)". Each program
// keeps its own ordered table of keys; the search is shared.
#pragma once

#include <span>
#include <string_view>

namespace vqd {

// The index of the first key, in table order, whose first occurrence in
// name is immediately followed by ")"; -1 when no key qualifies. With
// keyOpensParenthesis the occurrence must also stand right after "(" (keys
// that begin with "(" carry it themselves), so that a name ending in "(Qf)"
// is not taken for the key "f".
int FindNameKey(std::string_view name, std::span<const std::string_view> keys, bool keyOpensParenthesis);

}  // namespace vqd

// The short list of reserved words that Oracle names are checked against besides Oracle's own
// list, and Advantage names (a source only) on their own.
#pragma once

namespace tavro {

inline constexpr const char* kShortReservedWords[] = {
    "DESC", "GROUP", "KEY",     "TYPE",    "ORDER", "DATE",   "USER",  "DEFAULT",
    "COMMENT", "FILE", "INDEX", "TABLE", "UNIQUE", "START", "MODE",
};

}  // namespace tavro

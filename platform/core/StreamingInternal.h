// Internals of form files shared by the form-text reader, the form reader and
// the form writer: the tree that form text is read into, the read failure
// with its line, how messages name a component, and the UTF-8 check the
// writer holds texts to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Streaming.h"

namespace platform::formfile {

// Raises EReadError naming Line.
[[noreturn]] void Fail(int Line, const std::string& Msg);

// Whether S is well-formed UTF-8 throughout (no overlong forms, no surrogates).
bool IsValidUtf8(const std::string& S);

// A component as messages name it: "Name: TClass", "<unnamed>: TClass".
std::string ItemName(const TComponent* C);

struct TPropNode;

struct TValue {
    enum TKind { Text, Integer, Ident, SetOf, List, Collection } Kind = Text;
    std::string S;
    int64_t I = 0;
    bool Hex = false;
    std::vector<std::string> Items;                 // set members, list texts
    std::vector<std::vector<TPropNode>> Entries;    // collection items
};

struct TPropNode {
    std::string Path;
    int Line = 0;
    TValue Value;
};

struct TObjectNode {
    std::string Name, Class;
    int Line = 0;
    std::vector<TPropNode> Props;
    std::vector<TObjectNode> Children;
};

// Text to its tree of object nodes; EReadError names the line of the fault.
TObjectNode Parse(const std::string& Text);

} // namespace platform::formfile

// Form files: a text form of a component tree.
//
//   object CustomerForm: TForm
//     object CustomerTable: TTable
//       TableName = 'customer'
//       Font.Style = [fsBold]
//     end
//   end
//
// Values: texts in apostrophes (UTF-8, an apostrophe doubled inside, `#n` for
// the Unicode code point n, pieces joined by adjacency or "+"), integers, True/False,
// identifiers (enumeration members, component references, event handlers,
// named integers such as colours), sets [a, b], string lists ('a' 'b') and
// collections < item ... end >. A form file is UTF-8 throughout; other bytes
// are refused with their line.
#pragma once

#include <string>

#include "platform/core/Classes.h"

namespace platform {

/// A form file that cannot be read; the message names the line and the item.
class EReadError : public Exception {
public:
    /// As Exception's.
    using Exception::Exception;
};

/// How deep objects and collection values may nest in a form file (each
/// object, and each collection value, is one level); a deeper file is refused
/// with EReadError rather than read on a stack that cannot hold it.
inline constexpr int MaxFormNesting = 256;

/// Reads form files into components. The classes a file names must be
/// registered (their library loaded); its event handlers are looked up by
/// name among those the root registered with RegisterHandler, and a name
/// the root does not offer is refused, except at design time, when the name
/// alone is kept.
class TReader {
public:
    /// Reads Text into Root, whose class must be the file's top class or a
    /// descendant of it. Components are created with Root as owner; all are
    /// marked loading, references are resolved once all exist, then Loaded is
    /// called on each in creation order. A failed read, Loaded included, frees
    /// every component it created, leaves none marked loading and raises
    /// EReadError naming the line; no other exception type leaves the reader.
    /// Reading takes time linear in the size of Text. Root must not be NULL
    /// (EAssertionFailed).
    static void ReadComponent(TComponent* Root, const std::string& Text);
    /// Creates the top component by its class name, owned by Owner, and reads
    /// Text into it as ReadComponent does. The caller frees the result when
    /// Owner is NULL; a failed read frees it and raises EReadError.
    static TComponent* ReadNewComponent(const std::string& Text, TComponent* Owner);
};

/// Writes components as form files, the text TReader reads back.
class TWriter {
public:
    /// Writes Root and the components it owns: of each published property
    /// that is stored, only a value other than the one a freshly constructed
    /// instance of the class has (what its constructor sets), so a form read
    /// and written back unchanged is written as it was read. Texts are written
    /// as UTF-8, control characters as `#n`; a text that is not valid UTF-8
    /// raises Exception naming the property.
    static std::string WriteComponent(TComponent* Root);
};

/// TReader::ReadComponent on the file's bytes; a file that cannot be opened
/// raises EReadError "Cannot open form file '`<name>`'.".
void ReadComponentFromFile(TComponent* Root, const std::string& FileName);
/// TWriter::WriteComponent into the file, replacing it; a file that cannot be
/// written raises Exception "Cannot write form file '`<name>`'.".
void WriteComponentToFile(TComponent* Root, const std::string& FileName);

} // namespace platform

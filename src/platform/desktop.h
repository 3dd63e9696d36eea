#pragma once
// The desktop's file associations (freedesktop shared MIME database and default
// applications), standing in for the classes registry.

#include <string>
#include <string_view>

namespace lv {

// MIME type of a file-name extension such as ".rtf" (case-insensitive); empty when the
// database does not know it.
std::string mimeTypeOfExtension(std::string_view extension);

// The command line that opens a file of this MIME type with the user's default
// application, field codes removed; empty when there is none.
std::string defaultOpenCommand(std::string_view mimeType);

}  // namespace lv

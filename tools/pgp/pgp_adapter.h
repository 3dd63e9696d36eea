#pragma once
// The pgp adapter: takes the PGP 2.6 command lines the program builds and carries them
// out with GnuPG, leaving the files a PGP 2.6 run would leave (ASCII armour with the 2.6
// begin lines, the output named after the input with its extension replaced).

#include <string>
#include <string_view>
#include <vector>

namespace lv::pgp {

enum class Operation {
    Invalid,
    GenerateKeys,    // -kg
    ListKeys,        // -kv [user]
    AddKey,          // -ka file
    ExportKey,       // -kxa user file
    DetachSign,      // -bsa file
    Encrypt,         // -ea file user -uID, -eas to sign as well
    Decrypt,         // file
    CheckSignature,  // signature file, signed file
};

struct Request {
    Operation op = Operation::Invalid;
    bool sign = false;               // -eas
    std::string localUser;           // -u
    std::vector<std::string> files;  // the file arguments in order
    std::string user;                // the key user of -kv, -kxa, -ea
};

// Reads the words after the program name.
Request parseRequest(const std::vector<std::string>& args);

// PGP 2.6 replaces the extension: text.txt -> text.asc; text.asc -> text.
std::string withExtension(std::string_view path, std::string_view extension);

// ASCII armour of PGP 2.6: begin line, "Version: 2.6", an empty line, Base64 in lines
// of 64 characters, '=' and the CRC-24 in Base64, the end line. `kind` is "MESSAGE" or
// "PUBLIC KEY BLOCK".
std::string armour(std::string_view binary, std::string_view kind);

// The packet bytes of the first armour block in `text` (its header lines skipped, the
// checksum line optional). False when `text` holds no armour begin line.
bool dearmour(std::string_view text, std::string& binary);

// The OpenPGP CRC-24 of the bytes.
unsigned crc24(std::string_view bytes);

// The command that opens a terminal window running `argv` (the terminal program from
// $LORIVANE_TERMINAL, else x-terminal-emulator).
std::vector<std::string> terminalCommand(const std::vector<std::string>& argv);

}  // namespace lv::pgp

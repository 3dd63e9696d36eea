// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings records and their files: glori.dat (Settings, shared by all boxes) and
// lori<n>.dat (PointData of server box slot n), both positional text files, one value
// per line, CR LF, written as UTF-8. Optional groups at the end keep older files
// loadable.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "settings/password.h"
#include "settings/time_zone.h"
#include "settings/window_state.h"
#include "store/timestamp.h"

namespace lv {

inline constexpr int BOX_SLOT_COUNT = 10;
// The e-mail list and the filter list have room for indices 0..1000.
inline constexpr int EMAIL_LIST_CAPACITY = 1001;
inline constexpr int FILTER_LIST_CAPACITY = 1001;

inline constexpr const char* GLOBAL_SETTINGS_FILE = "glori.dat";
inline constexpr const char* FREE_SLOT_TEXT = "- frei -";
inline constexpr const char* NEW_EMAIL_COMMENT = "kein Kommentar";

// pgpFlags
inline constexpr std::uint32_t PGP_KEY_REQUESTABLE = 1u << 0;  // "Public-Key anforderbar"
inline constexpr std::uint32_t PGP_KEY_WITH_RECEIPT =
    1u << 1;  // "Key bei Empfangsbestätigung mitschicken"
inline constexpr std::uint32_t PGP_AUTO_IMPORT_KEYS =
    1u << 2;  // "ankommende Keys automatisch aufnehmen"
// generalFlags
inline constexpr std::uint32_t GENERAL_LETTER_COPY_TO_PM = 1u << 0;  // "Briefkopie in PM"
inline constexpr std::uint32_t GENERAL_REFERENCE_AT_END = 1u << 1;   // "Bezugsdatum = Programmende"
inline constexpr std::uint32_t GENERAL_CROSS_POSTINGS = 1u << 2;     // "XPostings einrichten"
inline constexpr std::uint32_t GENERAL_NEW_UNTIL_READ = 1u
                                                        << 3;  // "Nachricht bleibt neu bis gelesen"
inline constexpr std::uint32_t GENERAL_QUIT_QUESTION =
    1u << 30;  // "Sicherheitsabfrage bei Programmende"
inline constexpr std::uint32_t GENERAL_DELETE_QUESTION =
    1u << 31;  // "... beim Löschen während des Lesens"
// loginFlags
inline constexpr std::uint32_t LOGIN_ABORT_LOGIN_TEXT = 1u << 0;  // "Logintext abbrechen"
inline constexpr std::uint32_t LOGIN_ABORT_FRONTDOOR = 1u << 1;   // "Frontdoor abbrechen"
// modemFlags
inline constexpr std::uint32_t MODEM_RTS_CTS = 1u << 0;   // "RTS/CTS Handshaking"
inline constexpr std::uint32_t MODEM_USE_CAPI = 1u << 8;  // "CAPI 2.0 statt COMPORT verwenden"
// sysopFlags
inline constexpr std::uint32_t SYSOP_DELETE_BUFFER = 1u << 0;  // "Puffer nach Sortierung löschen"
inline constexpr std::uint32_t SYSOP_CORVANTHE_MODE =
    1u << 1;  // "Corvanthemodus, Rest bei Export bleibt leer!"
inline constexpr std::uint32_t SYSOP_MODE_ACTIVE = 1u << 2;  // "Sysopmodus aktiv - statt Netzanruf"
inline constexpr std::uint32_t SYSOP_EXCHANGE_AT_START_END =
    1u << 3;  // "Datenaustausch autom. bei Beginn und Ende"

// Colours are COLORREF values 0x00BBGGRR.
inline constexpr std::uint32_t DEFAULT_COLOUR_BACKGROUND = 0x00FFFFFF;  // white
inline constexpr std::uint32_t DEFAULT_COLOUR_TEXT = 0x00000000;        // black
inline constexpr std::uint32_t DEFAULT_COLOUR_QUOTE1 = 0x00FF0000;      // blue
inline constexpr std::uint32_t DEFAULT_COLOUR_QUOTE2 = 0x00FF00FF;      // magenta
inline constexpr std::uint32_t DEFAULT_COLOUR_QUOTE3 = 0x00FFFF00;      // cyan
inline constexpr std::uint32_t DEFAULT_COLOUR_QUOTE4 = 0x000000FF;      // red

// glori.dat, in file order. Texts are UTF-8.
struct Settings {
    // Entries 0..emailCount-1 are in use; the vectors always have EMAIL_LIST_CAPACITY
    // elements.
    int emailCount = 0;
    std::vector<std::string> emailAddress = std::vector<std::string>(EMAIL_LIST_CAPACITY);
    // Comment, real name, telephone and postal address joined by the bytes 1..4.
    std::vector<std::string> emailComment = std::vector<std::string>(EMAIL_LIST_CAPACITY);
    std::string realName;
    std::string postalAddress;
    std::string telephone;
    std::string organisation;
    std::string winterZone;
    std::string winterStart;  // "DD.MM."
    std::string summerZone;
    std::string summerStart;  // "DD.MM."
    std::string importPath;
    std::string binaryExportPath;
    std::string asciiExportPath;
    std::string backgroundPicture;
    std::string editorProgram;
    // optional from here on
    std::string pgpDirectory;
    std::uint32_t pgpFlags = 0;
    std::string keyAvailInfo;
    std::string pgpId;
    int filterCount = 0;  // entries 0..filterCount-1 of filterEntry are in use
    std::vector<std::string> filterEntry = std::vector<std::string>(FILTER_LIST_CAPACITY);
    std::int32_t midCounter = 0;
    std::uint32_t generalFlags = 0;
    bool boardTreeView = false;
    // Empty = no password. Otherwise the libsodium crypto_pwhash_str string, or, as
    // loaded from an earlier installation, the upper-cased password itself until the
    // next save stores its hash. Never print or log it; compare with
    // checkProgramPassword.
    std::string programPassword;
    std::uint32_t colourBackground = DEFAULT_COLOUR_BACKGROUND;
    std::uint32_t colourText = DEFAULT_COLOUR_TEXT;
    std::uint32_t colourQuote4 = DEFAULT_COLOUR_QUOTE4;
    std::uint32_t colourQuote3 = DEFAULT_COLOUR_QUOTE3;
    std::uint32_t colourQuote2 = DEFAULT_COLOUR_QUOTE2;
    std::uint32_t colourQuote1 = DEFAULT_COLOUR_QUOTE1;
    std::string fontName;  // empty = the fixed-pitch system font

    bool operator==(const Settings&) const = default;
};

// lori<n>.dat, lines 1..40 (lines 19 and 27 are reserved values held in SettingsFiles).
struct PointData {
    std::string boxName;
    std::string domain;
    std::string pointName;
    // In memory the plain password (the login sends it); on disk sealed. Never print
    // or log it.
    std::string boxPassword;
    std::string userName;
    std::string packCommand;
    std::string unpackCommand;
    std::string phoneNumber;
    int dialAttempts = 0;
    int dialPause = 0;
    int copiesIn = 0;
    int copiesOut = 0;
    std::uint32_t loginFlags = 0;
    std::string comPort;
    std::int32_t baudRate = 0;
    std::uint32_t modemFlags = 0;
    std::string modemInit;
    std::string dialCommand;
    std::string sysopImportFile;
    std::string sysopPreSortProgram;
    std::string sysopExportFile;
    std::string sysopPostSortProgram;
    std::uint32_t sysopFlags = 0;
    int transferProtocol = 0;  // byte
    std::string packerExtension;
    // optional from here on; empty at the very first start, Maps defaults when an
    // existing file ends before them
    std::string mapsUserName;
    std::string mapsSender;
    std::string mapsListSubject;
    std::string mapsListReplySubject;
    std::string mapsAddSubject;
    std::string mapsDelSubject;
    std::string mapsHelpSubject;
    std::string mapsClearPmSubject;
    std::string mapsHoldOnSubject;
    std::string mapsHoldOffSubject;
    PackedTimestamp referenceDate = 0;
    int loginFormat = 0;  // byte: 0 Janus, 1 Janus2
    std::string ownIsdnNumber;

    bool operator==(const PointData&) const = default;
};

// The Maps service names and subjects an earlier file without them gets.
void setMapsDefaults(PointData& point);

// Everything the loader keeps between calls.
struct SettingsFiles {
    Settings settings;
    PointData point;
    WindowState window;
    int activeBox = 0;
    // Read from glori.dat and again from point data line 19, written to glori.dat.
    std::int32_t reserved = 0;
    // Point data line 27: 0 before each load, written back as held.
    std::int32_t pointReserved = 0;
    // Derived after each load.
    std::string currentZone;  // the time-zone suffix of dates written now
    bool rtsCts = false;      // modemFlags bit 0, kept when the point data failed to load
    // A file that loaded only in part is copied to <name>.bak before the first save
    // replaces it.
    bool globalBackupPending = false;
    int pointBackupBox = -1;  // the slot whose point data file awaits its copy
};

enum class FileLoad { Missing, Loaded, Damaged };

struct SettingsLoadResult {
    FileLoad global = FileLoad::Missing;
    FileLoad point = FileLoad::Missing;
};

// Reads glori.dat, then lori<activeBox>.dat; values the files do not hold keep their
// current ones. A read error stops reading that file and keeps what was read; no
// message is shown (a damaged glori.dat does not keep the point data from loading). A
// missing point data file (a free slot) keeps the point data in memory but clears the
// box password and fills the empty call settings (call_defaults.h). Then currentZone is chosen from
// today's date and rtsCts derived.
SettingsLoadResult loadSettings(SettingsFiles& files, const std::string& dataPath);

// Writes glori.dat, then lori<activeBox>.dat, each replaced atomically with mode 0600;
// a file that loaded only in part is first copied to <name>.bak. An earlier-form
// program password is stored as its hash from now on. False when a file could not be
// written; that file is then left as it was.
bool saveSettings(SettingsFiles& files, const std::string& dataPath);

// Per-box names, relative to the data directory; directories end with '/'.
std::string pointDataFileName(int box);       // lori<n>.dat
std::string boardListFileName(int box);       // lorb<n>.dat
std::string messageDirName(int box);          // msgs<n>/
std::string resumeDirName(int box);           // resume<n>/
std::string outgoingBufferFileName(int box);  // lora<n>.puf
std::string mapsListFileName(int box);        // maps<n>.lst
// Relative to templateDir: signatur.txt for slot 0, signatu<n>.txt for 1..9.
std::string signatureFileName(int box);

// Writes lorivane.lpo (the active slot) and lorivane.env, each replaced atomically.
bool saveWindowState(const SettingsFiles& files, const std::string& dataPath);

// The first line of each slot's point data file, or "- frei -" for a missing file or
// an empty first line.
std::array<std::string, BOX_SLOT_COUNT> listBoxSlots(const std::string& dataPath);

// The first slot whose box name, upper-cased, equals the (already upper-cased)
// argument; 0 when none does.
int findBoxByName(const std::string& dataPath, const std::string& upperCasedArgument);

}  // namespace lv

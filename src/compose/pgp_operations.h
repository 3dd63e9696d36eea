// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// PGP on the message being read: decrypting it, checking its detached signature, and
// asking another user for a public key.

#include <string>
#include <string_view>

#include "app/app.h"

namespace lv {

// What an operation came to; the window program has shown its box already.
enum class PgpOutcome {
    Done,
    NotReading,      // "Sie müssen eine Nachricht lesen!"
    NotEncrypted,    // "Nachricht wurde nicht mit PGP verschlüsselt"
    NotSigned,       // "Nachricht wurde nicht mit PGP unterschrieben"
    NoPgpDirectory,  // no PGP directory is set
    Failed,          // PGP left no result (decryption) or gave no verdict
};

// Decrypts the message being read into dataPath + "text" (0600), which then belongs to
// that message (compose.decryptedBoardId / decryptedMid) until another one is decrypted
// or replied to, or the program ends. Unless `quiet` (the reply command), the file is
// opened in the editor; without a result "Nachricht wurde nicht entschlüsselt".
PgpOutcome decryptMessage(App& app, bool quiet);

// The adapter's verdict on a signature: its output lines and its exit status.
struct SignatureCheck {
    PgpOutcome outcome = PgpOutcome::Failed;
    int status = -1;
    // "GOOD <uid>", "BAD <uid>", "NOKEY <keyid>", "UNCHECKABLE <keyid>"; may be empty
    std::string verdict;
    std::string detail;  // the second line: PGP_DETAIL_*, or empty
};

// The German box text of a verdict: "Gültige Unterschrift von <uid>" (followed by
// " (Schlüssel abgelaufen)" for a key that has expired since), "Unterschrift ungültig"
// (": Schlüssel von <uid> widerrufen", ": Unterschrift von <uid> abgelaufen"),
// "Schlüssel fehlt: <keyid>", "Unterschrift nicht prüfbar: <keyid>", otherwise
// "Unterschrift konnte nicht geprüft werden".
std::string verdictText(int status, std::string_view verdict, std::string_view detail = {});

// Checks the detached signature of the message being read (its stored PGP-SIG against
// its body) and shows the verdict in a box. A text.txt of the user's is kept aside
// meanwhile.
SignatureCheck checkSignature(App& app);

// The key request of step 2 and 3: a generated message "PGP-Keyrequest" to `address`
// carrying the own key and the request; shows "Anforderung wurde abgeschickt. Die
// Antwort wird automatisch ausgewertet." False when it could not be stored.
bool sendKeyRequest(App& app, const std::string& address);

// "P&ublic-Key anfordern": the address from the message being read ("Absender") or from
// the e-mail list ("Emailliste"), then sendKeyRequest. No choice: nothing happens.
void requestPublicKey(App& app);

}  // namespace lv

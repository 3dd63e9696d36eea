// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/demo_store.h"

#include <fstream>

#include "app/sort_settings.h"
#include "system/services.h"

namespace lv {

namespace {

// Builds a fixed set of sample messages as one ZConnect buffer and imports it into the active box.
// demoMessages supplies the text messages, demoBuffer writes each as header lines, an empty line
// and a body, then appends one binary message. fillDemoStore saves these bytes to a file under
// temp/ and hands its path to importBuffer, so the samples take the import route of a received
// buffer.
struct DemoMessage {
    const char* recipient;
    const char* id;
    const char* reference;  // "" = none
    const char* sender;
    const char* subject;
    std::string body;  // CP437, CR LF
};

// CP437: \x84 ä, \x94 ö, \x81 ü, \xE1 ß, \x8E Ä, \x99 Ö, \x9A Ü.
std::vector<DemoMessage> demoMessages() {
    // A reference must repeat the id of an earlier entry to form a thread: 1002 refers to 1001,
    // 1003 to 1002 and 1004 to 1003, which gives a chain four deep. A hex escape takes in all hex
    // digits that follow it, so a literal has to be split where the next letter is one of a to f,
    // as between \xE1 and "e, Anna".
    return {
        {"/Z-NETZ/LINUX/ALLGEMEIN", "1001@demo.zer", "", "anna@demo.zer (Anna Schmidt)",
         "Welcher Packer f\x81r Puffer?",
         "Hallo zusammen,\r\n\r\nmit welchem Packer verschickt ihr eure Puffer? Ich habe\r\n"
         "bisher *zip* benutzt, aber lha soll kleiner packen.\r\n\r\nGr\x81\xE1"
         "e, Anna\r\n"},
        {"/Z-NETZ/LINUX/ALLGEMEIN", "1002@demo.zer", "1001@demo.zer",
         "bernd@demo.zer (Bernd M\x81ller)", "Re: Welcher Packer f\x81r Puffer?",
         "AS> mit welchem Packer verschickt ihr eure Puffer?\r\n\r\n"
         "Ich nehme *immer* zip, das kann jede Box. Bei 3*4 MB am Tag ist\r\n"
         "der Unterschied nicht der Rede wert.\r\n\r\nBernd\r\n"},
        {"/Z-NETZ/LINUX/ALLGEMEIN", "1003@demo.zer", "1002@demo.zer",
         "anna@demo.zer (Anna Schmidt)", "Re: Welcher Packer f\x81r Puffer?",
         "BM> AS> mit welchem Packer verschickt ihr eure Puffer?\r\n"
         "BM> Ich nehme immer zip, das kann jede Box.\r\n\r\n"
         "Danke, dann bleibe ich dabei. Ein *sehr langer Satz* mit Sternen\r\n"
         "zeigt, dass nur einzelne W\x94rter unterstrichen werden.\r\n"},
        {"/Z-NETZ/LINUX/ALLGEMEIN", "1004@demo.zer", "1003@demo.zer",
         "carla@demo.zer (Carla Weber)", "Re: Welcher Packer f\x81r Puffer?",
         ">>>> vierte Ebene\r\n>>> dritte Ebene\r\n>> zweite Ebene\r\n> erste Ebene\r\n\r\n"
         "So sehen Zitate in allen Farben aus.\r\n"},
        {"/Z-NETZ/LINUX/ALLGEMEIN", "1005@demo.zer", "", "dieter@demo.zer (Dieter Kr\x84mer)",
         "Neuer Kernel",
         "Der neue Kernel l\x84uft bei mir ohne Probleme. \x8E"
         "rger gab es nur mit\r\n"
         "dem Modemtreiber, das \x99l im Getriebe sozusagen.\r\n"},
        {"/Z-NETZ/LINUX/HILFE", "2001@demo.zer", "", "emil@demo.zer (Emil Braun)",
         "Modem w\x84hlt nicht",
         "Mein Modem antwortet auf ATZ mit OK, w\x84hlt aber nicht. Woran kann das\r\n"
         "liegen? Die W\x84hlpause steht auf 30 Sekunden.\r\n"},
        {"/Z-NETZ/LINUX/HILFE", "2002@demo.zer", "2001@demo.zer", "anna@demo.zer (Anna Schmidt)",
         "Re: Modem w\x84hlt nicht",
         "EB> Mein Modem antwortet auf ATZ mit OK, w\x84hlt aber nicht.\r\n\r\n"
         "Steht der W\x84hlbefehl auf ATDT? Manche Modems brauchen ATDP.\r\n"},
        {"/Z-NETZ/ALT/TEST", "3001@demo.zer", "", "fritz@demo.zer (Fritz Test)", "Test",
         "Nur ein Test. Bitte nicht beachten.\r\n"},
        {"/Z-NETZ/ALT/TEST", "3002@demo.zer", "", "fritz@demo.zer (Fritz Test)",
         "Test mit \x9Amlauten: \x84\x94\x81\xE1",
         "\x8E\x99\x9A \x84\x94\x81 \xE1 - alle Umlaute im DOS-Zeichensatz.\r\n"},
        {"/T-NETZ/PLAUDEREI", "4001@demo.zer", "", "gabi@demo.zer (Gabi Klein)",
         "Sch\x94nes Wochenende", "Ich w\x81nsche allen ein sch\x94nes Wochenende!\r\n"},
    };
}

// The value goes out as it is; a CR LF inside it would end the line early and start another
// header.
void header(std::string& out, const char* key, const std::string& value) {
    out += key;
    out += ": ";
    out += value;
    out += "\r\n";
}

}  // namespace

std::string demoBuffer(const std::string& eda) {
    std::string out;
    for (const DemoMessage& m : demoMessages()) {
        header(out, "EMP", m.recipient);
        header(out, "ABS", m.sender);
        header(out, "BET", m.subject);
        header(out, "EDA", eda);
        header(out, "MID", m.id);
        // A message that starts a thread gets no BEZ line at all rather than an empty one.
        if (*m.reference != '\0') {
            header(out, "BEZ", m.reference);
        }
        header(out, "ROT", "demo.zer");
        // LEN counts bytes, and in CP437 each umlaut is one byte, so size() fits. The body of 3001
        // has 35 characters plus CR LF, which gives LEN: 37. Edited bodies need no other change.
        header(out, "LEN", std::to_string(m.body.size()));
        // The empty line ends the header. Nothing separates the body from the next message, so a
        // reader finds the next EMP only by counting LEN bytes.
        out += "\r\n";
        out += m.body;
    }
    // A binary message: a short text part (KOM bytes), then the file's bytes.
    const std::string text = "Das Bild vom Treffen.\r\n";
    std::string binary;
    // Every byte value from 0 to 255 occurs once, NUL, CR and LF included, so only the lengths can
    // mark where this content ends.
    for (int i = 0; i < 256; ++i) {
        binary += static_cast<char>(i);
    }
    header(out, "EMP", "/T-NETZ/PLAUDEREI");
    header(out, "ABS", "gabi@demo.zer (Gabi Klein)");
    header(out, "BET", "treffen.png");
    header(out, "FILE", "treffen.png");
    header(out, "TYP", "BIN");
    header(out, "EDA", eda);
    header(out, "MID", "4002@demo.zer");
    header(out, "ROT", "demo.zer");
    // KOM covers the text part alone and LEN both parts: 23 bytes of text and 256 of file content
    // give KOM: 23 and LEN: 279.
    header(out, "KOM", std::to_string(text.size()));
    header(out, "LEN", std::to_string(text.size() + binary.size()));
    out += "\r\n";
    out += text;
    out += binary;
    return out;
}

ImportResult fillDemoStore(App& app) {
    std::string dir = app.dataPath + "temp/";
    ensureDirectory(app.ui, dir);
    const std::string path = dir + "demo.puf";
    {
        // The stream lives only in this block, so its bytes are flushed and the file closed before
        // importBuffer gets the path.
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f << demoBuffer(edaNow(app.settings.currentZone));
    }
    SortContext ctx(app.ui, app.clock, app.boards);
    // This runs before the assignments below, so that the demo's own values are the ones left in
    // the context.
    prepareSort(app, ctx);
    // The demo buffer is plain: never hand it to an unpacker.
    ctx.settings.unpackCommand.clear();
    ctx.currentBoard = -1;
    ctx.deleteBufferAfterSort = true;
    return importBuffer(ctx, path, BufferOrigin::Received);
}

}  // namespace lv

#!/usr/bin/env python3
"""Reads an export back as a mail tool does (Python's mailbox and email packages) and
prints every message as lines "field hex(utf-8 value)", a line "end" after each.

    read_export.py maildir DIR [PARTS_DIR]
    read_export.py mbox FILE [PARTS_DIR]

With PARTS_DIR, the signed part of message n is written to PARTS_DIR/n.txt (its bytes
as decoded from the transfer encoding) and its signature to PARTS_DIR/n.asc.
"""
import email
import email.policy
import mailbox
import os
import re
import sys


def out(field, value):
    if isinstance(value, str):
        value = value.encode("utf-8", "surrogateescape")
    print(field, value.hex())


def unquote_mboxrd(raw):
    # mboxrd: one '>' came in front of every line that reads '>...>From '.
    return re.sub(rb"(?m)^>(>*From )", rb"\1", raw)


def dump(folder, flags, raw, parts_dir, number):
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    out("folder", folder)
    out("flags", "".join(sorted(flags)))
    for name in ("Subject", "Date", "Message-ID", "In-Reply-To", "References", "X-ZC-Brett"):
        if msg[name] is not None:
            out(name.lower(), str(msg[name]))
    for name in ("From", "To"):
        header = msg[name]
        if header is None:
            continue
        for address in header.addresses:
            out(name.lower() + "-address", address.addr_spec)
            out(name.lower() + "-name", address.display_name)
    for name, value in msg.items():
        if name.lower().startswith("x-zc-") and name.lower() != "x-zc-brett":
            out("zc", name[5:].upper() + ":" + str(value))
    if msg.get_content_maintype() == "multipart":
        for part in msg.iter_parts():
            kind = part.get_content_type()
            if kind == "application/pgp-signature":
                signature = part.get_payload(decode=True)
                out("signature", signature)
                if parts_dir:
                    with open(os.path.join(parts_dir, "%d.asc" % number), "wb") as f:
                        f.write(signature)
            elif kind == "text/plain" and part.get_content_charset() != "utf-8":
                signed = part.get_payload(decode=True)
                out("signed-charset", part.get_content_charset())
                out("signed-bytes", signed)
                if parts_dir:
                    with open(os.path.join(parts_dir, "%d.txt" % number), "wb") as f:
                        f.write(signed)
            elif kind == "text/plain":
                out("body", part.get_content())
            else:
                out("attachment-type", kind)
                out("attachment-name", part.get_filename())
                out("attachment", part.get_payload(decode=True))
    else:
        out("body", msg.get_content())
    print("end")


def main():
    kind, path = sys.argv[1], sys.argv[2]
    parts_dir = sys.argv[3] if len(sys.argv) > 3 else None
    number = 0
    if kind == "maildir":
        top = mailbox.Maildir(path, factory=None, create=False)
        folders = [("", top)] + [(name, top.get_folder(name)) for name in sorted(top.list_folders())]
        for name, box in folders:
            for key in sorted(box.keys()):
                number += 1
                message = box.get_message(key)
                out("subdir", message.get_subdir())
                dump(name, message.get_flags(), box.get_bytes(key), parts_dir, number)
    else:
        box = mailbox.mbox(path, factory=None, create=False)
        for key in box.keys():
            number += 1
            message = box.get_message(key)
            dump("", message.get_flags(), unquote_mboxrd(box.get_bytes(key)), parts_dir, number)


main()

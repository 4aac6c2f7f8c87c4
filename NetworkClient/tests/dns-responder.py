#!/usr/bin/env python3
"""Scripted DNS responder for the resolver tests.

Listens on ADDRESS port 53 and answers each query by the first label of its
question name; appends every query as hex to LOG.

    dns-responder.py ADDRESS LOG
"""
import socket
import struct
import sys

ANSWER_FLAGS = 0x8180


def name(dotted):
    out = b""
    for label in dotted.rstrip(".").split("."):
        out += bytes([len(label)]) + label.encode()
    return out + b"\0"


def record(owner, rtype, data, length=None):
    length = len(data) if length is None else length
    return owner + struct.pack(">HHIH", rtype, 1, 60, length) + data


def a(last):
    return record(b"\xc0\x0c", 1, bytes([192, 0, 2, last]))


def header(qid, flags, questions, answers):
    return struct.pack(">HHHHHH", qid, flags, questions, answers, 0, 0)


def replies(query):
    qid = struct.unpack(">H", query[:2])[0]
    question = query[12:]
    first = question[1:1 + question[0]].decode(errors="replace") if question and question[0] else ""
    rest = question[1 + question[0]:] if question and question[0] else b""

    def reply(records, count, flags=ANSWER_FLAGS, ident=qid):
        return header(ident, flags, 1, count) + question + records

    if first == "two-a":
        return [reply(a(1) + a(2), 2)]
    if first == "cname":
        target = b"\x04real" + rest[:-4]
        return [reply(record(b"\xc0\x0c", 5, target) + record(target, 1, bytes([192, 0, 2, 3])), 2)]
    if first == "wrong-id":
        return [reply(a(1), 1, ident=qid ^ 0x0101)]
    if first == "truncated":
        return [reply(a(1), 1)[:30]]
    if first == "tc":
        return [reply(a(1), 1, flags=0x8380)]
    if first == "rcode":
        return [reply(a(1), 1, flags=0x8182)]
    if first == "loop":
        at = len(query)
        return [reply(struct.pack(">H", 0xC000 | at) + struct.pack(">HHIH", 1, 1, 60, 4) + bytes([192, 0, 2, 1]), 1)]
    if first == "short-rdata":
        return [reply(record(b"\xc0\x0c", 1, b"\xc0\x00"), 1)]
    if first == "counts":
        return [reply(a(1), 5)]
    if first == "other-question":
        other = name("x.test.lan")
        return [header(qid, ANSWER_FLAGS, 1, 1) + other + struct.pack(">HH", 1, 1) + record(other, 1, bytes([192, 0, 2, 1]))]
    if first == "oversized":
        return [reply(a(1), 1) + b"\0" * 1100]
    if first == "other-port":
        return [("other", reply(a(1), 1))]
    if first == "stray-then-good":
        return [reply(a(9), 1, ident=qid ^ 0xFFFF), reply(a(4), 1)]
    return []


def main():
    address, log = sys.argv[1], sys.argv[2]
    server = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    server.bind((address, 53))
    other = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    other.bind((address, 0))
    print("ready", flush=True)
    while True:
        query, peer = server.recvfrom(4096)
        with open(log, "a") as out:
            out.write(query.hex() + "\n")
        for item in replies(query):
            sock = server
            if isinstance(item, tuple):
                sock, item = other, item[1]
            sock.sendto(item, peer)


if __name__ == "__main__":
    main()

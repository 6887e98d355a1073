#!/usr/bin/env python3
"""Writes the hand-made seed inputs of the fuzz targets into fuzz/corpus/NAME/.

Inputs that two texts share start with the first text's length (two bytes, little-endian),
as fuzz_support.h's TakePart reads them. Crash inputs found later are added beside these
files by hand and kept; this script only rewrites the seeds it makes.
"""
import pathlib
import struct

CORPUS = pathlib.Path(__file__).resolve().parent / "corpus"


def part(data: bytes) -> bytes:
    return struct.pack("<H", len(data)) + data


def put(target: str, name: str, data: bytes) -> None:
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def library() -> None:
    index = b"tip_0001*0*5*Hello\r\ntip_0002*5*3*Second title\r\nbad*line\r\n"
    put("library", "plain", b"\x00" + part(index) + b"HelloABC")
    put("library", "overlong", b"\x00" + part(b"tip_0001*4*99999*T\r\n") + b"12345678")
    put("library", "negative", b"\x00" + part(b"x*-5*10*T\r\ny*2147483647*2147483647\r\n") + b"abc")
    put("library", "scrambled-bad", b"\x01" + part(index) + b"\x05\x00\x00\x00xyzzy")


def dictionary() -> None:
    words = b"abstract\r\nbegin\r\nfunction\r\nprocedure\r\n\xc4\xda\xb4\xe6\r\n"
    put("dictionary", "words", part(b"procedure Foo; begin end;") + words)
    put("dictionary", "forged-size", part(b"text") + b"\xff\xff\xff\x7fnot zlib at all")
    put("dictionary", "empty-lines", part(b"") + b"\r\n\r\n\n\rabc\r\n")


def index() -> None:
    put("index", "new-form", b"tip_0002 : Second\r\ntip_0001 : First\r\n")
    put("index", "old-form", b"12 : old title\r\n3 : another\r\n")
    put("index", "mixed", b"C_000009 : c\r\n\x1atip_0001 : after eof\r\nS_000412 : shared\r\n")
    put("index", "odd", b"no separator\r\n : empty name\r\ntip_9999 : \r\n\x00\x1b[31m : esc\n")


def ini() -> None:
    put("ini", "groups",
        part(b"a value") + b"[Posts]\r\nFolder=Posts\r\nCategory=Sys\r\n[Share]\r\nFolder=S\r\n")
    put("ini", "settings",
        part(b"x\r\ny") + b"[config]\r\nClassNo=3\r\nAutoSearch=On\r\nbbsUser=me\r\nbbsPass=zz\r\n")
    put("ini", "upload-record", part(b"") + b"Posts\\tip_0001*OK 12\r\nPosts\\tip_0002*OK 13\r\n")
    put("ini", "odd", part(b" [x] = y ") + b"pre\r\n[A]\r\n[a]\r\nk=v\r\n;c\r\n[ Fuzz ]\r\nKey=\r\n")


def share_reply() -> None:
    end = b"\x01\x02\x03"
    put("share_reply", "md5list", b"MD5LIST=abcdefghijklmnopqrstuvw 12\r\nxyz 13\r\n" + end)
    put("share_reply", "indexlist", b"INDEXLIST=12\r\n13\r\n14\r\n" + end)
    put("share_reply", "data", b"DATA=12\r\nA title\r\nThe text\r\nof the post\r\n" + end)
    put("share_reply", "error-url", b"ERR=Please log in\r\nURL=http://example.org/login")
    put("share_reply", "upload-ok", b"OK=stored as 12")
    put("share_reply", "not-found",
        b"<html><head><title>404 Not Found</title></head><body>Not Found</body></html>")
    put("share_reply", "rights", b"BAT= YES ")


def wildcard() -> None:
    put("wildcard", "star", part(b"tip_*.txt") + b"TIP_0012.TXT")
    put("wildcard", "question", part(b"a?c*d") + b"abcxxd")
    put("wildcard", "stars", part(b"**a*b*c**") + b"aaabbbccc")


def query() -> None:
    put("query", "words", part(b"alpha -beta") + b"Alpha gamma")
    put("query", "phrase", part(b"\"two words\" -'not this'") + b"two words here")
    put("query", "gbk", part(b"\xc4\xda") + b"a\xb4\xc4\xda\xb4")


def import_list() -> None:
    put("import_list", "plain", b"tip_0001 : First\r\n12 : Twelve\r\nTIP_0100 : Hundred\r\n")
    put("import_list", "escape", b"../secret : up\r\n/etc/passwd : abs\r\n..\\secret : back\r\n")
    put("import_list", "duplicates", b"tip_0001 : Same\r\ntip_0012 : Same\n\ra b : blank name\r")


def text_bridge() -> None:
    put("text_bridge", "gbk", b"\xc4\xda\xb4\xe6 text\r\n")
    put("text_bridge", "invalid", b"\x80\xff\xa1\x00\x1a\x81")
    put("text_bridge", "utf16", "héllo ✓".encode("utf-16-le"))
    put("text_bridge", "four_byte", "😀 𠀀 한 ع é\r\n".encode("gb18030"))
    # A lead byte and a digit at the end; a digit pair without its lead bytes; three of four.
    put("text_bridge", "four_byte_cut", b"\x94\x39\xfc\x36\x39\xfc\x36 \x95\x32\x82 x\x94\x39")


def encoding() -> None:
    import zlib
    text = b"a post\r\nwith two lines\r\n"
    put("encoding", "frame", b"\x00" + struct.pack("<I", len(text)) + zlib.compress(text))
    put("encoding", "radix64", b"\x05QUJDREVGR0g")


def strlist() -> None:
    put("strlist", "lines", b"\x07,tip_0002 : b\r\ntip_0001 : a\n\rC_000001 : c\x1aafter")


for make in (encoding, strlist, library, dictionary, index, ini, share_reply, wildcard, query, import_list,
             text_bridge):
    make()

#!/usr/bin/env python3
"""Sound PDFs with the features real writers use, written byte for byte into
the folder given: /Contents arrays (inline and as an object of their own),
Type 3 fonts, forms with appearance streams, annotations, form XObjects and
patterns, one-page letters, an earlier copy of an object left behind its
table's, and form-filled files whose update drops a page. Each has a sound
table; qpdf, cairo and the others make the rest of the set from them."""
import sys
import zlib


def stream(dictionary, data, compress=False):
    if compress:
        data = zlib.compress(data.encode("latin-1"))
        dictionary += " /Filter /FlateDecode"
    else:
        data = data.encode("latin-1")
    return b"<< " + dictionary.encode() + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def as_bytes(body):
    return body if isinstance(body, bytes) else body.encode("latin-1")


def write_pdf(objects, root=1, trailer_extra=""):
    """objects: list of (number, body); a number may come twice (the table
    names the first copy, as a writer that left a later leftover does)."""
    out = bytearray(b"%PDF-1.6\n%\xe2\xe3\xcf\xd3\n")
    named = {}
    for number, body in objects:
        if number not in named:
            named[number] = len(out)
        out += b"%d 0 obj\n" % number + as_bytes(body) + b"\nendobj\n"
    size = max(named) + 1
    xref = len(out)
    out += b"xref\n0 %d\n" % size
    for n in range(size):
        out += (b"%010d 00000 n \n" % named[n]) if n in named else b"0000000000 65535 f \n"
    out += b"trailer\n<< /Size %d /Root %d 0 R%s >>\nstartxref\n%d\n%%%%EOF\n" % (
        size, root, trailer_extra.encode(), xref)
    return bytes(out)


def append_update(pdf, objects, root=1):
    """An incremental update: objects appended with a table naming them."""
    prev = int(pdf[pdf.rindex(b"startxref") + 9:].split()[0])
    size = int(pdf[pdf.rindex(b"/Size ") + 6:].split()[0])
    out = bytearray(pdf)
    offsets = {}
    for number, body in objects:
        offsets[number] = len(out)
        out += b"%d 0 obj\n" % number + as_bytes(body) + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n"
    for number in sorted(offsets):
        out += b"%d 1\n%010d 00000 n \n" % (number, offsets[number])
    size = max(size, max(offsets) + 1)
    out += b"trailer\n<< /Size %d /Root %d 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n" % (size, root, prev, xref)
    return bytes(out)


FONT = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"


def text(lines, size=12, top=760):
    ops = "BT /F1 %d Tf 72 %d Td %d TL " % (size, top, size + 4)
    for line in lines:
        ops += "(%s) ' " % line.replace("(", "\\(").replace(")", "\\)")
    return ops + "ET"


def pages_file(page_count, contents_for, extra_objects=(), resources="/Font << /F1 3 0 R >>", catalog_extra=""):
    """Catalog 1, root 2, font 3, then per page: page, contents..."""
    objects = [(3, FONT)]
    kids = []
    number = 4
    for p in range(page_count):
        page = number
        kids.append(page)
        number += 1
        contents, more = contents_for(p, number)
        objects.append((page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << %s >> "
                                "/Contents %s >>" % (resources, contents)))
        objects.extend(more)
        number += len(more)
    objects.extend(extra_objects)
    objects.insert(0, (2, "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join("%d 0 R" % k for k in kids),
                                                                      page_count)))
    objects.insert(0, (1, "<< /Type /Catalog /Pages 2 0 R%s >>" % catalog_extra))
    return objects, kids


def contents_arrays(pages, indirect):
    def contents(p, first):
        parts = [stream("", "q 0.2 g"), stream("", text(["Page %d, drawn from three streams" % (p + 1),
                                                          "The second stream of the array holds the words."]), True),
                 stream("", "Q 72 700 200 2 re f")]
        numbers = list(range(first, first + 3))
        more = list(zip(numbers, parts))
        array = "[%s]" % " ".join("%d 0 R" % n for n in numbers)
        if indirect:
            more.append((first + 3, array))
            return "%d 0 R" % (first + 3), more
        return array, more
    return write_pdf(pages_file(pages, contents)[0])


def type3(pages):
    glyph_a = stream("", "600 0 0 0 500 700 d1 0 0 m 250 700 l 500 0 l f")
    glyph_b = stream("", "600 0 0 0 500 700 d1 0 0 500 700 re f")
    extra = [(90, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 500 700] /FontMatrix [0.001 0 0 0.001 0 0] "
                  "/CharProcs << /a 91 0 R /b 92 0 R >> /Encoding << /Type /Encoding /Differences [97 /a /b] >> "
                  "/FirstChar 97 /LastChar 98 /Widths [600 600] /Resources << >> >>"),
             (91, glyph_a), (92, glyph_b)]

    def contents(p, first):
        return "%d 0 R" % first, [(first, stream("", "BT /T3 36 Tf 72 600 Td (ababbaab) Tj ET " +
                                                 text(["Type 3 glyphs above, page %d" % (p + 1)])))]
    return write_pdf(pages_file(pages, contents, extra, "/Font << /F1 3 0 R /T3 90 0 R >>")[0])


def forms(pages, filled_drop=False):
    """A text field with its appearance, a link and a note on page 1."""
    appearance = stream("/Type /XObject /Subtype /Form /BBox [0 0 200 20] /Resources << /Font << /F1 3 0 R >> >>",
                        "/Tx BMC q BT /F1 12 Tf 2 5 Td (Jane Doe) Tj ET Q EMC")
    extra = [(80, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Jane Doe) /Rect [72 600 272 620] "
                  "/P 4 0 R /AP << /N 81 0 R >> /DA (/F1 12 Tf 0 g) /F 4 >>"),
             (81, appearance),
             (82, "<< /Type /Annot /Subtype /Link /Rect [72 560 200 575] /Border [0 0 1] /A << /S /URI "
                  "/URI (https://example.com/) >> >>"),
             (83, "<< /Type /Annot /Subtype /Text /Rect [300 560 320 580] /Contents (A note) /Open false >>")]

    def contents(p, first):
        return "%d 0 R" % first, [(first, stream("", text(["Application form, page %d" % (p + 1), "", "",
                                                          "Name:"])))]
    objects, kids = pages_file(pages, contents, extra, catalog_extra=" /AcroForm << /Fields [80 0 R] "
                                                                      "/DA (/F1 12 Tf 0 g) /DR << /Font << /F1 3 0 R >> >> >>")
    for i, (number, body) in enumerate(objects):
        if number == kids[0]:
            objects[i] = (number, body[:-2] + "/Annots [80 0 R 82 0 R 83 0 R] >>")
    pdf = write_pdf(objects)
    if not filled_drop:
        return pdf
    # As form-filling software saves: the field's new value and appearance,
    # and the tree without the last page, appended in an update.
    filled = stream("/Type /XObject /Subtype /Form /BBox [0 0 200 20] /Resources << /Font << /F1 3 0 R >> >>",
                    "/Tx BMC q BT /F1 12 Tf 2 5 Td (John Roe) Tj ET Q EMC")
    kept = kids[:-1]
    return append_update(pdf, [
        (2, "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join("%d 0 R" % k for k in kept), len(kept))),
        (80, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (John Roe) /Rect [72 600 272 620] "
             "/P 4 0 R /AP << /N 84 0 R >> /DA (/F1 12 Tf 0 g) /F 4 >>"),
        (84, filled)])


def xobjects(pages):
    extra = [(70, stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100]",
                         "0.5 g 0 0 100 100 re f 1 g 10 10 80 80 re f")),
             (71, stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
                         "/Resources << >>", "0 g 0 0 5 5 re f"))]

    def contents(p, first):
        return "%d 0 R" % first, [(first, stream("", "q 1 0 0 1 72 500 cm /X1 Do Q /Pattern cs /P1 scn "
                                                    "300 500 100 100 re f " + text(["A form and a pattern"])))]
    return write_pdf(pages_file(pages, contents, extra, "/Font << /F1 3 0 R >> /XObject << /X1 70 0 R >> "
                                                        "/Pattern << /P1 71 0 R >>")[0])


def letter(variant):
    def contents(p, first):
        return "%d 0 R" % first, [(first, stream("", text(["Dear reader %d," % variant, "",
                                                          "This letter is one page long.", "", "Yours faithfully,"]),
                                                 variant % 2 == 0))]
    return write_pdf(pages_file(1, contents)[0])


def earlier_copy_left():
    """A page defined twice; the table names the first, as a writer that
    left a leftover copy behind it does."""
    def contents(p, first):
        return "%d 0 R" % first, [(first, stream("", text(["The page the table names, Letter size"])))]
    objects, kids = pages_file(2, contents)
    objects.append((kids[0], "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 5 0 R >>"))
    return write_pdf(objects)


def main():
    folder = sys.argv[1]
    files = {}
    for pages in (1, 3, 8):
        files["contents-array-%d" % pages] = contents_arrays(pages, False)
        files["contents-array-object-%d" % pages] = contents_arrays(pages, True)
        files["type3-%d" % pages] = type3(pages)
        files["form-%d" % pages] = forms(pages)
        files["xobject-%d" % pages] = xobjects(pages)
    for pages in (2, 3, 5):
        files["form-filled-dropped-%d" % pages] = forms(pages, True)
    for variant in range(1, 7):
        files["letter-%d" % variant] = letter(variant)
    files["earlier-copy-left"] = earlier_copy_left()
    for name, pdf in files.items():
        with open("%s/%s.pdf" % (folder, name), "wb") as out:
            out.write(pdf)


if __name__ == "__main__":
    main()
